// Conversions between Windows-1252, UTF-8 and UTF-16 that need no help from the system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The Unicode character of a Windows-1252 byte. The five bytes that Windows-1252 leaves
// undefined map to the control character of the same value, as Windows itself maps them.
wchar_t Windows1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a Unicode character, or "?" when Windows-1252 lacks it.
char UnicodeToWindows1252(char32_t character);

bool IsAscii(std::string_view text);

// Strict UTF-8 to Windows-1252, appended to `converted`: each byte of a sequence that UTF-8
// does not allow is a "?" of its own. Returns how many bytes at the end were left because they
// begin a character that the line's next part ends; never any when the line ends here.
std::size_t Utf8ToWindows1252(std::string_view text, bool lineEnds, std::string& converted);

// Windows-1252 to UTF-8, appended to `converted`.
void Windows1252ToUtf8(std::string_view text, std::string& converted);

// UTF-16 code units to UTF-8, written to `out`, which has room for 3 bytes per unit and 3
// more. A high surrogate at the end waits in `pendingHigh` (0: none) for the unit that follows;
// a surrogate without its partner becomes U+FFFD. Returns the number of bytes written.
std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, char16_t& pendingHigh, char* out);
