/* Tarvido: the check letter of a Spanish identity number, and whole DNI, NIE, K/L/M and company
 * NIF identifiers, as a C library. The answers are those of the Tarvido window and of
 * tarvido-cli.
 *
 * Texts are (text, size) pairs: text may be NULL only when size is 0. A text is UTF-8, read as
 * tarvido-cli reads a line in a UTF-8 locale (each byte that UTF-8 does not allow, and each
 * character that Windows-1252 lacks, reads as "?"), or with TARVIDO_CP1252 Windows-1252 bytes,
 * as with --raw. An entry ends at its first NUL; in an identifier a NUL is one more character.
 *
 * Bad arguments give TARVIDO_INVALID_ARGUMENT (or NULL) and write nothing. Nothing here
 * allocates except tarvido_generator_new, and nothing aborts, prints or exits. Every function
 * may be called from any number of threads at once; a generator belongs to one thread at a
 * time. */
#ifndef TARVIDO_H
#define TARVIDO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARVIDO_VERSION_MAJOR 3
#define TARVIDO_VERSION_MINOR 0
#define TARVIDO_VERSION_PATCH 0
#define TARVIDO_VERSION_NUMBER \
    (TARVIDO_VERSION_MAJOR * 10000 + TARVIDO_VERSION_MINOR * 100 + TARVIDO_VERSION_PATCH)
#define TARVIDO_VERSION_STRING "3.0.0"

/* The version of the library that is linked, which may be newer than this header. */
unsigned tarvido_version_number(void);
const char* tarvido_version_string(void);

#define TARVIDO_STRICT 1u /* the company control-type rule of --strict */
#define TARVIDO_CP1252 2u /* the text is Windows-1252 bytes; otherwise it is UTF-8 */
#define TARVIDO_INVALID_ARGUMENT (-1)
#define TARVIDO_ENTRY_TEXT_MAX 32 /* room for any entry text and its NUL */

/* What the window shows for an entry: the entry and its letter, or one of two messages. */
enum { TARVIDO_ENTRY_LETTER, TARVIDO_ENTRY_WRONG_LENGTH, TARVIDO_ENTRY_NOT_A_NUMBER };

enum {
    TARVIDO_KIND_NONE,
    TARVIDO_KIND_DNI,
    TARVIDO_KIND_NIE,
    TARVIDO_KIND_KLM,
    TARVIDO_KIND_ENTITY
};

/* Why an identifier is invalid, in the order the checks run. */
enum {
    TARVIDO_VALID,
    TARVIDO_EMPTY,
    TARVIDO_BAD_CHARACTERS,
    TARVIDO_WRONG_LENGTH,
    TARVIDO_BAD_FIRST_CHARACTER,
    TARVIDO_WRONG_CHECK_CHARACTER,
    TARVIDO_WRONG_CONTROL_TYPE
};

typedef struct tarvido_verdict {
    int reason;      /* TARVIDO_VALID, or the first reason that applies */
    int kind;        /* TARVIDO_KIND_NONE unless valid */
    char normal[10]; /* the normal form and a NUL when valid; "" otherwise */
} tarvido_verdict;

typedef struct tarvido_generator tarvido_generator; /* opaque */

/* "TRWAGMYFPDXBNJZSQVHLCKE"[number % 23] */
char tarvido_dni_letter(uint64_t number);

/* The window's outcome for an entry, as a TARVIDO_ENTRY_ status. For TARVIDO_ENTRY_LETTER the
 * letter goes to *letter, unless letter is NULL. TARVIDO_STRICT is allowed and changes
 * nothing. */
int tarvido_evaluate_entry(const char* text, size_t size, unsigned flags, char* letter);

/* What the window shows ("12345678 Z" or a message), in UTF-8 or with TARVIDO_CP1252 in
 * Windows-1252, as snprintf writes: at most capacity bytes with a NUL, and the full length is
 * returned, so a result of capacity or more means the text was cut. out may be NULL when
 * capacity is 0. TARVIDO_ENTRY_TEXT_MAX bytes always suffice. */
int tarvido_entry_text(const char* text, size_t size, unsigned flags, char* out, size_t capacity);

/* The message of a status, in UTF-8 or with TARVIDO_CP1252 in Windows-1252; NULL for
 * TARVIDO_ENTRY_LETTER, an unknown status or unknown flags. */
const char* tarvido_entry_message(int status, unsigned flags);

/* The verdict of tarvido-cli --check (with TARVIDO_STRICT, --check --strict) on one text;
 * returns its reason. verdict may be NULL. */
int tarvido_check_id(const char* text, size_t size, unsigned flags, tarvido_verdict* verdict);

/* Checks count texts laid end to end in data, text i being the bytes from offsets[i] to
 * offsets[i + 1] (an Arrow string array), writes count verdicts and returns how many are
 * valid. The offsets must not decrease, nor be negative; data may be NULL when every text is
 * empty, and with count 0 nothing is read or written. */
int64_t tarvido_check_ids(const char* data, const int64_t* offsets, size_t count, unsigned flags,
                          tarvido_verdict* verdicts);

/* The command line's ASCII names ("dni", "wrong-check-character", ...); NULL for
 * TARVIDO_KIND_NONE, TARVIDO_VALID and any unknown value. */
const char* tarvido_kind_name(int kind);
const char* tarvido_reason_name(int reason);

/* A generator of random valid identifiers: with the same seed, one call at a time, the same
 * identifiers as tarvido-cli --generate --kind=K --seed=S. NULL when memory runs out. */
tarvido_generator* tarvido_generator_new(uint64_t seed);
/* Does nothing for NULL. */
void tarvido_generator_free(tarvido_generator* generator);
/* Writes the next identifier of the kind (TARVIDO_KIND_DNI to TARVIDO_KIND_ENTITY) in normal
 * form and a NUL; returns 0. */
int tarvido_generate_id(tarvido_generator* generator, int kind, char out[10]);

#ifdef __cplusplus
}
#endif

#endif
