// The character sets of tarvido-cli's text, and its conversion to and from Windows-1252, the
// window's code page. Every mode decodes its entries and encodes its output through here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The character sets that --encoding names. Ansi is the system's own: the ANSI code page on
// Windows, the locale's character set on other systems. AnsiOrUtf8, which no option names, is
// what Windows reads when nothing says which: each text that is well-formed UTF-8 is taken as
// UTF-8, and any other in the ANSI code page, since today's Windows editors write UTF-8 without
// a byte-order mark.
enum class TextEncoding { Ansi, Utf8, Utf16Le, Windows1252, AnsiOrUtf8 };

// "ansi", "utf-8", "utf-16le" or "cp1252"; nothing for another name.
std::optional<TextEncoding> EncodingFromName(std::string_view name);

// Sets the character set of the entries and of the output, neither of them UTF-16LE (which
// standard input turns into UTF-8 as it reads), and only the entries AnsiOrUtf8. Opens the
// system's conversion when one of them or the arguments (whose names the CSV mode converts)
// need it, and returns false, with a reason in `error`, when the system cannot convert it.
bool UseEncodings(TextEncoding entries, TextEncoding output, TextEncoding arguments,
                  std::string& error);

// An entry's bytes (a line, a field or an argument, or the last part of one) in Windows-1252:
// the bytes themselves when they need no conversion, else their conversion, made in
// `converted`. A character that Windows-1252 lacks becomes "?", and so does each byte that the
// character set does not allow, or that begins a character the entry's end cuts short. With
// AnsiOrUtf8, the bytes given decide between UTF-8 and the ANSI code page: a reader passes a
// whole line or field here, or the parts of a long one to DecodePartToWindows1252.
std::string_view DecodeToWindows1252(std::string_view bytes, std::string& converted);

// A part of an entry that later parts continue, in Windows-1252, made in `converted`. A
// character cut at the part's end is left for the next part: the count of its bytes is
// returned, and the caller passes them again at the start of the next part. The entry's last
// part goes to DecodeToWindows1252. With AnsiOrUtf8 each part decides for itself, so that
// nothing has to wait for the entry's end.
std::size_t DecodePartToWindows1252(std::string_view part, std::string& converted);

// Windows-1252 text in the output's character set, with "?" for what it lacks.
void EncodeFromWindows1252(std::string_view text, std::string& converted);

// The entries are Windows-1252 already: no byte is ever converted.
bool EntriesAreWindows1252();
