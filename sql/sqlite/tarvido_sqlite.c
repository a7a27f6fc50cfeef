/* The identifier functions for SQLite, over libtarvido: .load tarvido, or
 * sqlite3_load_extension with the entry point sqlite3_tarvido_init. The functions are
 * deterministic and innocuous, so that CHECK constraints, generated columns and indexes on
 * expressions may use them. A NULL argument gives NULL, and any other value is read as its
 * text, a number included. */
#include <sqlite3ext.h>
#include <stdint.h>

#include "tarvido.h"

SQLITE_EXTENSION_INIT1

#define DNI_NUMBER_MAX 99999999

/* Sets a NULL result and returns false when any argument is NULL. */
static int has_no_null(sqlite3_context* context, int count, sqlite3_value** arguments) {
    for (int i = 0; i < count; i++) {
        if (sqlite3_value_type(arguments[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return 0;
        }
    }
    return 1;
}

/* The verdict of tarvido-cli --check on the first argument, with --strict when a second
 * argument is given and true. Returns the reason, or TARVIDO_INVALID_ARGUMENT with the
 * context's error set. */
static int check_argument(sqlite3_context* context, int count, sqlite3_value** arguments,
                          tarvido_verdict* verdict) {
    unsigned flags = count > 1 && sqlite3_value_int64(arguments[1]) != 0 ? TARVIDO_STRICT : 0u;
    /* The text first, then its size: the size is that of the text form. */
    const char* text = (const char*)sqlite3_value_text(arguments[0]);
    int size = sqlite3_value_bytes(arguments[0]);
    int reason;

    if (text == NULL) {
        sqlite3_result_error_nomem(context);
        return TARVIDO_INVALID_ARGUMENT;
    }
    reason = tarvido_check_id(text, (size_t)size, flags, verdict);
    if (reason == TARVIDO_INVALID_ARGUMENT)
        sqlite3_result_error(context, "tarvido: the library refused its arguments", -1);
    return reason;
}

static void nif_valid(sqlite3_context* context, int count, sqlite3_value** arguments) {
    int reason;

    if (!has_no_null(context, count, arguments))
        return;
    reason = check_argument(context, count, arguments, NULL);
    if (reason != TARVIDO_INVALID_ARGUMENT)
        sqlite3_result_int(context, reason == TARVIDO_VALID);
}

static void nif_reason(sqlite3_context* context, int count, sqlite3_value** arguments) {
    int reason;

    if (!has_no_null(context, count, arguments))
        return;
    reason = check_argument(context, count, arguments, NULL);
    if (reason == TARVIDO_VALID)
        sqlite3_result_null(context);
    else if (reason != TARVIDO_INVALID_ARGUMENT)
        sqlite3_result_text(context, tarvido_reason_name(reason), -1, SQLITE_STATIC);
}

static void nif_normal(sqlite3_context* context, int count, sqlite3_value** arguments) {
    tarvido_verdict verdict;
    int reason;

    if (!has_no_null(context, count, arguments))
        return;
    reason = check_argument(context, count, arguments, &verdict);
    if (reason == TARVIDO_VALID)
        sqlite3_result_text(context, verdict.normal, -1, SQLITE_TRANSIENT);
    else if (reason != TARVIDO_INVALID_ARGUMENT)
        sqlite3_result_null(context);
}

static void nif_kind(sqlite3_context* context, int count, sqlite3_value** arguments) {
    tarvido_verdict verdict;
    int reason;

    if (!has_no_null(context, count, arguments))
        return;
    reason = check_argument(context, count, arguments, &verdict);
    if (reason == TARVIDO_VALID)
        sqlite3_result_text(context, tarvido_kind_name(verdict.kind), -1, SQLITE_STATIC);
    else if (reason != TARVIDO_INVALID_ARGUMENT)
        sqlite3_result_null(context);
}

/* A whole number from 0 to 99999999, or a text that SQLite reads as one. */
static void dni_letter(sqlite3_context* context, int count, sqlite3_value** arguments) {
    sqlite3_int64 number;
    char letter;

    if (!has_no_null(context, count, arguments))
        return;
    if (sqlite3_value_numeric_type(arguments[0]) != SQLITE_INTEGER) {
        sqlite3_result_error(context, "dni_letter: the argument is not a whole number", -1);
        return;
    }
    number = sqlite3_value_int64(arguments[0]);
    if (number < 0 || number > DNI_NUMBER_MAX) {
        char* message = sqlite3_mprintf("dni_letter: %lld is out of range: a DNI number is 0 to %d",
                                        number, DNI_NUMBER_MAX);
        sqlite3_result_error(context, message ? message : "dni_letter: out of range", -1);
        sqlite3_free(message);
        return;
    }
    letter = tarvido_dni_letter((uint64_t)number);
    sqlite3_result_text(context, &letter, 1, SQLITE_TRANSIENT);
}

__attribute__((visibility("default"))) int sqlite3_tarvido_init(sqlite3* db, char** error,
                                                                const sqlite3_api_routines* api) {
    static const struct {
        const char* name;
        int count;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {
        {"nif_valid", 1, nif_valid},   {"nif_valid", 2, nif_valid},   {"nif_reason", 1, nif_reason},
        {"nif_reason", 2, nif_reason}, {"nif_normal", 1, nif_normal}, {"nif_kind", 1, nif_kind},
        {"dni_letter", 1, dni_letter},
    };
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

    (void)error;
    SQLITE_EXTENSION_INIT2(api);
    for (size_t i = 0; i < sizeof functions / sizeof functions[0]; i++) {
        int status = sqlite3_create_function(db, functions[i].name, functions[i].count, flags, NULL,
                                             functions[i].function, NULL, NULL);
        if (status != SQLITE_OK)
            return status;
    }
    return SQLITE_OK;
}
