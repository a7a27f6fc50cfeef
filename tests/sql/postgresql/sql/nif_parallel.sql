-- A parallel query gives the answers of a serial one.
CREATE TABLE ids AS
SELECT n, CASE n % 5 WHEN 0 THEN lpad(n::text, 8, '0') || dni_letter(n)
                     WHEN 1 THEN 'x-' || lpad(n::text, 7, '0') || dni_letter(n)
                     WHEN 2 THEN lpad(n::text, 8, '0') || 'A'
                     WHEN 3 THEN 'L' || lpad(n::text, 7, '0') || substr('JABCDEFGHI', n % 10 + 1, 1)
                     ELSE substr('ABNPQ', n / 5 % 5 + 1, 1) || lpad(n::text, 7, '0') || (n % 10)::text
          END AS spelling
FROM generate_series(1, 30000) AS n;
-- No more rows than ANALYZE samples, so that the plan below is always the same.
ANALYZE ids;

SET max_parallel_workers_per_gather = 0;
CREATE TABLE serial_answers AS
SELECT nif_kind(spelling) AS kind, nif_reason(spelling) AS reason,
       nif_reason(spelling, true) AS strict_reason, count(*) AS count,
       count(DISTINCT nif_normal(spelling)) AS normals
FROM ids GROUP BY 1, 2, 3;

SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET max_parallel_workers_per_gather = 4;
EXPLAIN (COSTS OFF)
SELECT nif_kind(spelling), nif_reason(spelling), nif_reason(spelling, true), count(*)
FROM ids GROUP BY 1, 2, 3;

CREATE TABLE parallel_answers AS
SELECT nif_kind(spelling) AS kind, nif_reason(spelling) AS reason,
       nif_reason(spelling, true) AS strict_reason, count(*) AS count,
       count(DISTINCT nif_normal(spelling)) AS normals
FROM ids GROUP BY 1, 2, 3;
SELECT count(*) AS differences
FROM ((TABLE serial_answers EXCEPT TABLE parallel_answers)
      UNION ALL (TABLE parallel_answers EXCEPT TABLE serial_answers)) AS d;
SELECT * FROM serial_answers ORDER BY kind, reason, strict_reason;
SELECT count(*) FILTER (WHERE nif_valid(spelling)) AS valid,
       count(*) FILTER (WHERE nif_valid(spelling, true)) AS strict_valid
FROM ids;
RESET ALL;
DROP TABLE ids, serial_answers, parallel_answers;
