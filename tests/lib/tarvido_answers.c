/* A C99 program over tarvido.h that answers as tarvido-cli does, for the comparison in
 * same_as_cli.py, and for tests/package/consumer.sh, built there against the installed library:
 *
 *   tarvido_answers [--threads=N] entry [cp1252]            entries on standard input
 *   tarvido_answers [--threads=N] check [strict] [cp1252]   identifiers on standard input
 *   tarvido_answers [--threads=N] generate KIND SEED COUNT
 *
 * Lines end at LF, with a CR before it dropped, as tarvido-cli reads them. With --threads,
 * N threads do the whole job at once, each into its own buffer; the answers are printed only
 * when every thread gave the same bytes. */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tarvido.h>

/* Runs one job through the library and prints the answers, after checking that separate calls and
   separate threads agree. The arguments are first parsed into static variables, and for entries
   and checks all input is read and split into lines. That must be over before the first thread
   starts, because the threads then read this shared state without a lock. Every thread does the
   same work into its own buffer, and the main thread joins them, compares the buffers and prints
   the first. Any disagreement ends the process through Fail. */
enum { MaxThreads = 64 };

/* A growing run of bytes, not NUL-terminated. All zeros is a valid empty buffer, size never passes
   capacity, and whoever holds the buffer frees bytes. */
typedef struct Buffer {
    char* bytes;
    size_t size;
    size_t capacity;
} Buffer;

typedef enum Mode { EntryMode, CheckMode, GenerateMode } Mode;

static Mode JobMode;
static unsigned Flags;
static int Kind;
static uint64_t Seed;
static uint64_t Count;
static Buffer Input;

/* Ends the whole process, even when called from a worker thread, so callers go on without handling
   a return. Answers are printed at the very end, so a failure leaves none on standard output. */
static void Fail(const char* what) {
    fprintf(stderr, "tarvido_answers: %s\n", what);
    exit(2);
}

static void Append(Buffer* buffer, const char* bytes, size_t size) {
    if (size == 0) {
        return; /* memcpy may not be given a NULL buffer, even for no bytes */
    }
    /* Subtracting cannot wrap, because size never passes capacity; adding the two sizes could. */
    if (buffer->capacity - buffer->size < size) {
        /* Doubling keeps many small appends cheap, and adding size makes one growth enough for a
           large one. An empty buffer given 11 bytes grows to 0 * 2 + 11 + 4096 = 4107. Growth may
           move the bytes, so older pointers into them become invalid. */
        size_t capacity = buffer->capacity * 2 + size + 4096;
        char* grown = realloc(buffer->bytes, capacity);
        if (grown == NULL) {
            Fail("out of memory");
        }
        buffer->bytes = grown;
        buffer->capacity = capacity;
    }
    memcpy(buffer->bytes + buffer->size, bytes, size);
    buffer->size += size;
}

static void AppendText(Buffer* buffer, const char* text) {
    Append(buffer, text, strlen(text));
}

static void ReadInput(void) {
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, stdin)) > 0) {
        Append(&Input, chunk, got);
    }
}

/* The start and end of each line of the input, one after another. */
static int64_t* LineStarts;
/* An end is the offset just after the line's last byte, with the line break left out, so an empty
   line has equal start and end. */
static int64_t* LineEnds;
static size_t LineCount;

static void SplitLines(void) {
    size_t i;
    size_t start = 0;
    /* A line takes at least one byte of input, so there are never more lines than bytes. The extra
       element keeps the request above zero for empty input, where malloc could otherwise return
       NULL without having failed. */
    LineStarts = malloc(sizeof(int64_t) * (Input.size + 1));
    LineEnds = malloc(sizeof(int64_t) * (Input.size + 1));
    if (LineStarts == NULL || LineEnds == NULL) {
        Fail("out of memory");
    }
    /* The loop goes one step past the last byte to close a final line that has no LF. For
       \"a\\r\\n\\nb\" the lines are 0 to 1, 3 to 3 and 4 to 5. */
    for (i = 0; i <= Input.size; ++i) {
        /* Input that is empty or ends in LF has nothing left here, so no extra empty line is made. */
        if (i == Input.size && start == Input.size) {
            break;
        }
        if (i == Input.size || Input.bytes[i] == '\n') {
            size_t end = i;
            /* A CR is dropped just before a real LF; at the end of the input it stays part of the
               line. Testing end against start keeps an empty line from looking at the byte before
               it. */
            if (i < Input.size && end > start && Input.bytes[end - 1] == '\r') {
                --end;
            }
            LineStarts[LineCount] = (int64_t)start;
            LineEnds[LineCount] = (int64_t)end;
            ++LineCount;
            start = i + 1;
        }
    }
}

