// Check letter of a Spanish identity number (DNI -> NIF), with no platform dependency.
//
// Texts are byte strings in Windows-1252, the code page the window works in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// The one failure of TextToInteger: the text is not one well-formed number in range.
struct ConversionError : std::exception {
    explicit ConversionError(std::string_view offendingText);
    const char* what() const noexcept override;

    std::string text;  // the text that failed to convert
};

// The 23 letters, indexed by the number modulo 23.
inline constexpr std::string_view LetterTable = "TRWAGMYFPDXBNJZSQVHLCKE";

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

// A number read from text, or none. A plain record, so that it comes back in registers.
struct NumberReading {
    std::int32_t value;
    bool valid;
};

// Reads a signed 32-bit number: leading blanks, then an optional sign and decimal digits, or a
// hexadecimal number after "$", "x", "X", "0x" or "0X". Nothing may follow the digits.
// `valid` is false where the text is not such a number in range.
NumberReading TryTextToInteger(std::string_view text) noexcept;

// The same rule, failing with ConversionError.
std::int32_t TextToInteger(std::string_view text);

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
