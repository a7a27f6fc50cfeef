// Conversion between the locale's character set and Windows-1252, the window's code page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Opens the conversions for the current locale (setlocale must have run). The C and POSIX
// locales, whose character set is plain ASCII, are taken as UTF-8. Returns false, with a
// reason in `error`, when the system cannot convert that character set.
bool OpenLocaleConversion(std::string& error);

// Locale text to Windows-1252: a whole line, or the last part of one. A character that
// Windows-1252 lacks becomes "?", and so does each byte that is not valid in the locale's
// character set, or that begins a character the line's end cuts short.
void LocaleToWindows1252(std::string_view text, std::string& converted);

// A part of a line that later parts continue, to Windows-1252. A character cut at the part's
// end is left for the next part: the count of its bytes is returned, and the caller passes them
// again at the start of the next part. A character that the conversion holds back until it sees
// the next byte comes out with a later part. The line's last part goes to LocaleToWindows1252.
std::size_t LinePartToWindows1252(std::string_view part, std::string& converted);

// Windows-1252 text to the locale's character set, with "?" for what the locale lacks.
void Windows1252ToLocale(std::string_view text, std::string& converted);

// UTF-8 text to Windows-1252 whatever the locale, as after a UTF-8 byte-order mark: as for a
// UTF-8 locale, each byte of an invalid sequence becomes "?".
void DecodeUtf8ToWindows1252(std::string_view text, std::string& converted);
