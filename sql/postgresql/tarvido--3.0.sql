-- The nif type, which holds only valid Spanish identifiers, and the functions that check one.
\echo Use "CREATE EXTENSION tarvido" to load this file. \quit

CREATE TYPE nif;

CREATE FUNCTION nif_in(cstring) RETURNS nif
    AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION nif_out(nif) RETURNS cstring
    AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION nif_recv(internal) RETURNS nif
    AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION nif_send(nif) RETURNS bytea
    AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- Eight bytes, passed by value where int8 is.
CREATE TYPE nif (
    INPUT = nif_in,
    OUTPUT = nif_out,
    RECEIVE = nif_recv,
    SEND = nif_send,
    LIKE = pg_catalog.int8
);
COMMENT ON TYPE nif IS 'a valid Spanish DNI, NIE, K, L or M NIF or company NIF, shown in normal form';

CREATE CAST (text AS nif) WITH INOUT;
CREATE CAST (nif AS text) WITH INOUT AS ASSIGNMENT;

-- The stored integers order as the normal forms do: int8's comparisons serve.
CREATE FUNCTION nif_eq(nif, nif) RETURNS boolean
    AS 'int8eq' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF;
CREATE FUNCTION nif_ne(nif, nif) RETURNS boolean
    AS 'int8ne' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF;
CREATE FUNCTION nif_lt(nif, nif) RETURNS boolean
    AS 'int8lt' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF;
CREATE FUNCTION nif_le(nif, nif) RETURNS boolean
    AS 'int8le' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF;
CREATE FUNCTION nif_gt(nif, nif) RETURNS boolean
    AS 'int8gt' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF;
CREATE FUNCTION nif_ge(nif, nif) RETURNS boolean
    AS 'int8ge' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF;
CREATE FUNCTION nif_cmp(nif, nif) RETURNS integer
    AS 'btint8cmp' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF;
CREATE FUNCTION nif_sortsupport(internal) RETURNS void
    AS 'btint8sortsupport' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION nif_hash(nif) RETURNS integer
    AS 'hashint8' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF;
CREATE FUNCTION nif_hash_extended(nif, bigint) RETURNS bigint
    AS 'hashint8extended' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF;

CREATE OPERATOR = (
    LEFTARG = nif, RIGHTARG = nif, FUNCTION = nif_eq,
    COMMUTATOR = =, NEGATOR = <>, RESTRICT = eqsel, JOIN = eqjoinsel, HASHES, MERGES
);
CREATE OPERATOR <> (
    LEFTARG = nif, RIGHTARG = nif, FUNCTION = nif_ne,
    COMMUTATOR = <>, NEGATOR = =, RESTRICT = neqsel, JOIN = neqjoinsel
);
CREATE OPERATOR < (
    LEFTARG = nif, RIGHTARG = nif, FUNCTION = nif_lt,
    COMMUTATOR = >, NEGATOR = >=, RESTRICT = scalarltsel, JOIN = scalarltjoinsel
);
CREATE OPERATOR <= (
    LEFTARG = nif, RIGHTARG = nif, FUNCTION = nif_le,
    COMMUTATOR = >=, NEGATOR = >, RESTRICT = scalarlesel, JOIN = scalarlejoinsel
);
CREATE OPERATOR > (
    LEFTARG = nif, RIGHTARG = nif, FUNCTION = nif_gt,
    COMMUTATOR = <, NEGATOR = <=, RESTRICT = scalargtsel, JOIN = scalargtjoinsel
);
CREATE OPERATOR >= (
    LEFTARG = nif, RIGHTARG = nif, FUNCTION = nif_ge,
    COMMUTATOR = <=, NEGATOR = <, RESTRICT = scalargesel, JOIN = scalargejoinsel
);

CREATE OPERATOR CLASS nif_ops DEFAULT FOR TYPE nif USING btree AS
    OPERATOR 1 <,
    OPERATOR 2 <=,
    OPERATOR 3 =,
    OPERATOR 4 >=,
    OPERATOR 5 >,
    FUNCTION 1 nif_cmp(nif, nif),
    FUNCTION 2 nif_sortsupport(internal);
CREATE OPERATOR CLASS nif_ops DEFAULT FOR TYPE nif USING hash AS
    OPERATOR 1 =,
    FUNCTION 1 nif_hash(nif),
    FUNCTION 2 nif_hash_extended(nif, bigint);

CREATE FUNCTION nif_smaller(nif, nif) RETURNS nif
    AS 'int8smaller' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION nif_larger(nif, nif) RETURNS nif
    AS 'int8larger' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE AGGREGATE min(nif) (
    SFUNC = nif_smaller, STYPE = nif, COMBINEFUNC = nif_smaller, SORTOP = <, PARALLEL = SAFE
);
CREATE AGGREGATE max(nif) (
    SFUNC = nif_larger, STYPE = nif, COMBINEFUNC = nif_larger, SORTOP = >, PARALLEL = SAFE
);

-- The verdicts of tarvido-cli --check; strict is --strict. A NULL argument gives NULL.
CREATE FUNCTION nif_valid(text, strict boolean DEFAULT false) RETURNS boolean
    AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION nif_reason(text, strict boolean DEFAULT false) RETURNS text
    AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION nif_normal(text) RETURNS text
    AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION nif_kind(text) RETURNS text
    AS 'MODULE_PATHNAME', 'nif_kind_text' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION nif_kind(nif) RETURNS text
    AS 'MODULE_PATHNAME', 'nif_kind_nif' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION dni_letter(bigint) RETURNS text
    AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
