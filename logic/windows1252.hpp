// Windows-1252, the window's code page, to and from Unicode and UTF-8, with no platform
// dependency. The command line converts through these in a UTF-8 locale, and so does the web
// module for JavaScript strings, so that both give the same text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The Unicode character of a Windows-1252 byte. The five bytes that Windows-1252 leaves
// undefined map to the control character of the same value, as Windows itself maps them.
char32_t Windows1252ToUnicode(unsigned char byte) noexcept;

// The Windows-1252 byte of a character, or "?" where Windows-1252 lacks it.
char UnicodeToWindows1252(char32_t character) noexcept;

// Appends UTF-8 text in Windows-1252. UTF-8 is decoded strictly: each byte of a sequence that
// UTF-8 does not allow is a "?" of its own.
void Utf8ToWindows1252(std::string_view text, std::string& converted);

// The same for one part of a longer text. Unless the text ends with this part, a character that
// the part cuts short is left for the next one: returns how many bytes at the end were left.
std::size_t Utf8ToWindows1252(std::string_view text, bool textEnds, std::string& converted);

// Whether all of `text` is well-formed UTF-8, as the functions above read it. Unless the text
// ends with this part, a character that the part cuts short is allowed, and `cut` gets the count
// of its bytes (0 when there is none).
bool IsUtf8(std::string_view text, bool textEnds, std::size_t& cut);

// Appends Windows-1252 text in UTF-8.
void Windows1252ToUtf8(std::string_view text, std::string& converted);
