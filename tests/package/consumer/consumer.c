/* A program of someone else's, built against the installed libtarvido, that prints what
 * tarvido-cli prints, so that the two can be compared:
 *   consumer entries [cp1252]        < lines   like tarvido-cli [--raw]
 *   consumer check [strict] [cp1252] < lines   like tarvido-cli --check [--strict] [--raw]
 *   consumer generate KIND SEED COUNT          like tarvido-cli --generate=COUNT --kind=KIND
 * With THREADS=n in the environment, n threads do the same work at once, and their outputs
 * must all be the same. */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tarvido.h>

/* Splits its input into lines, passes them to the library, or generates identifiers with it, and
   gathers the resulting text in memory. main fills the static variables before it starts the
   threads, which all work from the same input and arguments, while each thread writes to an output
   of its own. A failure sets the output's failed flag, which stays set, and main turns it into the
   exit status after joining the threads. Only thread 0's text is printed, once the others have
   been compared with it. */
typedef struct output {
    char* bytes;
    size_t size;
    size_t capacity;
    int failed;
} output;

static char* input;
static size_t input_size;
static int argument_count;
static char** arguments;

static void put(output* out, const char* bytes, size_t size) {
    if (out->size + size > out->capacity) {
        /* Doubling the sum of the old capacity and the new size leaves room for these bytes and
           more: a first put of 6 bytes allocates 12. */
        size_t capacity = (out->capacity + size) * 2;
        char* grown = realloc(out->bytes, capacity);
        if (!grown) {
            /* The old block is still valid after a failed realloc and stays in out, for main to
               free; only the new bytes are dropped. */
            out->failed = 1;
            return;
        }
        out->bytes = grown;
        out->capacity = capacity;
    }
    memcpy(out->bytes + out->size, bytes, size);
    out->size += size;
}

static void put_text(output* out, const char* text) {
    put(out, text, strlen(text));
}

/* The search starts at 2, after the program name and the mode, so the options may come in any
   order. */
static int has_argument(const char* name) {
    int i;
    for (i = 2; i < argument_count; i++) {
        if (strcmp(arguments[i], name) == 0) {
            return 1;
        }
    }
    return 0;
}

/* Tries each kind from DNI to ENTITY by its library name, so the names accepted here are those
   that put_verdict prints. TARVIDO_KIND_NONE means that no name matched. */
static int kind_of(const char* name) {
    int kind;
    for (kind = TARVIDO_KIND_DNI; kind <= TARVIDO_KIND_ENTITY; kind++) {
        if (strcmp(tarvido_kind_name(kind), name) == 0) {
            return kind;
        }
    }
    return TARVIDO_KIND_NONE;
}

static void entries(output* out, unsigned flags) {
    size_t start = 0;
    while (start < input_size) {
        const char* line = input + start;
        const char* end = memchr(line, '\n', input_size - start);
        size_t size = end ? (size_t)(end - line) : input_size - start;
        char shown[TARVIDO_ENTRY_TEXT_MAX];
        int length = tarvido_entry_text(line, size, flags, shown, sizeof shown);
        if (length < 0 || length >= (int)sizeof shown) {
            out->failed = 1;
        }
        put_text(out, shown);
        put_text(out, "\n");
        /* Steps over the newline too. A last line without one takes start to input_size + 1, which
           also ends the loop, and a final newline adds no empty line. */
        start += size + 1;
    }
}

/* Writes four columns separated by tabs: verdict, kind, normal form and reason, with "-" in those
   that do not apply. */
static void put_verdict(output* out, const tarvido_verdict* verdict) {
    if (verdict->reason == TARVIDO_VALID) {
        put_text(out, "valid\t");
        put_text(out, tarvido_kind_name(verdict->kind));
        put_text(out, "\t");
        put_text(out, verdict->normal);
        put_text(out, "\t-\n");
    } else {
        put_text(out, "invalid\t-\t-\t");
        put_text(out, tarvido_reason_name(verdict->reason));
        put_text(out, "\n");
    }
}

/* Each line alone through tarvido_check_id, and then all of them at once through
 * tarvido_check_ids, laid end to end as a column of a table would be: the same verdicts. */
