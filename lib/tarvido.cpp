// The C face of the logic. It keeps no state, allocates only for a generator, and turns every
// bad argument into TARVIDO_INVALID_ARGUMENT before anything is written.
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string_view>

#include "check_letter.hpp"
#include "dni_letter.hpp"
#include "identifier.hpp"
#include "identifier_generation.hpp"
#include "text.hpp"
#include "windows1252.hpp"

// Only what the header declares is seen outside the library.
#pragma GCC visibility push(default)
#include "tarvido.h"
#pragma GCC visibility pop

using namespace tarvido;

struct tarvido_generator {
    std::mt19937_64 engine;
};

namespace {

constexpr unsigned KnownFlags = TARVIDO_STRICT | TARVIDO_CP1252;

static_assert(TARVIDO_VALID == static_cast<int>(IdReason::None) &&
              TARVIDO_WRONG_CONTROL_TYPE == static_cast<int>(IdReason::WrongControlType) &&
              TARVIDO_WRONG_CONTROL_TYPE + 1 == IdReasonCount);
static_assert(TARVIDO_KIND_NONE == static_cast<int>(IdKind::None) &&
              TARVIDO_KIND_ENTITY == static_cast<int>(IdKind::Entity) &&
              TARVIDO_KIND_ENTITY + 1 == IdKindCount);
static_assert(sizeof(tarvido_verdict{}.normal) == IdLength + 1);

// The two messages in UTF-8: the Windows-1252 bytes 0xED, 0xF3 and 0xFA are U+00ED, U+00F3
// and U+00FA. In Windows-1252 they are the window's own, whose views end in a NUL.
constexpr char LengthMessageUtf8[] = "ocho (o siete) d\xC3\xADgitos! :P";
constexpr char NumberMessageUtf8[] = "s\xC3\xB3lo n\xC3\xBAmeros :(";

bool FlagsKnown(unsigned flags) {
    return (flags & ~KnownFlags) == 0;
}

// A kind that names identifiers: TARVIDO_KIND_DNI to TARVIDO_KIND_ENTITY.
bool KindKnown(int kind) {
    return kind > TARVIDO_KIND_NONE && kind <= TARVIDO_KIND_ENTITY;
}

bool TextAllowed(const char* text, std::size_t size) {
    return text != nullptr || size == 0;
}

// An empty text may come as NULL; a view of it must not.
std::string_view ViewOf(const char* text, std::size_t size) {
    return size == 0 ? std::string_view() : std::string_view(text, size);
}

// Past this many characters an entry can only get the length message.
constexpr std::size_t KeptEntryChars = 9;

struct DecodedEntry {
    char bytes[KeptEntryChars];
    std::size_t size;
};

// An entry, up to its first NUL and its first KeptEntryChars characters, in Windows-1252.
// ASCII is the same in both character sets, and is all that most entries hold: it is taken
// where it lies. Only UTF-8 beyond ASCII is decoded, into `decoded`.
std::string_view EntryInWindows1252(std::string_view text, unsigned flags, DecodedEntry& decoded) {
    bool windows1252 = (flags & TARVIDO_CP1252) != 0;
    std::size_t size = 0;
    while (size < text.size() && size < KeptEntryChars && text[size] != '\0' &&
           (windows1252 || static_cast<unsigned char>(text[size]) < 0x80)) {
        ++size;
    }
    if (size == text.size() || size == KeptEntryChars || text[size] == '\0') {
        return std::string_view(text.data(), size);
    }
    std::memcpy(decoded.bytes, text.data(), size);
    decoded.size = size;
    text.remove_prefix(size);
    while (!text.empty() && text[0] != '\0' && decoded.size < KeptEntryChars) {
        text.remove_prefix(ReadUtf8AsWindows1252(text, decoded.bytes[decoded.size]));
        ++decoded.size;
    }
    return std::string_view(decoded.bytes, decoded.size);
}

EntryOutcome OutcomeOf(const char* text, std::size_t size, unsigned flags) {
    DecodedEntry decoded;
    return EvaluateEntry(EntryInWindows1252(ViewOf(text, size), flags, decoded));
}

// A status's message in the flags' character set, or NULL.
const char* MessageOf(int status, unsigned flags) {
    bool windows1252 = (flags & TARVIDO_CP1252) != 0;
    switch (status) {
        case TARVIDO_ENTRY_WRONG_LENGTH:
            return windows1252 ? LengthMessage.data() : LengthMessageUtf8;
        case TARVIDO_ENTRY_NOT_A_NUMBER:
            return windows1252 ? NumberMessage.data() : NumberMessageUtf8;
    }
    return nullptr;
}

int StatusOf(const EntryOutcome& outcome) {
    if (outcome.clearInput) {
        return TARVIDO_ENTRY_NOT_A_NUMBER;
    }
    return IsMessage(outcome.outputText) ? TARVIDO_ENTRY_WRONG_LENGTH : TARVIDO_ENTRY_LETTER;
}

// Normalises a UTF-8 identifier as it is decoded, a block at a time, in constant memory.
IdVerdict CheckUtf8(std::string_view text, bool strict) {
    IdNormalisation id;
    StartIdentifier(id);
    char block[64];
    while (!text.empty()) {
        std::size_t size = 0;
        while (!text.empty() && size < sizeof block) {
            text.remove_prefix(ReadUtf8AsWindows1252(text, block[size]));
            ++size;
        }
        FeedIdentifier(id, std::string_view(block, size));
    }
    FinishIdentifier(id);
    return CheckNormalised(id, strict);
}

IdVerdict VerdictOf(std::string_view text, unsigned flags) {
    bool strict = (flags & TARVIDO_STRICT) != 0;
    if ((flags & TARVIDO_CP1252) || IsAscii(text)) {
        return CheckIdentifier(text, strict);
    }
    return CheckUtf8(text, strict);
}

void PutVerdict(const IdVerdict& verdict, tarvido_verdict& out) {
    out.reason = static_cast<int>(verdict.reason);
    if (verdict.reason != IdReason::None) {
        out.kind = TARVIDO_KIND_NONE;
        std::memset(out.normal, 0, sizeof out.normal);
        return;
    }
    out.kind = static_cast<int>(verdict.kind);
    std::memcpy(out.normal, verdict.normalised, IdLength);
    out.normal[IdLength] = '\0';
}

}  // namespace

