// ASCII and UTF-8, the helpers that every caller shares: the command line, the library and the
// web module read and write UTF-8 through these, so that all of them give the same text.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvido {

// Every byte is below 0x80, so the text is the same in UTF-8 and in Windows-1252.
bool IsAscii(std::string_view text) noexcept;

// Every byte is ASCII and none is NUL, so that no decoding or conversion changes the text.
bool IsPlainAscii(std::string_view text) noexcept;

// Writes the UTF-8 form of a character (at most 4 bytes) and returns its length.
std::size_t PutUtf8(char32_t character, char* out) noexcept;

// The length of the well-formed UTF-8 sequence at the start of a non-empty text, with its
// character in `character`; 0 where the text does not start with one. Sequences are those
// that Unicode allows: no overlong forms, surrogates or values above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, char32_t& character) noexcept;

// True when all of a non-empty text is the start of a well-formed sequence that goes on past
// its end.
bool IsCutUtf8(std::string_view text) noexcept;

// Whether all of `text` is well-formed UTF-8. Unless the text ends with this part, a character
// that the part cuts short is allowed, and `cut` gets the count of its bytes (0 when there is
// none).
bool IsUtf8(std::string_view text, bool textEnds, std::size_t& cut) noexcept;

}  // namespace tarvido