static void AnswerEntries(Buffer* out) {
    size_t i;
    for (i = 0; i < LineCount; ++i) {
        char shown[TARVIDO_ENTRY_TEXT_MAX];
        const char* text = Input.bytes + LineStarts[i];
        size_t size = (size_t)(LineEnds[i] - LineStarts[i]);
        int length = tarvido_entry_text(text, size, Flags, shown, sizeof shown);
        char letter = 0;
        int status = tarvido_evaluate_entry(text, size, Flags, &letter);
        /* A length that reaches the buffer's size means a cut text. It has to be ruled out before
           shown[length - 1] is read below. */
        if (length < 0 || length >= (int)sizeof shown || status < 0) {
            Fail("an entry got no text");
        }
        /* The status and the text must tell the same story. */
        if (status == TARVIDO_ENTRY_LETTER
                ? shown[length - 1] != letter
                : strcmp(shown, tarvido_entry_message(status, Flags)) != 0) {
            Fail("the status and the text of an entry disagree");
        }
        Append(out, shown, (size_t)length);
        Append(out, "\n", 1);
    }
}

/* The lines, laid end to end in a copy as one Arrow string array, are checked at once; each is
 * checked alone as well, and the two verdicts must agree. */
static void AnswerChecks(Buffer* out) {
    size_t i;
    int64_t valid = 0;
    int64_t* offsets = malloc(sizeof(int64_t) * (LineCount + 1));
    /* The extra element keeps the request above zero when there are no lines; the offsets do need
       one more than the lines. */
    tarvido_verdict* verdicts = malloc(sizeof(tarvido_verdict) * (LineCount + 1));
    if (offsets == NULL || verdicts == NULL) {
        Fail("out of memory");
    }
    {
        /* The lines are copied without their line breaks because in this layout one text ends
           where the next begins. Lines \"ab\" and \"c\" give the offsets 0, 2, 3. */
        Buffer packed = {NULL, 0, 0};
        offsets[0] = 0;
        for (i = 0; i < LineCount; ++i) {
            Append(&packed, Input.bytes + LineStarts[i], (size_t)(LineEnds[i] - LineStarts[i]));
            offsets[i + 1] = (int64_t)packed.size;
        }
        valid = tarvido_check_ids(packed.bytes, offsets, LineCount, Flags, verdicts);
        /* The verdicts carry their normal form in themselves, so the packed copy can go before
           they are read. */
        free(packed.bytes);
    }
    if (valid < 0) {
        Fail("tarvido_check_ids refused the lines");
    }
    for (i = 0; i < LineCount; ++i) {
        tarvido_verdict alone;
        const tarvido_verdict* verdict = &verdicts[i];
        int reason = tarvido_check_id(Input.bytes + LineStarts[i],
                                      (size_t)(LineEnds[i] - LineStarts[i]), Flags, &alone);
        if (reason != verdict->reason || alone.reason != verdict->reason ||
            alone.kind != verdict->kind || strcmp(alone.normal, verdict->normal) != 0) {
            Fail("a text checked alone and in the array got different verdicts");
        }
        if (verdict->reason == TARVIDO_VALID) {
            /* The returned count is taken down once for each valid verdict and must come out at
               zero. */
            --valid;
            AppendText(out, "valid\t");
            AppendText(out, tarvido_kind_name(verdict->kind));
            AppendText(out, "\t");
            AppendText(out, verdict->normal);
            AppendText(out, "\t-\n");
        } else {
            AppendText(out, "invalid\t-\t-\t");
            AppendText(out, tarvido_reason_name(verdict->reason));
            AppendText(out, "\n");
        }
    }
    if (valid != 0) {
        Fail("tarvido_check_ids counted the valid ones wrong");
    }
    free(offsets);
    free(verdicts);
}