unsigned tarvido_version_number(void) {
    return TARVIDO_VERSION_NUMBER;
}

const char* tarvido_version_string(void) {
    return TARVIDO_VERSION_STRING;
}

char tarvido_dni_letter(uint64_t number) {
    return DniLetter(number);
}

int tarvido_evaluate_entry(const char* text, size_t size, unsigned flags, char* letter) {
    if (!TextAllowed(text, size) || !FlagsKnown(flags)) {
        return TARVIDO_INVALID_ARGUMENT;
    }
    EntryOutcome outcome = OutcomeOf(text, size, flags);
    int status = StatusOf(outcome);
    if (status == TARVIDO_ENTRY_LETTER && letter != nullptr) {
        *letter = outcome.outputText.bytes[outcome.outputText.size() - 1];
    }
    return status;
}

int tarvido_entry_text(const char* text, size_t size, unsigned flags, char* out, size_t capacity) {
    if (!TextAllowed(text, size) || !FlagsKnown(flags) || (out == nullptr && capacity > 0)) {
        return TARVIDO_INVALID_ARGUMENT;
    }
    EntryOutcome outcome = OutcomeOf(text, size, flags);
    // An echoed entry is a number, so ASCII, the same in both character sets.
    int status = StatusOf(outcome);
    std::string_view shown = status == TARVIDO_ENTRY_LETTER
                                 ? std::string_view(outcome.outputText)
                                 : std::string_view(MessageOf(status, flags));
    std::size_t length = shown.size();
    if (capacity > 0) {
        std::size_t copied = length < capacity ? length : capacity - 1;
        std::memcpy(out, shown.data(), copied);
        out[copied] = '\0';
    }
    return static_cast<int>(length);
}

const char* tarvido_entry_message(int status, unsigned flags) {
    return FlagsKnown(flags) ? MessageOf(status, flags) : nullptr;
}

int tarvido_check_id(const char* text, size_t size, unsigned flags, tarvido_verdict* verdict) {
    if (!TextAllowed(text, size) || !FlagsKnown(flags)) {
        return TARVIDO_INVALID_ARGUMENT;
    }
    IdVerdict checked = VerdictOf(ViewOf(text, size), flags);
    if (verdict != nullptr) {
        PutVerdict(checked, *verdict);
    }
    return static_cast<int>(checked.reason);
}

int64_t tarvido_check_ids(const char* data, const int64_t* offsets, size_t count, unsigned flags,
                          tarvido_verdict* verdicts) {
    // The count of valid ones fits: count + 1 offsets of 8 bytes are in memory.
    if (!FlagsKnown(flags)) {
        return TARVIDO_INVALID_ARGUMENT;
    }
    if (count == 0) {
        return 0;
    }
    if (offsets == nullptr || verdicts == nullptr) {
        return TARVIDO_INVALID_ARGUMENT;
    }
    // Every offset is checked before the first verdict is written.
    for (size_t i = 0; i <= count; ++i) {
        if (offsets[i] < 0 || static_cast<std::uint64_t>(offsets[i]) > SIZE_MAX ||
            (i > 0 && offsets[i] < offsets[i - 1])) {
            return TARVIDO_INVALID_ARGUMENT;
        }
    }
    if (data == nullptr && offsets[count] != offsets[0]) {
        return TARVIDO_INVALID_ARGUMENT;
    }
    int64_t valid = 0;
    for (size_t i = 0; i < count; ++i) {
        auto start = static_cast<std::size_t>(offsets[i]);
        auto size = static_cast<std::size_t>(offsets[i + 1]) - start;
        IdVerdict checked =
            VerdictOf(size == 0 ? std::string_view() : std::string_view(data + start, size), flags);
        PutVerdict(checked, verdicts[i]);
        valid += checked.reason == IdReason::None;
    }
    return valid;
}

const char* tarvido_kind_name(int kind) {
    if (!KindKnown(kind)) {
        return nullptr;
    }
    // The names are ASCII literals, so their views end in a NUL.
    return KindName(static_cast<IdKind>(kind)).data();
}

const char* tarvido_reason_name(int reason) {
    if (reason <= TARVIDO_VALID || reason > TARVIDO_WRONG_CONTROL_TYPE) {
        return nullptr;
    }
    return ReasonName(static_cast<IdReason>(reason)).data();
}

tarvido_generator* tarvido_generator_new(uint64_t seed) {
    void* place = std::malloc(sizeof(tarvido_generator));
    if (place == nullptr) {
        return nullptr;
    }
    return new (place) tarvido_generator{std::mt19937_64(seed)};
}

void tarvido_generator_free(tarvido_generator* generator) {
    if (generator == nullptr) {
        return;
    }
    generator->~tarvido_generator();
    std::free(generator);
}

int tarvido_generate_id(tarvido_generator* generator, int kind, char out[10]) {
    if (generator == nullptr || out == nullptr || !KindKnown(kind)) {
        return TARVIDO_INVALID_ARGUMENT;
    }
    char id[IdLength];
    GenerateIdentifier(generator->engine, static_cast<IdKind>(kind), id);
    std::memcpy(out, id, IdLength);
    out[IdLength] = '\0';
    return 0;
}
