-- The functions on text, lenient and strict, beside the type.
SELECT spelling, nif_valid(spelling) AS valid, nif_valid(spelling, true) AS strict_valid,
       nif_reason(spelling) AS reason, nif_reason(spelling, strict => true) AS strict_reason,
       nif_normal(spelling) AS normal, nif_kind(spelling) AS kind
FROM (VALUES ('x-2482300-w'), ('12345678-z'), ('A58818501'), ('A5881850A'), ('N0032484H'),
             ('N00324848'), (''), ('12345678A'), ('123'), ('I1234567A'),
             (E'12345678\u20ACZ'), ('H52332509'), ('C4333046C')) AS t(spelling);

-- A quoted literal is text to nif_kind: an invalid one gives NULL, not an error.
SELECT nif_kind('x2482300w') AS kind, nif_kind('bogus') IS NULL AS bogus_is_null;

-- NULL in, NULL out.
SELECT nif_valid(NULL) IS NULL AS valid, nif_valid('12345678Z', NULL) IS NULL AS strict,
       nif_reason(NULL) IS NULL AS reason, nif_normal(NULL) IS NULL AS normal,
       nif_kind(NULL::text) IS NULL AS kind, dni_letter(NULL) IS NULL AS letter;

-- dni_letter from 0 to 99999999; any other number is 22003.
SELECT n, dni_letter(n) FROM (VALUES (0), (1), (22), (23), (12345678), (99999999)) AS t(n);
SELECT n, error_of(format('SELECT dni_letter(%s)', n))
FROM (VALUES (-1), (100000000), (-9223372036854775808)) AS t(n);
SELECT dni_letter(100000000);
SELECT count(*) AS numbers, count(*) FILTER (WHERE nif_valid(lpad(n::text, 8, '0') || dni_letter(n)))
       AS valid_with_their_letter
FROM generate_series(0, 99999999, 9973) AS n;

-- Every function is IMMUTABLE STRICT PARALLEL SAFE.
SELECT proname, pg_get_function_identity_arguments(oid) AS arguments, provolatile, proisstrict,
       proparallel
FROM pg_proc WHERE proname IN ('nif_valid', 'nif_reason', 'nif_normal', 'nif_kind', 'dni_letter')
ORDER BY proname, arguments;
