// The system's own character set: the locale's on POSIX systems, the ANSI code page on
// Windows. Each platform converts it to and from Windows-1252 in a file of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Opens the conversions for the system's character set (on POSIX, setlocale must have run).
// The C and POSIX locales, whose character set is plain ASCII, are taken as UTF-8. Returns
// false, with a reason in `error`, when the system cannot convert that character set.
bool OpenLocaleConversion(std::string& error);

// System text to Windows-1252: a whole line, or the last part of one. A character that
// Windows-1252 lacks becomes "?", and so does each byte that is not valid in the system's
// character set, or that begins a character the line's end cuts short.
void LocaleToWindows1252(std::string_view text, std::string& converted);

// A part of a line that later parts continue, to Windows-1252. A character cut at the part's
// end is left for the next part: the count of its bytes is returned, and the caller passes them
// again at the start of the next part. A character that the conversion holds back until it sees
// the next byte comes out with a later part. The line's last part goes to LocaleToWindows1252.
std::size_t LinePartToWindows1252(std::string_view part, std::string& converted);

// Windows-1252 text to the system's character set, with "?" for what it lacks.
void Windows1252ToLocale(std::string_view text, std::string& converted);

// System text to UTF-8 and back, whole, for names that are compared and shown as the
// characters they are. An invalid byte becomes U+FFFD, and a character that the system's
// character set lacks, "?".
void LocaleToUtf8(std::string_view text, std::string& utf8);
void Utf8ToLocale(std::string_view utf8, std::string& text);

// The byte starts a two-byte character whose second byte may be ASCII, as in Shift_JIS, GBK
// and Big5 (code pages 932, 936, 949 and 950): false in every other character set.
bool IsLocaleLeadByte(unsigned char byte);
