/*
 * Reads typed text as a signed 32-bit number, decimal or hexadecimal. TryTextToInteger skips
 * leading blanks, judges the prefix once and hands the digits to one of two readers. Both build
 * the value in an unsigned register and return nothing for an empty run, a foreign character or a
 * value out of range. TextToInteger turns that empty result into a ConversionError.
 */
#include "check_letter.hpp"

namespace {

// At this value one more digit gives at most 2147483649, which still fits 32 unsigned bits; the
// sign limits below then reject it.
constexpr std::uint32_t LastDecimalBeforeOverflow = 214748364;  // 0x0CCCCCCC
// Above this, one of the top four bits is set and the shift by four would lose it.
constexpr std::uint32_t LastHexBeforeOverflow = 0x0FFFFFFF;
constexpr std::uint32_t LargestPositive = 2147483647;
constexpr std::uint32_t LargestNegativeMagnitude = 2147483648u;

bool IsHexPrefixLetter(unsigned char c) {
    return c == 'x' || c == 'X';
}

// Digits up to the end of the text; at least one.
std::optional<std::int32_t> ReadDecimal(std::string_view digits, bool negative) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (unsigned char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Checked before multiplying, so the register can never wrap.
        if (value > LastDecimalBeforeOverflow) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (negative) {
        if (value > LargestNegativeMagnitude) {
            return std::nullopt;
        }
        // Unsigned subtraction wraps: 5 becomes 4294967291, the pattern of -5, and 2147483648
        // gives the lowest value without negating a signed number.
        return static_cast<std::int32_t>(0u - value);
    }
    if (value > LargestPositive) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// Hexadecimal digits up to the end of the text; at least one. The bit pattern is the result.
std::optional<std::int32_t> ReadHexadecimal(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (unsigned char c : digits) {
        if (c >= 'a') {
            c -= 0x20;  // fold lower case onto upper case
        }
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        if (value > LastHexBeforeOverflow) {
            return std::nullopt;
        }
        value = (value << 4) | digit;
    }
    // FFFFFFFF comes back as -1.
    return static_cast<std::int32_t>(value);
}

}  // namespace

ConversionError::ConversionError(std::string_view offendingText) : text(offendingText) {}

const char* ConversionError::what() const noexcept {
    return "text is not a 32-bit number";
}

std::optional<std::int32_t> TryTextToInteger(std::string_view text) noexcept {
    // Most entries are plain digits: read them without the prefix tests.
    if (!text.empty() && text[0] >= '1' && text[0] <= '9') {
        return ReadDecimal(text, false);
    }
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(start);
    switch (rest[0]) {
        // A sign leads only to decimal digits, so "-$5" and "+0x10" fail at the prefix character.
        case '-':
            return ReadDecimal(rest.substr(1), true);
        case '+':
            return ReadDecimal(rest.substr(1), false);
        case '$':
        case 'x':
        case 'X':
            return ReadHexadecimal(rest.substr(1));
        case '0':
            if (rest.size() == 1) {
                return 0;
            }
            if (IsHexPrefixLetter(rest[1])) {
                return ReadHexadecimal(rest.substr(2));
            }
            // The text goes on after the zero, so "017" is decimal 17.
            return ReadDecimal(rest.substr(1), false);
        default:
            return ReadDecimal(rest, false);
    }
}

std::int32_t TextToInteger(std::string_view text) {
    std::optional<std::int32_t> value = TryTextToInteger(text);
    if (!value) {
        throw ConversionError(text);
    }
    return *value;
}
