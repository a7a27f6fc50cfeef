-- Operators, ordering, indexes, keys, joins and groups.
CREATE TABLE people (id nif PRIMARY KEY, name text);
INSERT INTO people VALUES ('12345678Z', 'Ana'), ('x-2482300-w', 'Berta'), ('A58818501', 'Carla'),
                          ('Z1234567R', 'Dora'), ('01234567L', 'Eva'), ('L2364878H', 'Fina');
-- A second spelling of the same identifier is the same key.
INSERT INTO people VALUES ('12345678-z', 'Ana again');
SELECT error_of($$INSERT INTO people VALUES ('es 12345678 z', 'Ana once more')$$);

-- Ordered as the normal forms are as C-collated text.
SELECT id FROM people ORDER BY id;
SELECT array_agg(id ORDER BY id)::text[] = array_agg(id::text ORDER BY id::text COLLATE "C")
       AS same_order
FROM people;

SELECT a.id AS a, b.id AS b, a.id = b.id AS eq, a.id <> b.id AS ne, a.id < b.id AS lt,
       a.id <= b.id AS le, a.id > b.id AS gt, a.id >= b.id AS ge
FROM (VALUES ('12345678Z'::nif), ('A58818501')) AS a(id),
     (VALUES ('12345678-z'::nif), ('X2482300W')) AS b(id)
ORDER BY 1, 2;

-- Found through the primary key's btree index, and through a hash index.
SET enable_seqscan = off;
EXPLAIN (COSTS OFF) SELECT name FROM people WHERE id = '12345678z';
SELECT name FROM people WHERE id = '12345678z';
SELECT name FROM people WHERE id BETWEEN '12345678Z' AND 'L2364878H' ORDER BY id;
CREATE INDEX people_by_hash ON people USING hash (id);
ALTER TABLE people DROP CONSTRAINT people_pkey;
EXPLAIN (COSTS OFF) SELECT name FROM people WHERE id = 'x2482300w';
SELECT name FROM people WHERE id = 'x2482300w';
RESET enable_seqscan;

-- Joined by hash, by merge and by nested loop, with the same rows each way; and grouped.
CREATE TABLE orders (buyer nif, amount int);
INSERT INTO orders VALUES ('12345678-Z', 10), ('12345678z', 5), ('X2482300W', 7),
                          ('A58818501', 1), ('75311015E', 99);
SET enable_mergejoin = off;
SET enable_nestloop = off;
EXPLAIN (COSTS OFF) SELECT o.buyer FROM people p JOIN orders o ON o.buyer = p.id;
SELECT p.name, sum(o.amount) FROM people p JOIN orders o ON o.buyer = p.id
GROUP BY p.name ORDER BY p.name;
RESET enable_mergejoin;
SET enable_hashjoin = off;
EXPLAIN (COSTS OFF) SELECT o.buyer FROM people p JOIN orders o ON o.buyer = p.id;
SELECT p.name, sum(o.amount) FROM people p JOIN orders o ON o.buyer = p.id
GROUP BY p.name ORDER BY p.name;
RESET enable_nestloop;
SET enable_mergejoin = off;
EXPLAIN (COSTS OFF) SELECT o.buyer FROM people p JOIN orders o ON o.buyer = p.id;
SELECT p.name, sum(o.amount) FROM people p JOIN orders o ON o.buyer = p.id
GROUP BY p.name ORDER BY p.name;
RESET enable_mergejoin;
RESET enable_hashjoin;

-- Grouped by hashing and by sorting.
SET enable_sort = off;
SELECT buyer, count(*) FROM orders GROUP BY buyer ORDER BY buyer;
RESET enable_sort;
SET enable_hashagg = off;
SELECT buyer, count(*) FROM orders GROUP BY buyer ORDER BY buyer;
RESET enable_hashagg;
SELECT count(DISTINCT buyer) AS buyers, min(buyer), max(buyer) FROM orders;
DROP TABLE orders, people;
