// The ASCII test that decides whether a text can skip decoding.
#include <gtest/gtest.h>

#include <string_view>

#include "text.hpp"

using namespace tarvido;

namespace {

TEST(Text, PlainAsciiHasNoNulAndNoHighByte) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view text;
        bool plain;
    } cases[] = {
        {"", true},
        {"\x7F", true},
        {"1234\0"sv, false},      // shorter than a word
        {"12345678Z", true},      // a word and an overlapping one
        {"1234567\0Z"sv, false},  // in both words
        {"12345678\0"sv, false},  // in the last word only
        {"1234\x80"
         "678Z",
         false},  // in the first word only
        {"12345678\xFF", false},
        {"0123456789ABCDEFG", true},  // a word between the two
        {"012345678\xE9"
         "BCDEFG",
         false},                                     // in the word between
        {"\x01\x7F\x01\x7F\x01\x7F\x01\x7F", true},  // next to a NUL no byte is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainAscii(c.text), c.plain) << "text of " << c.text.size() << " bytes";
    }
}

}  // namespace
