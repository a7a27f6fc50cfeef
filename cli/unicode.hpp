// UTF-16 (from a console or a UTF-16LE file) to UTF-8, beside the ASCII and UTF-8 helpers of
// logic/text.hpp.
#pragma once

#include <cstddef>
#include <string_view>

#include "text.hpp"

// UTF-16 code units to UTF-8, written to `out`, which has room for 3 bytes per unit and 3
// more. A high surrogate at the end waits in `pendingHigh` (0: none) for the unit that follows;
// a surrogate without its partner becomes U+FFFD. Returns the number of bytes written.
std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, char16_t& pendingHigh, char* out);
