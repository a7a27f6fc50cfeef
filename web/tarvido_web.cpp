// The WebAssembly module's interface to JavaScript: plain C functions over the logic, built for
// batches. JavaScript writes many texts into one buffer, in UTF-8, with their sizes, and gets
// one byte per text back, so that a million texts cross into the module in one call.
//
// Texts go through the same UTF-8 conversion as tarvido-cli in a UTF-8 locale, so that a
// JavaScript string gets the answer that the command line gives for the same text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "check_letter.hpp"
#include "identifier.hpp"
#include "identifier_generation.hpp"
#include "windows1252.hpp"

#define EXPORTED extern "C" __attribute__((used, visibility("default")))

namespace {

// An entry's result byte: one of the two messages, or its letter with EchoOfEight set when
// the entry, which the output repeats, has eight characters and not seven.
constexpr std::uint8_t LengthMessageCode = 0;
constexpr std::uint8_t NumberMessageCode = 1;
constexpr std::uint8_t EchoOfEight = 0x80;

// An identifier's result byte: its reason in the low three bits, then its kind, and whether
// its normal form is the input exactly. Other normal forms are written out in order.
constexpr int KindShift = 3;
constexpr std::uint8_t NormalIsInput = 0x20;

constexpr int KindCount = static_cast<int>(IdKind::Entity) + 1;
constexpr int ReasonCount = static_cast<int>(IdReason::WrongControlType) + 1;

// The largest batch of generated identifiers that one call writes.
constexpr std::uint32_t GenerateBatch = 65536;

std::vector<char> Input;             // the texts, in UTF-8
std::vector<std::uint32_t> Lengths;  // their sizes in bytes
std::vector<std::uint8_t> Results;   // one byte per text
std::vector<char> Normals;           // normal forms that are not the input, IdLength each
std::size_t NormalsSize = 0;
std::string Converted;  // one text in Windows-1252
std::string NameText;   // a name or message handed out, in UTF-8
char Generated[GenerateBatch * IdLength];

// ASCII with no NUL: the same bytes in UTF-8 and in Windows-1252, with nothing to cut off.
bool IsPlain(std::string_view text) {
    for (unsigned char c : text) {
        if (c == 0 || c >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// As on the command line's input, an entry ends at its first NUL.
EntryOutcome EvaluateConverted(std::string_view utf8) {
    Converted.clear();
    Utf8ToWindows1252(utf8.substr(0, utf8.find('\0')), Converted);
    return EvaluateEntry(Converted);
}

std::uint8_t EntryResult(std::string_view utf8) {
    EntryOutcome outcome = IsPlain(utf8) ? EvaluateEntry(utf8) : EvaluateConverted(utf8);
    std::string_view shown = outcome.outputText;
    if (outcome.clearInput) {
        return NumberMessageCode;
    }
    if (shown == LengthMessage) {
        return LengthMessageCode;
    }
    // The entry as typed, a blank and the letter. A number is plain ASCII, so the entry is the
    // start of the JavaScript string itself, which JavaScript takes rather than these bytes.
    std::uint8_t letter = static_cast<std::uint8_t>(shown.back());
    return shown.size() == 10 ? letter | EchoOfEight : letter;
}

bool Strict = false;

std::uint8_t IdResult(std::string_view utf8) {
    std::string_view text = utf8;
    if (!IsAscii(utf8)) {
        Converted.clear();
        Utf8ToWindows1252(utf8, Converted);
        text = Converted;
    }
    IdVerdict verdict = CheckIdentifier(text, Strict);
    auto result = static_cast<std::uint8_t>(static_cast<int>(verdict.reason) |
                                            static_cast<int>(verdict.kind) << KindShift);
    if (verdict.reason != IdReason::None) {
        return result;
    }
    if (utf8 == std::string_view(verdict.normalised, IdLength)) {
        return result | NormalIsInput;
    }
    std::memcpy(Normals.data() + NormalsSize, verdict.normalised, IdLength);
    NormalsSize += IdLength;
    return result;
}

using TextResult = std::uint8_t (*)(std::string_view utf8);

// The texts one after another in Input, their sizes in Lengths: one result each.
void ForEachText(std::uint32_t count, TextResult result) {
    Results.resize(count);
    const char* next = Input.data();
    for (std::uint32_t i = 0; i < count; ++i) {
        Results[i] = result(std::string_view(next, Lengths[i]));
        next += Lengths[i];
    }
}

// A name for JavaScript: a Windows-1252 text in UTF-8. Returns its size.
std::uint32_t HandOut(std::string_view text) {
    NameText.clear();
    Windows1252ToUtf8(text, NameText);
    return static_cast<std::uint32_t>(NameText.size());
}

}  // namespace

// Room for `bytes` bytes of texts, keeping what is already written there.
EXPORTED char* web_input(std::uint32_t bytes) {
    Input.resize(bytes);
    return Input.data();
}

// Room for the sizes of `count` texts.
EXPORTED std::uint32_t* web_lengths(std::uint32_t count) {
    Lengths.resize(count);
    return Lengths.data();
}

EXPORTED const std::uint8_t* web_results() {
    return Results.data();
}

EXPORTED void web_evaluate(std::uint32_t count) {
    ForEachText(count, EntryResult);
}

EXPORTED void web_check(std::uint32_t count, std::uint32_t strict) {
    Strict = strict != 0;
    Normals.resize(static_cast<std::size_t>(count) * IdLength);
    NormalsSize = 0;
    ForEachText(count, IdResult);
}

EXPORTED const char* web_normals() {
    return Normals.data();
}

EXPORTED std::uint32_t web_normals_size() {
    return static_cast<std::uint32_t>(NormalsSize);
}

// A generator of its own for each caller, so that JavaScript can hold several at once.
// Returns null when memory runs out.
EXPORTED std::mt19937_64* web_generator_new(std::uint32_t high, std::uint32_t low) {
    return new (std::nothrow) std::mt19937_64(static_cast<std::uint64_t>(high) << 32 | low);
}

EXPORTED void web_generator_free(std::mt19937_64* generator) {
    delete generator;
}

// The generator's next `count` identifiers (at most GenerateBatch) of the kind, IdLength bytes
// each.
EXPORTED const char* web_generate(std::mt19937_64* generator, std::uint32_t count,
                                  std::uint32_t kind) {
    for (std::uint32_t i = 0; i < count && i < GenerateBatch; ++i) {
        char id[IdLength];
        GenerateIdentifier(*generator, static_cast<IdKind>(kind), id);
        std::memcpy(Generated + i * IdLength, id, IdLength);
    }
    return Generated;
}

// The texts that JavaScript shows as they are: list 0 holds the two messages (by their result
// codes), list 1 the kinds and list 2 the reasons, by their values. Past a list's end, size 0.
EXPORTED std::uint32_t web_name(std::uint32_t list, std::uint32_t index) {
    switch (list) {
        case 0:
            return index == LengthMessageCode   ? HandOut(LengthMessage)
                   : index == NumberMessageCode ? HandOut(NumberMessage)
                                                : 0;
        case 1:
            return index < KindCount ? HandOut(KindName(static_cast<IdKind>(index))) : 0;
        case 2:
            return index < ReasonCount ? HandOut(ReasonName(static_cast<IdReason>(index))) : 0;
    }
    return 0;
}

EXPORTED const char* web_name_text() {
    return NameText.data();
}
