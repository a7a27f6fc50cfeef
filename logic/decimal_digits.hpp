// Runs of decimal digits, read one at a time or eight at once. Both give the same result; the
// number reader uses the second for the common 7- and 8-digit entries.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvido {

struct DigitRun {
    std::uint32_t value;
    bool valid;  // every byte was a digit and the value did not overflow
};

// Any number of bytes. Fails on a byte that is not "0" to "9", and when a digit follows a value
// above 214748364 (checked before the multiplication, so the register never wraps).
DigitRun ReadDigitsOneByOne(std::string_view digits) noexcept;

// Exactly the eight bytes at `eight`, tested and combined as one 64-bit word.
DigitRun ReadEightDigits(const char* eight) noexcept;

// Exactly the seven bytes at `seven`, the same way.
DigitRun ReadSevenDigits(const char* seven) noexcept;

// Whether the last seven of the eight bytes at `eight` are digits, tested as one word; the first
// byte may be anything. Apart, so that a caller can test first and read the value only if it
// needs it.
bool AreSevenDigitsAfterOne(const char* eight) noexcept;

// The value of those seven digits, when they are digits.
std::uint32_t SevenDigitsAfterOne(const char* eight) noexcept;

}  // namespace tarvido
