// Check letter of a Spanish identity number (DNI -> NIF), with no platform dependency.
//
// Texts are byte strings in Windows-1252, the code page the window works in. Nothing here
// throws or allocates, so that the window links it with no C++ runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The letter for n. The sign never changes it: -n has the letter of n.
char CheckLetter(std::int32_t n) noexcept;

// The whole rule from the typed entry to the text to show.
EntryOutcome EvaluateEntry(std::string_view text) noexcept;
