#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "check_letter.hpp"

using namespace tarvido;

namespace {

// The messages must be byte-exact, whatever the compiler's source or execution character set.
TEST(Messages, AreTheExactWindows1252Bytes) {
    EXPECT_EQ(LengthMessage.size(), 26u);
    EXPECT_EQ(NumberMessage.size(), 15u);
    EXPECT_EQ(LengthMessage, std::string("ocho (o siete) d") + char(0xED) + "gitos! :P");
    EXPECT_EQ(NumberMessage, std::string("s") + char(0xF3) + "lo n" + char(0xFA) + "meros :(");
}

TEST(CheckLetter, IndexesTheTableByTheRemainder) {
    ASSERT_EQ(LetterTable.size(), 23u);
    // The published sequence, written out here on its own, so that a slip in the code's table
    // shows: each remainder, from small numbers and from large ones that share it.
    const std::string_view published = "TRWAGMYFPDXBNJZSQVHLCKE";
    for (std::int32_t remainder = 0; remainder < 23; ++remainder) {
        for (std::int32_t n : {remainder, remainder + 23 * 4321, remainder + 23 * 93000000}) {
            EXPECT_EQ(CheckLetter(n), published[remainder]) << "n " << n;
        }
    }
    struct {
        std::int32_t n;
        char letter;
    } const known[] = {
        {12345678, 'Z'},  {1234567, 'L'},   {99999999, 'R'},      {0, 'T'},   {23, 'T'},
        {INT32_MAX, 'M'}, {22, 'E'},        {-1234567, 'L'},      {-23, 'T'}, {-22, 'E'},
        {-1, 'R'},        {INT32_MIN, 'Y'}, {INT32_MIN + 1, 'M'},
    };
    for (const auto& k : known) {
        EXPECT_EQ(CheckLetter(k.n), k.letter) << "n " << k.n;
    }
}

TEST(CheckLetter, NegativeNumbersShareTheLetterOfTheirMagnitude) {
    for (std::int32_t n = 1; n < 1000; ++n) {
        EXPECT_EQ(CheckLetter(-n), CheckLetter(n)) << "n " << n;
    }
}

struct EntryCase {
    std::string entry;
    std::string outputText;
    bool clearInput;
};

const std::string Length(LengthMessage);
const std::string Number(NumberMessage);

const EntryCase Entries[] = {
    // Letters.
    {"12345678", "12345678 Z", false},
    {"1234567", "1234567 L", false},
    {"00000000", "00000000 T", false},
    {"0000023", "0000023 T", false},
    {"99999999", "99999999 R", false},
    // The echo is the text as typed.
    {"$BC614E", "$BC614E Z", false},
    {"0xBC614E", "0xBC614E Z", false},
    {" 1234567", " 1234567 L", false},
    {"+1234567", "+1234567 L", false},
    {"-1234567", "-1234567 L", false},
    {"-0000023", "-0000023 T", false},
    {"    -22", "    -22 E", false},
    {"     12", "     12 N", false},
    {"$FFFFFFF", "$FFFFFFF V", false},
    // The length rule: 7 and 8 bytes only.
    {"", Length, false},
    {"123456", Length, false},
    {"123456789", Length, false},
    {"abcdefghi", Length, false},
    // Not a number.
    {"1234567a", Number, true},
    {"1234567 ", Number, true},
    {"        ", Number, true},
    {"1234567x", Number, true},
    {"-$BC614E", Number, true},
    {"\t123456", Number, true},
    {"s\xF3lo n\xFA", Number, true},
};

TEST(EvaluateEntry, FollowsTheTableOfEntries) {
    for (const EntryCase& c : Entries) {
        EntryOutcome outcome = EvaluateEntry(c.entry);
        EXPECT_EQ(std::string_view(outcome.outputText), c.outputText)
            << "entry \"" << c.entry << "\"";
        EXPECT_EQ(outcome.clearInput, c.clearInput) << "entry \"" << c.entry << "\"";
    }
}

}  // namespace
