// The one rule for reading a signed 32-bit number from the text that was typed. It never throws
// or allocates, so that the window links it with no C++ runtime.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvido {

// A number read from text, or none. A plain record, so that it comes back in registers.
struct NumberReading {
    std::int32_t value;
    bool valid;
};

// Reads a signed 32-bit number: leading blanks, then an optional sign and decimal digits, or a
// hexadecimal number after "$", "x", "X", "0x" or "0X". Nothing may follow the digits.
// `valid` is false where the text is not such a number in range.
NumberReading TryTextToInteger(std::string_view text) noexcept;

}  // namespace tarvido
