-- Random text of any length cast to nif: a value exactly when nif_valid says so, otherwise
-- 22P02 and nothing else; and the server stays up throughout.
SELECT setseed(0.24);
CREATE TABLE random_texts AS
SELECT i, string_agg(substr(alphabet, 1 + floor(random() * length(alphabet))::int, 1), '')
          AS spelling
FROM (SELECT i, CASE WHEN i % 100 = 0 THEN floor(random() * 5000)::int
                     ELSE floor(random() * 14)::int END AS size
      FROM generate_series(1, 20000) AS i) AS sizes,
     LATERAL generate_series(1, size) AS position,
     (VALUES (E'0123456789012345678901234567890123456789XYZKLMABCDEFGHJNPQRSUVWtrwagmyfpdxbnjzsqvhlcke -.\u00A0\u2013\u2014ES\u00D1\u00E7\u20AC\uFF11?*\t\u3042\U0001F600'))
     AS a(alphabet)
GROUP BY i;
INSERT INTO random_texts VALUES (0, ''), (-1, repeat('12345678Z', 200000));

CREATE FUNCTION cast_outcome(spelling text) RETURNS text LANGUAGE plpgsql AS $$
BEGIN
    PERFORM spelling::nif;
    RETURN 'value';
EXCEPTION WHEN invalid_text_representation THEN
    RETURN 'invalid';
END
$$;
SELECT cast_outcome(spelling) AS outcome, nif_valid(spelling) AS nif_valid, count(*) > 0 AS some
FROM random_texts GROUP BY 1, 2 ORDER BY 1, 2;
SELECT count(*) AS messages_without_the_reason FROM random_texts
WHERE NOT nif_valid(spelling)
  AND error_of(format('SELECT %L::nif', spelling))
      <> format('22P02 invalid input syntax for type nif: "%s" (%s)', spelling, nif_reason(spelling));
SELECT max(length(spelling)) > 1000 AS some_long_texts FROM random_texts;
DROP FUNCTION cast_outcome(text);
DROP TABLE random_texts;
