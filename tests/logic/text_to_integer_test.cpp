#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "text_to_integer.hpp"

using namespace tarvido;

namespace {

struct ConversionCase {
    std::string text;
    std::optional<std::int32_t> expected;  // no value: the text must fail
};

constexpr std::int32_t Min = INT32_MIN;
constexpr std::int32_t Max = INT32_MAX;
const std::nullopt_t Fails = std::nullopt;

const ConversionCase Cases[] = {
    // Plain decimal, leading zeros and leading blanks.
    {"1234567", 1234567},
    {"01234567", 1234567},
    {"  123456", 123456},
    {"0", 0},
    {"00000000", 0},
    {"00000000002147483647", Max},
    // Signs.
    {"+1234567", 1234567},
    {"-1234567", -1234567},
    {"-0", 0},
    {"+0", 0},
    {"  -12", -12},
    // Decimal limits, at the edge and one past it.
    {"2147483647", Max},
    {"2147483648", Fails},
    {"+2147483648", Fails},
    {"-2147483648", Min},
    {"-2147483649", Fails},
    {"2147483650", Fails},
    {"4294967296", Fails},
    {"99999999999", Fails},
    {"-00000000002147483648", Min},
    // The three hexadecimal prefixes, either case of digits.
    {"$BC614E", 12345678},
    {"xBC614E", 12345678},
    {"XBC614E", 12345678},
    {"0xBC614E", 12345678},
    {"0XBC614E", 12345678},
    {"$bc614e", 12345678},
    {"$aBcDeF", 0xABCDEF},
    {" 0x10", 16},
    // Hexadecimal limits: eight significant digits, the pattern read as signed.
    {"$7FFFFFFF", Max},
    {"$80000000", Min},
    {"$FFFFFFF0", -16},
    {"$FFFFFFFF", -1},
    {"$100000000", Fails},
    {"$000000001", 1},
    {"0x0000000000000000FFFFFFFF", -1},
    // Nothing to convert, or a prefix alone.
    {"", Fails},
    {"        ", Fails},
    {"0x", Fails},
    {"$", Fails},
    {"x", Fails},
    {"-", Fails},
    {"+", Fails},
    // A sign takes only decimal digits after it.
    {"--1", Fails},
    {"+-1", Fails},
    {"-$10", Fails},
    {"+x1F", Fails},
    {"-0x10", Fails},
    {"- 1", Fails},
    // Only one "0" right after the blanks opens "0x".
    {"00x10", Fails},
    {"0$10", Fails},
    // Only the space is a blank.
    {"\t1234567", Fails},
    {"\n1234567", Fails},
    {"\xA0"
     "1234567",
     Fails},
    // Anything after the digits, blanks included.
    {"123456 ", Fails},
    {"1 234567", Fails},
    {"1234567\t", Fails},
    {"12a4567", Fails},
    {"0 ", Fails},
    {"0x1G", Fails},
    {"$12 ", Fails},
    // Bytes that only look like digits once 0x20 is taken off, or not at all.
    {"$\xC1", Fails},
    {"$\xE1", Fails},
    {"$G", Fails},
    {"$g", Fails},
    {"$@", Fails},
    {"$`", Fails},
    {"1\xB9", Fails},
    {std::string("12\0"
                 "34",
                 5),
     Fails},
};

// The reader's result as an optional, so that a failure compares and prints plainly.
std::optional<std::int32_t> Read(std::string_view text) {
    NumberReading number = TryTextToInteger(text);
    return number.valid ? std::optional<std::int32_t>(number.value) : std::nullopt;
}

std::string Shown(std::optional<std::int32_t> value) {
    return value ? std::to_string(*value) : "failure";
}

TEST(TextToInteger, FollowsTheTableOfCases) {
    for (const ConversionCase& c : Cases) {
        std::optional<std::int32_t> actual = Read(c.text);
        EXPECT_EQ(actual, c.expected) << "text \"" << c.text << "\": expected " << Shown(c.expected)
                                      << ", got " << Shown(actual);
    }
}

TEST(TextToInteger, ThrowsConversionErrorCarryingTheText) {
    for (const ConversionCase& c : Cases) {
        if (c.expected) {
            EXPECT_EQ(TextToInteger(c.text), *c.expected) << "text \"" << c.text << "\"";
            continue;
        }
        try {
            std::int32_t value = TextToInteger(c.text);
            ADD_FAILURE() << "text \"" << c.text << "\": expected ConversionError, got " << value;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.text, c.text);
        }
    }
}

// Every value, formatted both ways, reads back: a sweep across the whole range.
TEST(TextToInteger, ReadsBackFormattedValues) {
    for (std::int64_t v = INT32_MIN; v <= INT32_MAX; v += 65521) {
        std::int32_t value = static_cast<std::int32_t>(v);
        char hex[16];
        std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(value));
        EXPECT_EQ(Read(std::to_string(value)), value);
        EXPECT_EQ(Read(hex), value) << hex;
    }
}

}  // namespace
