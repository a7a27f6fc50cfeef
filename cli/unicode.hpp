// Text helpers of the command line beside those of logic/windows1252.hpp: plain ASCII, and
// UTF-16 (from a console or a UTF-16LE file) to UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

bool IsAscii(std::string_view text);

// UTF-16 code units to UTF-8, written to `out`, which has room for 3 bytes per unit and 3
// more. A high surrogate at the end waits in `pendingHigh` (0: none) for the unit that follows;
// a surrogate without its partner becomes U+FFFD. Returns the number of bytes written.
std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, char16_t& pendingHigh, char* out);

// UTF-8 text as a terminal may be shown it: each byte of a sequence that UTF-8 does not allow,
// and each control character (C0, DEL and C1), becomes "?", so that text from a file cannot
// send the terminal commands.
void Utf8WithoutControls(std::string_view text, std::string& shown);
