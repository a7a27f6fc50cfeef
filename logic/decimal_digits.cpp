#include "decimal_digits.hpp"

#include <bit>
#include <cstring>

namespace tarvido {

namespace {

// The first byte in memory must land in the lowest byte of the word.
static_assert(std::endian::native == std::endian::little, "digit words assume little-endian");

// Past this, one more digit could pass every limit of a 32-bit number.
constexpr std::uint32_t LastBeforeOverflow = 214748364;  // 0x0CCCCCCC

// The high half of every digit byte, in every byte of a word.
constexpr std::uint64_t Threes = 0x3030303030303030;

// Whether the eight bytes of the word, the first in the lowest byte, are all digits.
bool AreDigits(std::uint64_t word) noexcept {
    // A digit is 0x30-0x39: its high half is 3, and adding 6 leaves the high half at 3.
    constexpr std::uint64_t High = 0xF0F0F0F0F0F0F0F0;
    return (word & High) == Threes && ((word + 0x0606060606060606) & High) == Threes;
}

// The value of eight digit bytes in one word.
std::uint32_t ValueOfDigits(std::uint64_t word) noexcept {
    // Combine neighbours: digit pairs, then groups of four, then all eight. The first digit is
    // the lowest byte, and the most significant.
    word -= Threes;
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
    word = word * 10000 + (word >> 32);
    return static_cast<std::uint32_t>(word);
}

DigitRun DigitsOfWord(std::uint64_t word) noexcept {
    if (!AreDigits(word)) {
        return {0, false};
    }
    return {ValueOfDigits(word), true};
}

// The eight bytes at `eight` with a "0" in place of the first: eight digits of the value of
// the other seven.
std::uint64_t SevenAfterOneAsEight(const char* eight) noexcept {
    std::uint64_t word;
    std::memcpy(&word, eight, sizeof word);
    return (word & ~std::uint64_t{0xFF}) | '0';
}

}  // namespace

DigitRun ReadDigitsOneByOne(std::string_view digits) noexcept {
    std::uint32_t value = 0;
    for (unsigned char c : digits) {
        if (c < '0' || c > '9') {
            return {0, false};
        }
        if (value > LastBeforeOverflow) {
            return {0, false};
        }
        value = value * 10 + (c - '0');
    }
    return {value, true};
}

DigitRun ReadEightDigits(const char* eight) noexcept {
    std::uint64_t word;
    std::memcpy(&word, eight, sizeof word);
    return DigitsOfWord(word);
}

DigitRun ReadSevenDigits(const char* seven) noexcept {
    // A "0" in front makes eight digits of the same value. The word is put together from two
    // overlapping 4-byte loads (bytes 0-3 and 3-6), never through memory.
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, seven, 4);
    std::memcpy(&last, seven + 3, 4);
    return DigitsOfWord('0' | std::uint64_t{first} << 8 | std::uint64_t{last} << 32);
}

bool AreSevenDigitsAfterOne(const char* eight) noexcept {
    return AreDigits(SevenAfterOneAsEight(eight));
}

std::uint32_t SevenDigitsAfterOne(const char* eight) noexcept {
    return ValueOfDigits(SevenAfterOneAsEight(eight));
}

}  // namespace tarvido
