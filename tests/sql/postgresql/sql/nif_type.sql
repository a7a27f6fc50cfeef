-- The nif type: what it reads, what it shows, what it refuses, and how it is stored.
CREATE EXTENSION tarvido;

-- The error that a statement raises, as SQLSTATE and message, or 'no error'.
CREATE FUNCTION error_of(statement text) RETURNS text LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE statement;
    RETURN 'no error';
EXCEPTION WHEN OTHERS THEN
    RETURN SQLSTATE || ' ' || SQLERRM;
END
$$;

SELECT typlen, typbyval, typalign, pg_column_size('12345678Z'::nif) AS size
FROM pg_type WHERE typname = 'nif';

-- Every spelling that tarvido-cli --check accepts, shown in normal form.
SELECT spelling, spelling::nif AS value, nif_kind(spelling::nif) AS kind
FROM (VALUES ('x-2482300-w'), ('12345678Z'), ('12345678-z'), ('ES 12.345.678 z'),
             ('1234567L'), (E'12345678\u2013z'), (E'12345678\u00A0Z'), ('Z1234567R'),
             ('L2364878H'), ('A58818501'), ('A5881850A'), ('N0032484H'),
             ('N00324848')) AS t(spelling);

-- The errors: SQLSTATE 22P02, with the text and the reason.
SELECT spelling, error_of(format('SELECT %L::nif', spelling))
FROM (VALUES (''), ('12345678A'), ('123'), ('I1234567A'), (E'12345678\u20ACZ'),
             ('12345678ZZ'), (repeat('9', 40))) AS t(spelling);
SELECT '12345678A'::nif;
SELECT 'X2482300X'::nif;

-- Casts from and to text, and the output as text in every way.
SELECT 'es-x2482300w'::text::nif, ('Y5233250M'::nif)::text, 'Y5233250M'::nif || '' AS concatenated;
SELECT error_of($$SELECT 'bogus'::text::nif$$);
CREATE TABLE casts (value nif);
INSERT INTO casts VALUES ('75311015-e');
INSERT INTO casts SELECT 'z5311015k'::text::nif;
SELECT value, value::text = nif_normal(value::text) AS same_as_nif_normal FROM casts;
DROP TABLE casts;

-- A NULL is a NULL.
SELECT NULL::nif IS NULL AS null_stays_null, nif_kind(NULL::nif) IS NULL AS kind_of_null;

-- On the wire, the normal form.
SELECT nif_send('x-2482300-w');
