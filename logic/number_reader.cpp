#include "number_reader.hpp"

#include "decimal_digits.hpp"

namespace tarvido {

namespace {

constexpr std::uint32_t LastHexBeforeOverflow = 0x0FFFFFFF;
constexpr std::uint32_t LargestPositive = 2147483647;
constexpr std::uint32_t LargestNegativeMagnitude = 2147483648u;
constexpr NumberReading Invalid = {0, false};

bool IsHexPrefixLetter(unsigned char c) {
    return c == 'x' || c == 'X';
}

// The text after its first `count` bytes, count being at most its size. substr would test the
// bound again and could throw.
std::string_view After(std::string_view text, std::size_t count) {
    return {text.data() + count, text.size() - count};
}

// Digits up to the end of the text; at least one.
NumberReading ReadDecimal(std::string_view digits, bool negative) {
    DigitRun run;
    if (digits.size() == 8) {
        run = ReadEightDigits(digits.data());
    } else if (digits.size() == 7) {
        run = ReadSevenDigits(digits.data());
    } else if (digits.empty()) {
        return Invalid;
    } else {
        run = ReadDigitsOneByOne(digits);
    }
    if (!run.valid) {
        return Invalid;
    }
    if (negative) {
        if (run.value > LargestNegativeMagnitude) {
            return Invalid;
        }
        return {static_cast<std::int32_t>(0u - run.value), true};
    }
    if (run.value > LargestPositive) {
        return Invalid;
    }
    return {static_cast<std::int32_t>(run.value), true};
}

// Hexadecimal digits up to the end of the text; at least one. The bit pattern is the result.
NumberReading ReadHexadecimal(std::string_view digits) {
    if (digits.empty()) {
        return Invalid;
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
            return Invalid;
        }
        if (value > LastHexBeforeOverflow) {
            return Invalid;
        }
        value = (value << 4) | digit;
    }
    return {static_cast<std::int32_t>(value), true};
}

}  // namespace

NumberReading TryTextToInteger(std::string_view text) noexcept {
    // Most entries are seven or eight plain digits: read them as one word. Any such run is in
    // range, leading zeros included; everything else takes the whole rule below.
    if (text.size() == 8 || text.size() == 7) {
        DigitRun run =
            text.size() == 8 ? ReadEightDigits(text.data()) : ReadSevenDigits(text.data());
        if (run.valid) {
            return {static_cast<std::int32_t>(run.value), true};
        }
    }
    // Other plain digits need none of the prefix tests either.
    if (!text.empty() && text[0] >= '1' && text[0] <= '9') {
        return ReadDecimal(text, false);
    }
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return Invalid;
    }
    std::string_view rest = After(text, start);
    switch (rest[0]) {
        case '-':
            return ReadDecimal(After(rest, 1), true);
        case '+':
            return ReadDecimal(After(rest, 1), false);
        case '$':
        case 'x':
        case 'X':
            return ReadHexadecimal(After(rest, 1));
        case '0':
            if (rest.size() == 1) {
                return {0, true};
            }
            if (IsHexPrefixLetter(rest[1])) {
                return ReadHexadecimal(After(rest, 2));
            }
            return ReadDecimal(After(rest, 1), false);
        default:
            return ReadDecimal(rest, false);
    }
}

}  // namespace tarvido
