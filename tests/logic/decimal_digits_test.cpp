#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "decimal_digits.hpp"

using namespace tarvido;

namespace {

struct DigitCase {
    std::string bytes;  // seven or eight
    bool valid;
    std::uint32_t value;
};

const DigitCase Cases[] = {
    // Values, with the first digit the most significant.
    {"12345678", true, 12345678},
    {"99999999", true, 99999999},
    {"00000000", true, 0},
    {"00000001", true, 1},
    {"10000000", true, 10000000},
    {"1234567", true, 1234567},
    {"9999999", true, 9999999},
    {"0000000", true, 0},
    // The bytes on either side of the digits, in every place.
    {"/2345678", false, 0},
    {":2345678", false, 0},
    {"1234567/", false, 0},
    {"1234567:", false, 0},
    {"123/567", false, 0},
    {"123:567", false, 0},
    // Bytes whose low half is a digit: the high half must be 3.
    {"1234567\xB5", false, 0},
    {"\x31"
     "234567\x70",
     false, 0},
    {"1234 678", false, 0},
    {std::string("123456\0"
                 "8",
                 8),
     false, 0},
    {"1234567\xFF", false, 0},
    {"123456\x3F", false, 0},
};

TEST(DigitWords, AgreeWithTheDigitLoop) {
    for (const DigitCase& c : Cases) {
        DigitRun loop = ReadDigitsOneByOne(c.bytes);
        DigitRun word =
            c.bytes.size() == 8 ? ReadEightDigits(c.bytes.data()) : ReadSevenDigits(c.bytes.data());
        EXPECT_EQ(loop.valid, c.valid) << "bytes \"" << c.bytes << "\"";
        EXPECT_EQ(word.valid, c.valid) << "bytes \"" << c.bytes << "\"";
        if (c.valid) {
            EXPECT_EQ(loop.value, c.value) << "bytes \"" << c.bytes << "\"";
            EXPECT_EQ(word.value, c.value) << "bytes \"" << c.bytes << "\"";
        }
        if (c.bytes.size() == 7) {
            // Whatever byte comes first, as the first character of an identifier.
            for (char first : {'0', 'X', '/', ':', '\xFF'}) {
                std::string eight = first + c.bytes;
                EXPECT_EQ(AreSevenDigitsAfterOne(eight.data()), c.valid)
                    << "bytes \"" << eight << "\"";
                if (c.valid) {
                    EXPECT_EQ(SevenDigitsAfterOne(eight.data()), c.value)
                        << "bytes \"" << eight << "\"";
                }
            }
        }
    }
}

// Every eight-digit value, in steps, reads back both ways.
TEST(DigitWords, ReadBackFormattedValues) {
    for (std::uint32_t value = 0; value <= 99999999; value += 7919) {
        char text[16];
        std::snprintf(text, sizeof text, "%08u", value);
        EXPECT_EQ(ReadEightDigits(text).value, value) << text;
        std::snprintf(text, sizeof text, "%07u", value % 10000000);
        EXPECT_EQ(ReadSevenDigits(text).value, value % 10000000) << text;
        std::snprintf(text, sizeof text, "X%07u", value % 10000000);
        EXPECT_EQ(SevenDigitsAfterOne(text), value % 10000000) << text;
    }
}

// The loop's limit: a digit after a value above 214748364 fails.
TEST(DigitLoop, StopsBeforeTheRegisterCanWrap) {
    EXPECT_TRUE(ReadDigitsOneByOne("2147483649").valid);
    EXPECT_EQ(ReadDigitsOneByOne("2147483649").value, 2147483649u);
    EXPECT_FALSE(ReadDigitsOneByOne("2147483650").valid);
    EXPECT_FALSE(ReadDigitsOneByOne("21474836500").valid);
    EXPECT_FALSE(ReadDigitsOneByOne("4294967296").valid);
}

}  // namespace
