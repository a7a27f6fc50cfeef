-- In a Windows-1252 database the same texts give the same answers as in UTF-8.
CREATE DATABASE tarvido_win1252 TEMPLATE template0 ENCODING 'WIN1252' LC_COLLATE 'C' LC_CTYPE 'C';
\c tarvido_win1252
\encoding UTF8
CREATE EXTENSION tarvido;
SELECT spelling, nif_normal(spelling), nif_reason(spelling), spelling::nif AS value
FROM (VALUES (E'12345678\u2013z'), (E'12345678\u00A0z'), (E'x\u20142482300w'), ('12.345.678-Z'))
     AS t(spelling);
SELECT spelling, nif_reason(spelling)
FROM (VALUES (E'12345678\u20ACZ'), (E'\u00D11234567Z')) AS t(spelling);
SELECT E'12345678\u20ACZ'::nif;
\c tarvido_regression
DROP DATABASE tarvido_win1252;
