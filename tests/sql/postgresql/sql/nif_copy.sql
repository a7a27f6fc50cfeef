-- COPY in binary: a nif column round-trips, and a file's invalid value is refused.
-- The server writes and reads the file in the test's scratch folder.
\getenv scratch TMPDIR
\set binary_file :scratch '/nif_copy.bin'
CREATE TABLE sent (id nif, note text);
INSERT INTO sent VALUES ('12345678Z', 'dni'), ('x-2482300-w', 'nie'), ('L2364878H', 'klm'),
                        ('A5881850A', 'entity'), (NULL, 'none');
COPY sent TO :'binary_file' (FORMAT binary);
CREATE TABLE received (LIKE sent);
COPY received FROM :'binary_file' (FORMAT binary);
SELECT r.id, r.note, s.id IS NOT DISTINCT FROM r.id AS same FROM sent s JOIN received r USING (note)
ORDER BY r.note;

-- A text column in binary has the same layout as a nif: its values are checked on the way in.
CREATE TABLE texts (id text, note text);
INSERT INTO texts VALUES ('12345678-z', 'lenient'), ('X2482300X', 'wrong letter');
COPY texts TO :'binary_file' (FORMAT binary);
TRUNCATE received;
COPY received FROM :'binary_file' (FORMAT binary);
SELECT * FROM received;
DELETE FROM texts WHERE note = 'wrong letter';
COPY texts TO :'binary_file' (FORMAT binary);
COPY received FROM :'binary_file' (FORMAT binary);
SELECT * FROM received;
DROP TABLE sent, received, texts;
