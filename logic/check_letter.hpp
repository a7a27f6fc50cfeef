// The window's rule from a typed entry to the text it shows: the number and its check letter, or
// one of two messages, and whether the input box is emptied. No platform dependency.
//
// Texts are byte strings in Windows-1252, the code page the window works in. Nothing here
// throws or allocates, so that the window links it with no C++ runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dni_letter.hpp"

namespace tarvido {

// The two messages, byte-exact in Windows-1252.
inline constexpr std::string_view LengthMessage = "ocho (o siete) d\xEDgitos! :P";
inline constexpr std::string_view NumberMessage = "s\xF3lo n\xFAmeros :(";

// An outcome's text, held inside the record so that evaluating never allocates. The longest
// outcome is the length message; an echoed entry and its letter take at most 10 bytes.
struct OutcomeText {
    static constexpr std::size_t Capacity = LengthMessage.size();

    char bytes[Capacity] = {};
    std::uint8_t length = 0;

    std::size_t size() const noexcept { return length; }
    operator std::string_view() const noexcept { return {bytes, length}; }
};

// What the window shows after "NIF", and whether the input box is emptied.
struct EntryOutcome {
    OutcomeText outputText;
    bool clearInput = false;
};

// WriteEntryOutcome builds the record at any byte address and hands its text on from there.
static_assert(offsetof(EntryOutcome, outputText) == 0 && offsetof(OutcomeText, bytes) == 0);
static_assert(alignof(EntryOutcome) == 1);

// The bytes that WriteEntryOutcome may use at `out`.
inline constexpr std::size_t EntryOutcomeRoom = sizeof(EntryOutcome);

// The letter for n. The sign never changes it: -n has the letter of n.
char CheckLetter(std::int32_t n) noexcept;

// The whole rule from the typed entry to the text to show.
EntryOutcome EvaluateEntry(std::string_view text) noexcept;

// The same rule, with the text to show written at `out`, which has EntryOutcomeRoom bytes.
// Returns the text's length. Built in place, so that a caller that queues output can have the
// text land where it is to be written, with no copy.
std::size_t WriteEntryOutcome(std::string_view text, char* out) noexcept;

// Whether a shown text is one of the two messages rather than an entry and its letter.
inline bool IsMessage(std::string_view shown) noexcept {
    return shown == LengthMessage || shown == NumberMessage;
}

}  // namespace tarvido
