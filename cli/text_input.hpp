// Standard input as text: a byte-order mark at its start is read and dropped, and UTF-16LE
// reaches the lines as UTF-8.
#pragma once

#include <cstddef>
#include <optional>

#include "encoding.hpp"

struct InputStart {
    TextEncoding lines;  // the character set of the lines: never UTF-16LE
    bool marked;         // a byte-order mark chose it
    bool markDropped;    // it began with a mark of its character set, which was dropped
};

// Reads as much of standard input as it takes to see whether it starts with a byte-order mark.
// With `chosen`, the input is in that character set, and only a mark of that same one is
// dropped. Without it, a UTF-8 or UTF-16LE mark switches the input to that character set, and
// else it is in the system's. A console gives UTF-8 in any case.
InputStart StartInput(std::optional<TextEncoding> chosen);

// Reads up to `size` bytes of text (at least 16); returns 0 at the end of the input.
std::size_t ReadText(char* buffer, std::size_t size);
