/* The nif type and the identifier functions for PostgreSQL, over libtarvido.
 *
 * A nif holds a valid identifier's normal form, nine ASCII characters, as one int8: seven bits
 * for each character, the first the most significant, so that comparing the integers orders
 * the values as their normal forms compare as C-collated text. The comparison, sort and hash
 * support is therefore int8's own (see the SQL script). */
#include "postgres.h"

#include "fmgr.h"
#include "libpq/pqformat.h"
#include "mb/pg_wchar.h"
#include "utils/builtins.h"

#include "tarvido.h"

PG_MODULE_MAGIC;

#define NIF_LENGTH 9
#define DNI_NUMBER_MAX INT64CONST(99999999)

/* The verdict of tarvido-cli --check on a text in the server's encoding. */
static int check_server_text(const char* text, int size, bool strict, tarvido_verdict* verdict) {
    char* utf8 = pg_server_to_any(text, size, PG_UTF8);
    size_t utf8_size = utf8 == text ? (size_t)size : strlen(utf8);
    int reason = tarvido_check_id(utf8, utf8_size, strict ? TARVIDO_STRICT : 0u, verdict);

    if (utf8 != text)
        pfree(utf8);
    if (reason == TARVIDO_INVALID_ARGUMENT)
        elog(ERROR, "tarvido_check_id refused its arguments");
    return reason;
}

static int check_text_argument(text* argument, bool strict, tarvido_verdict* verdict) {
    return check_server_text(VARDATA_ANY(argument), VARSIZE_ANY_EXHDR(argument), strict, verdict);
}

static int64 pack_normal_form(const char* normal) {
    int64 packed = 0;

    if (strlen(normal) != NIF_LENGTH)
        elog(ERROR, "tarvido gave a normal form of an unexpected length: \"%s\"", normal);
    for (int i = 0; i < NIF_LENGTH; i++)
        packed = (packed << 7) | (unsigned char)normal[i];
    return packed;
}

static void unpack_normal_form(int64 packed, char normal[NIF_LENGTH + 1]) {
    for (int i = NIF_LENGTH - 1; i >= 0; i--) {
        normal[i] = (char)(packed & 0x7F);
        packed >>= 7;
    }
    normal[NIF_LENGTH] = '\0';
}

/* The packed value of a text, or an error that names the text and the reason. */
static int64 parse_nif(const char* text, int size) {
    tarvido_verdict verdict;
    int reason = check_server_text(text, size, false, &verdict);

    if (reason != TARVIDO_VALID)
        ereport(ERROR, (errcode(ERRCODE_INVALID_TEXT_REPRESENTATION),
                        errmsg("invalid input syntax for type %s: \"%.*s\" (%s)", "nif", size, text,
                               tarvido_reason_name(reason))));
    return pack_normal_form(verdict.normal);
}

PG_FUNCTION_INFO_V1(nif_in);
Datum nif_in(PG_FUNCTION_ARGS) {
    const char* text = PG_GETARG_CSTRING(0);

    PG_RETURN_INT64(parse_nif(text, (int)strlen(text)));
}

PG_FUNCTION_INFO_V1(nif_out);
Datum nif_out(PG_FUNCTION_ARGS) {
    char* normal = palloc(NIF_LENGTH + 1);

    unpack_normal_form(PG_GETARG_INT64(0), normal);
    PG_RETURN_CSTRING(normal);
}

/* On the wire a nif is its normal form as text, and what comes in is read as input reads it,
 * so that a value from outside is checked like any other. */
PG_FUNCTION_INFO_V1(nif_recv);
Datum nif_recv(PG_FUNCTION_ARGS) {
    StringInfo message = (StringInfo)PG_GETARG_POINTER(0);
    int size;
    char* text = pq_getmsgtext(message, message->len - message->cursor, &size);
    int64 packed = parse_nif(text, size);

    pfree(text);
    PG_RETURN_INT64(packed);
}

PG_FUNCTION_INFO_V1(nif_send);
Datum nif_send(PG_FUNCTION_ARGS) {
    char normal[NIF_LENGTH + 1];
    StringInfoData message;

    unpack_normal_form(PG_GETARG_INT64(0), normal);
    pq_begintypsend(&message);
    pq_sendtext(&message, normal, NIF_LENGTH);
    PG_RETURN_BYTEA_P(pq_endtypsend(&message));
}

PG_FUNCTION_INFO_V1(nif_valid);
Datum nif_valid(PG_FUNCTION_ARGS) {
    PG_RETURN_BOOL(check_text_argument(PG_GETARG_TEXT_PP(0), PG_GETARG_BOOL(1), NULL) ==
                   TARVIDO_VALID);
}

PG_FUNCTION_INFO_V1(nif_reason);
Datum nif_reason(PG_FUNCTION_ARGS) {
    int reason = check_text_argument(PG_GETARG_TEXT_PP(0), PG_GETARG_BOOL(1), NULL);

    if (reason == TARVIDO_VALID)
        PG_RETURN_NULL();
    PG_RETURN_TEXT_P(cstring_to_text(tarvido_reason_name(reason)));
}

PG_FUNCTION_INFO_V1(nif_normal);
Datum nif_normal(PG_FUNCTION_ARGS) {
    tarvido_verdict verdict;

    if (check_text_argument(PG_GETARG_TEXT_PP(0), false, &verdict) != TARVIDO_VALID)
        PG_RETURN_NULL();
    PG_RETURN_TEXT_P(cstring_to_text(verdict.normal));
}

PG_FUNCTION_INFO_V1(nif_kind_text);
Datum nif_kind_text(PG_FUNCTION_ARGS) {
    tarvido_verdict verdict;

    if (check_text_argument(PG_GETARG_TEXT_PP(0), false, &verdict) != TARVIDO_VALID)
        PG_RETURN_NULL();
    PG_RETURN_TEXT_P(cstring_to_text(tarvido_kind_name(verdict.kind)));
}

/* A stored value is valid: its kind is that of its normal form. */
PG_FUNCTION_INFO_V1(nif_kind_nif);
Datum nif_kind_nif(PG_FUNCTION_ARGS) {
    char normal[NIF_LENGTH + 1];
    tarvido_verdict verdict;

    unpack_normal_form(PG_GETARG_INT64(0), normal);
    if (check_server_text(normal, NIF_LENGTH, false, &verdict) != TARVIDO_VALID)
        elog(ERROR, "a stored nif is not valid: \"%s\"", normal);
    PG_RETURN_TEXT_P(cstring_to_text(tarvido_kind_name(verdict.kind)));
}

PG_FUNCTION_INFO_V1(dni_letter);
Datum dni_letter(PG_FUNCTION_ARGS) {
    int64 number = PG_GETARG_INT64(0);
    char letter;

    if (number < 0 || number > DNI_NUMBER_MAX)
        ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                        errmsg("dni_letter: %lld is out of range: a DNI number is 0 to %lld",
                               (long long)number, (long long)DNI_NUMBER_MAX)));
    letter = tarvido_dni_letter((uint64_t)number);
    PG_RETURN_TEXT_P(cstring_to_text_with_len(&letter, 1));
}