static void check(output* out, unsigned flags) {
    size_t count = 0, i, start = 0;
    /* Every line uses up at least one byte of input, except that a last line may lack its newline,
       so input_size + 1 elements are enough for the verdicts and for the offsets, which number one
       more than the lines. */
    char* packed = malloc(input_size + 1);
    int64_t* offsets = malloc((input_size + 1) * sizeof *offsets);
    tarvido_verdict* verdicts = malloc((input_size + 1) * sizeof *verdicts);
    tarvido_verdict* batch = malloc((input_size + 1) * sizeof *batch);
    int64_t valid = 0;
    if (!packed || !offsets || !verdicts || !batch) {
        out->failed = 1;
        input_size = 0;
    } else {
        offsets[0] = 0;
    }
    while (start < input_size) {
        const char* line = input + start;
        const char* end = memchr(line, '\n', input_size - start);
        size_t size = end ? (size_t)(end - line) : input_size - start;
        if (tarvido_check_id(line, size, flags, &verdicts[count]) != verdicts[count].reason) {
            out->failed = 1;
        }
        put_verdict(out, &verdicts[count]);
        valid += verdicts[count].reason == TARVIDO_VALID;
        memcpy(packed + offsets[count], line, size);
        /* Line i occupies packed from offsets[i] up to offsets[i + 1], without its newline: "ab",
           an empty line and "c" give "abc" and the offsets 0, 2, 2, 3. */
        offsets[count + 1] = offsets[count] + (int64_t)size;
        count++;
        start += size + 1;
    }
    /* The batch call must return the number of valid lines counted one by one. */
    if (count > 0 && tarvido_check_ids(packed, offsets, count, flags, batch) != valid) {
        out->failed = 1;
    }
    for (i = 0; i < count; i++) {
        if (batch[i].reason != verdicts[i].reason || batch[i].kind != verdicts[i].kind ||
            strcmp(batch[i].normal, verdicts[i].normal) != 0) {
            out->failed = 1;
        }
    }
    free(packed);
    free(offsets);
    free(verdicts);
    free(batch);
}

static void generate(output* out) {
    int kind = argument_count > 2 ? kind_of(arguments[2]) : TARVIDO_KIND_NONE;
    unsigned long long seed = argument_count > 3 ? strtoull(arguments[3], NULL, 10) : 0;
    long count = argument_count > 4 ? strtol(arguments[4], NULL, 10) : 0;
    /* Each thread has its own generator, started from the same seed, so that all of them should
       produce the same sequence. */
    tarvido_generator* generator = tarvido_generator_new(seed);
    long i;
    if (!generator || kind == TARVIDO_KIND_NONE) {
        out->failed = 1;
    }
    for (i = 0; generator && i < count; i++) {
        /* put_text needs the terminating zero, so an identifier has at most nine characters here. */
        char id[10];
        if (tarvido_generate_id(generator, kind, id) != 0) {
            out->failed = 1;
        }
        put_text(out, id);
        put_text(out, "\n");
    }
    tarvido_generator_free(generator);
}

static void* run(void* result) {
    output* out = result;
    const char* mode = arguments[1];
    unsigned flags = has_argument("cp1252") ? TARVIDO_CP1252 : 0;
    if (has_argument("strict")) {
        flags |= TARVIDO_STRICT;
    }
    if (strcmp(mode, "entries") == 0) {
        entries(out, flags);
    } else if (strcmp(mode, "check") == 0) {
        check(out, flags);
    } else if (strcmp(mode, "generate") == 0) {
        generate(out);
    } else {
        out->failed = 1;
    }
    return NULL;
}

static int read_input(void) {
    size_t capacity = 4096;
    size_t got;
    input = malloc(capacity);
    while (input && (got = fread(input + input_size, 1, capacity - input_size, stdin)) > 0) {
        input_size += got;
        /* A full buffer grows at once, 4096 to 8192 and so on, because asking fread for zero bytes
           would return 0 and look like the end of the input. */
        if (input_size == capacity) {
            char* grown = realloc(input, capacity *= 2);
            if (!grown) {
                free(input);
                input = NULL;
            }
            input = grown;
        }
    }
    return input != NULL;
}

int main(int argc, char** argv) {
    enum { MaxThreads = 64 };
    output outputs[MaxThreads];
    pthread_t threads[MaxThreads];
    const char* threads_text = getenv("THREADS");
    int thread_count = threads_text ? atoi(threads_text) : 1;
    int i, failed = 0;
    argument_count = argc;
    arguments = argv;
    if (argc < 2 || thread_count < 1 || thread_count > MaxThreads) {
        fputs("usage: consumer entries|check|generate ...\n", stderr);
        return 2;
    }
    /* generate takes everything from its arguments, so it does not wait for standard input. */
    if (strcmp(argv[1], "generate") != 0 && !read_input()) {
        return 2;
    }
    /* Zeroed outputs start with a null pointer and no capacity, from which the first realloc in
       put allocates. */
    memset(outputs, 0, sizeof outputs);
    for (i = 0; i < thread_count; i++) {
        if (pthread_create(&threads[i], NULL, run, &outputs[i]) != 0) {
            return 2;
        }
    }
    /* Thread 0 is joined first, so its output is complete before another is compared with it. */
    for (i = 0; i < thread_count; i++) {
        pthread_join(threads[i], NULL);
        failed |= outputs[i].failed;
        if (outputs[i].size != outputs[0].size ||
            memcmp(outputs[i].bytes, outputs[0].bytes, outputs[0].size) != 0) {
            fprintf(stderr, "consumer: thread %d gave other answers than thread 0\n", i);
            failed = 1;
        }
    }
    fwrite(outputs[0].bytes, 1, outputs[0].size, stdout);
    for (i = 0; i < thread_count; i++) {
        free(outputs[i].bytes);
    }
    free(input);
    if (failed) {
        fputs("consumer: a result did not agree with itself\n", stderr);
    }
    return failed;
}
