-- The check as people write it for themselves in PL/pgSQL: the 23-letter table, substr and mod
-- (DNI and NIE only). make bench times nif_valid against it.
CREATE FUNCTION plpgsql_nif_valid(id text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    letters constant text := 'TRWAGMYFPDXBNJZSQVHLCKE';
    clean text := upper(replace(replace(id, '-', ''), ' ', ''));
    digits text;
BEGIN
    IF length(clean) <> 9 THEN
        RETURN false;
    END IF;
    digits := translate(substr(clean, 1, 1), 'XYZ', '012') || substr(clean, 2, 7);
    IF digits !~ '^[0-9]{8}$' THEN
        RETURN false;
    END IF;
    RETURN substr(letters, mod(digits::integer, 23) + 1, 1) = substr(clean, 9, 1);
END
$$;
