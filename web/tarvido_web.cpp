// The WebAssembly module's interface to JavaScript: a batch transport over tarvido.h.
// JavaScript writes many texts into one buffer, in UTF-8, with their sizes, and gets one byte
// per text back, so that thousands of texts cross into the module in one call. The rules, and
// the reading of UTF-8 as tarvido-cli reads it in a UTF-8 locale, are all the library's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tarvido.h"

#define EXPORTED extern "C" __attribute__((used, visibility("default")))

namespace {

// An entry's result byte: one of the two messages, or its letter with EchoOfEight set when
// the entry, which the output repeats, has eight characters and not seven.
constexpr std::uint8_t LengthMessageCode = 0;
constexpr std::uint8_t NumberMessageCode = 1;
constexpr std::uint8_t EchoOfEight = 0x80;

// An identifier's result byte: its reason in the low three bits, then its kind in three more,
// and whether its normal form is the input exactly. Other normal forms are written out in
// order.
constexpr int KindShift = 3;
constexpr std::uint8_t NormalIsInput = 0x40;
constexpr std::size_t IdLength = 9;

// The largest batch of generated identifiers that one call writes.
constexpr std::uint32_t GenerateBatch = 65536;

std::vector<char> Input;             // the texts, in UTF-8
std::vector<std::uint32_t> Lengths;  // their sizes in bytes
std::vector<std::uint8_t> Results;   // one byte per text
std::vector<std::int64_t> Offsets;   // where each text starts, and where the last one ends
std::vector<tarvido_verdict> Verdicts;
std::vector<char> Normals;  // normal forms that are not the input, IdLength each
std::size_t NormalsSize = 0;
char Generated[GenerateBatch * IdLength];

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
    Results.resize(count);
    const char* text = Input.data();
    for (std::uint32_t i = 0; i < count; ++i) {
        char letter = 0;
        int status = tarvido_evaluate_entry(text, Lengths[i], 0, &letter);
        if (status == TARVIDO_ENTRY_LETTER) {
            // The entry as typed, a blank and the letter. A number is plain ASCII up to the
            // NUL that ends it, so the entry is the start of the JavaScript string itself,
            // which JavaScript takes rather than these bytes.
            const void* end = std::memchr(text, 0, Lengths[i]);
            std::size_t size = end ? static_cast<const char*>(end) - text : Lengths[i];
            Results[i] = static_cast<std::uint8_t>(letter) | (size == 8 ? EchoOfEight : 0);
        } else {
            Results[i] =
                status == TARVIDO_ENTRY_WRONG_LENGTH ? LengthMessageCode : NumberMessageCode;
        }
        text += Lengths[i];
    }
}

// Returns how many are valid, or a negative number if the library refused the call.
EXPORTED std::int32_t web_check(std::uint32_t count, std::uint32_t strict) {
    Results.resize(count);
    Offsets.resize(static_cast<std::size_t>(count) + 1);
    Verdicts.resize(count);
    Offsets[0] = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        Offsets[i + 1] = Offsets[i] + Lengths[i];
    }
    std::int64_t valid = tarvido_check_ids(Input.data(), Offsets.data(), count,
                                           strict != 0 ? TARVIDO_STRICT : 0, Verdicts.data());
    if (valid < 0) {
        return -1;
    }
    Normals.resize(static_cast<std::size_t>(valid) * IdLength);
    NormalsSize = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const tarvido_verdict& verdict = Verdicts[i];
        auto result = static_cast<std::uint8_t>(verdict.reason | verdict.kind << KindShift);
        if (verdict.reason == TARVIDO_VALID) {
            const char* text = Input.data() + Offsets[i];
            if (Lengths[i] == IdLength && std::memcmp(text, verdict.normal, IdLength) == 0) {
                result |= NormalIsInput;
            } else {
                std::memcpy(Normals.data() + NormalsSize, verdict.normal, IdLength);
                NormalsSize += IdLength;
            }
        }
        Results[i] = result;
    }
    return static_cast<std::int32_t>(valid);
}

EXPORTED const char* web_normals() {
    return Normals.data();
}

EXPORTED std::uint32_t web_normals_size() {
    return static_cast<std::uint32_t>(NormalsSize);
}

// A generator of its own for each caller, so that JavaScript can hold several at once. Null
// when memory runs out.
EXPORTED tarvido_generator* web_generator_new(std::uint32_t high, std::uint32_t low) {
    return tarvido_generator_new(static_cast<std::uint64_t>(high) << 32 | low);
}

EXPORTED void web_generator_free(tarvido_generator* generator) {
    tarvido_generator_free(generator);
}

// The generator's next `count` identifiers (at most GenerateBatch) of the kind, IdLength bytes
// each; null if the library refused the kind.
EXPORTED const char* web_generate(tarvido_generator* generator, std::uint32_t count, int kind) {
    for (std::uint32_t i = 0; i < count && i < GenerateBatch; ++i) {
        char id[IdLength + 1];
        if (tarvido_generate_id(generator, kind, id) != 0) {
            return nullptr;
        }
        std::memcpy(Generated + i * IdLength, id, IdLength);
    }
    return Generated;
}

// The texts that JavaScript shows as they are, NUL-terminated in UTF-8; null past the end.
EXPORTED const char* web_entry_message(int status) {
    return tarvido_entry_message(status, 0);
}

EXPORTED const char* web_kind_name(int kind) {
    return tarvido_kind_name(kind);
}

EXPORTED const char* web_reason_name(int reason) {
    return tarvido_reason_name(reason);
}
