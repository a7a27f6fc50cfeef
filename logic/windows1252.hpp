// Windows-1252, the window's code page, to and from Unicode and UTF-8, with no platform
// dependency. The command line converts through these in a UTF-8 locale, and so do the library
// and the web module, so that all of them give the same text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvido {

// The Unicode character of a Windows-1252 byte. The five bytes that Windows-1252 leaves
// undefined map to the control character of the same value, as Windows itself maps them.
char32_t Windows1252ToUnicode(unsigned char byte) noexcept;

// The Windows-1252 byte of a character, or "?" where Windows-1252 lacks it.
char UnicodeToWindows1252(char32_t character) noexcept;

// The first character of a non-empty UTF-8 text in Windows-1252, in `byte`; returns how many
// bytes it took. UTF-8 is decoded strictly: a byte that does not begin a well-formed sequence
// is a "?" of its own.
std::size_t ReadUtf8AsWindows1252(std::string_view text, char& byte) noexcept;

// Writes a Windows-1252 byte in UTF-8 (at most 3 bytes) and returns the length.
std::size_t PutWindows1252AsUtf8(unsigned char byte, char* out) noexcept;

// Appends UTF-8 text in Windows-1252, each character as ReadUtf8AsWindows1252 reads it.
void Utf8ToWindows1252(std::string_view text, std::string& converted);

// The same for one part of a longer text. Unless the text ends with this part, a character that
// the part cuts short is left for the next one: returns how many bytes at the end were left.
std::size_t Utf8ToWindows1252(std::string_view text, bool textEnds, std::string& converted);

// Appends Windows-1252 text in UTF-8.
void Windows1252ToUtf8(std::string_view text, std::string& converted);

}  // namespace tarvido