static void AnswerGenerated(Buffer* out) {
    uint64_t i;
    /* Each thread makes its own generator from the same seed, so all of them draw the same
       sequence. One shared generator would split the sequence among them. */
    tarvido_generator* generator = tarvido_generator_new(Seed);
    if (generator == NULL) {
        Fail("no generator");
    }
    for (i = 0; i < Count; ++i) {
        char id[10];
        if (tarvido_generate_id(generator, Kind, id) != 0) {
            Fail("tarvido_generate_id failed");
        }
        AppendText(out, id);
        AppendText(out, "\n");
    }
    tarvido_generator_free(generator);
}

static void* Answer(void* buffer) {
    Buffer* out = buffer;
    switch (JobMode) {
        case EntryMode:
            AnswerEntries(out);
            break;
        case CheckMode:
            AnswerChecks(out);
            break;
        case GenerateMode:
            AnswerGenerated(out);
            break;
    }
    return NULL;
}

static int KindOfName(const char* name) {
    int kind;
    /* The names come from the library itself. The loop relies on the kinds being consecutive
       numbers from DNI to entity. */
    for (kind = TARVIDO_KIND_DNI; kind <= TARVIDO_KIND_ENTITY; ++kind) {
        if (strcmp(name, tarvido_kind_name(kind)) == 0) {
            return kind;
        }
    }
    Fail("unknown kind");
    return TARVIDO_KIND_NONE;
}

static void ParseArguments(int argc, char** argv, int* threads) {
    int i = 1;
    if (i < argc && strncmp(argv[i], "--threads=", 10) == 0) {
        *threads = atoi(argv[i] + 10);
        /* The upper limit is the size of the arrays in main. Text that is no number gives 0 from
           atoi and is refused here as well. */
        if (*threads < 1 || *threads > MaxThreads) {
            Fail("--threads= takes 1 to 64");
        }
        ++i;
    }
    if (i >= argc) {
        Fail("no mode");
    }
    if (strcmp(argv[i], "generate") == 0) {
        if (argc - i != 4) {
            Fail("generate takes KIND SEED COUNT");
        }
        JobMode = GenerateMode;
        Kind = KindOfName(argv[i + 1]);
        Seed = strtoull(argv[i + 2], NULL, 10);
        Count = strtoull(argv[i + 3], NULL, 10);
        /* Generating needs no input, so it returns before standard input is read and does not wait
           for it. */
        return;
    }
    if (strcmp(argv[i], "entry") == 0) {
        JobMode = EntryMode;
    } else if (strcmp(argv[i], "check") == 0) {
        JobMode = CheckMode;
    } else {
        Fail("unknown mode");
    }
    for (++i; i < argc; ++i) {
        /* Strict is accepted for checks alone; after entry it falls through to the unknown flag. */
        if (strcmp(argv[i], "strict") == 0 && JobMode == CheckMode) {
            Flags |= TARVIDO_STRICT;
        } else if (strcmp(argv[i], "cp1252") == 0) {
            Flags |= TARVIDO_CP1252;
        } else {
            Fail("unknown flag");
        }
    }
    ReadInput();
    SplitLines();
}

int main(int argc, char** argv) {
    int threads = 1;
    int i;
    pthread_t running[MaxThreads];
    Buffer outputs[MaxThreads];
    ParseArguments(argc, argv, &threads);
    /* Append needs its buffers to start as all zeros. */
    memset(outputs, 0, sizeof outputs);
    for (i = 0; i < threads; ++i) {
        if (pthread_create(&running[i], NULL, Answer, &outputs[i]) != 0) {
            Fail("no thread");
        }
    }
    /* All threads must have ended before any buffer is read or any shared input freed. */
    for (i = 0; i < threads; ++i) {
        pthread_join(running[i], NULL);
    }
    for (i = 1; i < threads; ++i) {
        /* Sizes are compared first, so memcmp never reads past the end of a shorter buffer. */
        if (outputs[i].size != outputs[0].size ||
            memcmp(outputs[i].bytes, outputs[0].bytes, outputs[0].size) != 0) {
            Fail("the threads gave different answers");
        }
    }
    fwrite(outputs[0].bytes, 1, outputs[0].size, stdout);
    for (i = 0; i < threads; ++i) {
        free(outputs[i].bytes);
    }
    free(LineStarts);
    free(LineEnds);
    free(Input.bytes);
    /* Flushing here lets a failure to write the buffered answers show in the exit status. */
    return fflush(stdout) == 0 ? 0 : 1;
}
