#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "identifier.hpp"
#include "identifier_generation.hpp"
#include "printable.hpp"

using namespace tarvido;

namespace {

constexpr IdReason Valid = IdReason::None;

struct IdCase {
    std::string text;
    bool strict;
    IdReason reason;
    IdKind kind;             // when valid
    std::string normalised;  // when valid
};

// Expected letters worked out by hand: a DNI's letter is TRWAGMYFPDXBNJZSQVHLCKE[n mod 23].
//   12345678 mod 23 = 14 -> Z;  1234567 mod 23 = 19 -> L;  0 -> T
//   NIE X2482300 -> 2482300 mod 23 = 2 -> W;  Y1234567 -> 11234567 mod 23 = 10 -> X;
//   Z1234567 -> 21234567 mod 23 = 1 -> R
// A company control digit, from the seven digits:
//   1234567: odd places 1,3,5,7 -> 2+6+1+5 = 14, even places 2+4+6 = 12; 26 -> 4 -> D
//   7654321: odd 7,5,3,1 -> 5+1+6+2 = 14, even 6+4+2 = 12; 26 -> 4 -> D
//   9999999: odd 4 x 9 = 36, even 27; 63 -> 7 -> G
//   0000000: 0 -> 0 -> J;  0000001: odd 1 -> 2; 2 -> 8 -> H
const IdCase Cases[] = {
    // Each kind.
    {"12345678Z", false, Valid, IdKind::Dni, "12345678Z"},
    {"00000000T", false, Valid, IdKind::Dni, "00000000T"},
    {"X2482300W", false, Valid, IdKind::Nie, "X2482300W"},
    {"Y1234567X", false, Valid, IdKind::Nie, "Y1234567X"},
    {"Z1234567R", false, Valid, IdKind::Nie, "Z1234567R"},
    {"X1234567L", false, Valid, IdKind::Nie, "X1234567L"},
    {"K1234567L", false, Valid, IdKind::Klm, "K1234567L"},
    {"L1234567L", false, Valid, IdKind::Klm, "L1234567L"},
    {"M1234567L", false, Valid, IdKind::Klm, "M1234567L"},
    {"B12345674", false, Valid, IdKind::Entity, "B12345674"},
    {"B1234567D", false, Valid, IdKind::Entity, "B1234567D"},
    {"A76543214", false, Valid, IdKind::Entity, "A76543214"},
    {"Q9999999G", false, Valid, IdKind::Entity, "Q9999999G"},
    {"Q99999997", false, Valid, IdKind::Entity, "Q99999997"},
    {"N0000000J", false, Valid, IdKind::Entity, "N0000000J"},
    {"H00000018", false, Valid, IdKind::Entity, "H00000018"},
    // Separators anywhere, and case.
    {"12.345.678-Z", false, Valid, IdKind::Dni, "12345678Z"},
    {" 12 345 678 z ", false, Valid, IdKind::Dni, "12345678Z"},
    {"12345678\xA0Z", false, Valid, IdKind::Dni, "12345678Z"},
    {"12345678\x96Z", false, Valid, IdKind::Dni, "12345678Z"},
    {"12345678\x97Z", false, Valid, IdKind::Dni, "12345678Z"},
    {"x-2482300-w", false, Valid, IdKind::Nie, "X2482300W"},
    {"b-1234567-d", false, Valid, IdKind::Entity, "B1234567D"},
    // The VAT prefix, after the separators are gone; every leading one, so that the normal
    // form normalises to itself.
    {"ES12345678Z", false, Valid, IdKind::Dni, "12345678Z"},
    {"es 12345678z", false, Valid, IdKind::Dni, "12345678Z"},
    {"E-S-B12345674", false, Valid, IdKind::Entity, "B12345674"},
    {"ESES12345678Z", false, Valid, IdKind::Dni, "12345678Z"},
    {"ESE", false, IdReason::WrongLength, {}, ""},
    {"12345678ZES", false, IdReason::BadCharacters, {}, ""},
    // The old 7-digit DNI gets its leading zero.
    {"1234567L", false, Valid, IdKind::Dni, "01234567L"},
    {"1.234.567-l", false, Valid, IdKind::Dni, "01234567L"},
    {"ES1234567L", false, Valid, IdKind::Dni, "01234567L"},
    {"1234567_", false, IdReason::WrongCheckCharacter, {}, ""},
    {"1234567Z", false, IdReason::WrongCheckCharacter, {}, ""},
    {"12345678", false, IdReason::WrongLength, {}, ""},
    {"X234567L", false, IdReason::WrongLength, {}, ""},
    // Empty.
    {"", false, IdReason::Empty, {}, ""},
    {" -. \xA0\x96\x97", false, IdReason::Empty, {}, ""},
    {"ES", false, IdReason::Empty, {}, ""},
    {"eses", false, IdReason::Empty, {}, ""},
    // Bad characters between the first and the last, whatever the length.
    {"1234_5678Z", false, IdReason::BadCharacters, {}, ""},
    {"12345678\tZ", false, IdReason::BadCharacters, {}, ""},
    {"0xBC614EZ", false, IdReason::BadCharacters, {}, ""},
    {"1e000000R", false, IdReason::BadCharacters, {}, ""},
    {"12/345678Z", false, IdReason::BadCharacters, {}, ""},
    {"12345678ZZ", false, IdReason::BadCharacters, {}, ""},
    {"X12345678Z1", false, IdReason::BadCharacters, {}, ""},
    // Wrong length, once the middle is all digits.
    {"Z", false, IdReason::WrongLength, {}, ""},
    {"AB", false, IdReason::WrongLength, {}, ""},
    {"123456Z", false, IdReason::WrongLength, {}, ""},
    {"123456789Z", false, IdReason::WrongLength, {}, ""},
    {"X123456789Z", false, IdReason::WrongLength, {}, ""},
    // First characters outside every kind, signs included.
    {"+1234567L", false, IdReason::BadFirstCharacter, {}, ""},
    {"_1234567L", false, IdReason::BadFirstCharacter, {}, ""},
    {"I1234567A", false, IdReason::BadFirstCharacter, {}, ""},
    {"T1234567L", false, IdReason::BadFirstCharacter, {}, ""},
    {"\xD1"
     "1234567L",
     false,
     IdReason::BadFirstCharacter,
     {},
     ""},
    {"\t12345678", false, IdReason::BadFirstCharacter, {}, ""},
    // Wrong check characters of each kind.
    {"12345678A", false, IdReason::WrongCheckCharacter, {}, ""},
    {"123456789", false, IdReason::WrongCheckCharacter, {}, ""},
    {"X2482300X", false, IdReason::WrongCheckCharacter, {}, ""},
    {"K1234567Z", false, IdReason::WrongCheckCharacter, {}, ""},
    {"B12345675", false, IdReason::WrongCheckCharacter, {}, ""},
    {"B1234567E", false, IdReason::WrongCheckCharacter, {}, ""},
    {"B1234567E", true, IdReason::WrongCheckCharacter, {}, ""},
    {"12345678\xDA", false, IdReason::WrongCheckCharacter, {}, ""},
    // The strict class rule: letters for N P Q R S W, digits for A B E H, either for the rest.
    {"B12345674", true, Valid, IdKind::Entity, "B12345674"},
    {"B1234567D", true, IdReason::WrongControlType, {}, ""},
    {"H0000001H", true, IdReason::WrongControlType, {}, ""},
    {"W1234567D", true, Valid, IdKind::Entity, "W1234567D"},
    {"W12345674", true, IdReason::WrongControlType, {}, ""},
    {"N00000000", true, IdReason::WrongControlType, {}, ""},
    {"C1234567D", true, Valid, IdKind::Entity, "C1234567D"},
    {"C12345674", true, Valid, IdKind::Entity, "C12345674"},
    {"U7654321D", true, Valid, IdKind::Entity, "U7654321D"},
    {"U76543214", true, Valid, IdKind::Entity, "U76543214"},
    {"12345678Z", true, Valid, IdKind::Dni, "12345678Z"},
    {"X2482300W", true, Valid, IdKind::Nie, "X2482300W"},
    {"K1234567L", true, Valid, IdKind::Klm, "K1234567L"},
};

std::string Describe(const IdCase& c) {
    return "\"" + c.text + "\"" + (c.strict ? " strict" : "");
}

void ExpectVerdict(const IdVerdict& verdict, const IdCase& c, const std::string& how) {
    EXPECT_EQ(ReasonName(verdict.reason), ReasonName(c.reason)) << Describe(c) << how;
    if (c.reason == Valid && verdict.reason == Valid) {
        EXPECT_EQ(KindName(verdict.kind), KindName(c.kind)) << Describe(c) << how;
        EXPECT_EQ(std::string(verdict.normalised, IdLength), c.normalised) << Describe(c) << how;
    }
}

TEST(CheckIdentifier, FollowsTheTableOfCases) {
    for (const IdCase& c : Cases) {
        ExpectVerdict(CheckIdentifier(c.text, c.strict), c, "");
    }
}

// Input arrives in pieces of any size; a piece may end between "E" and "S".
TEST(CheckIdentifier, GivesTheSameVerdictFedOneByteAtATime) {
    for (const IdCase& c : Cases) {
        IdNormalisation id;
        StartIdentifier(id);
        for (char byte : c.text) {
            FeedIdentifier(id, std::string_view(&byte, 1));
        }
        FinishIdentifier(id);
        ExpectVerdict(CheckNormalised(id, c.strict), c, " fed bytewise");
    }
}

std::string VerdictText(const IdVerdict& verdict) {
    std::string text(ReasonName(verdict.reason));
    text.append(" ").append(KindName(verdict.kind));
    if (verdict.reason == Valid) {
        text.append(" ").append(verdict.normalised, IdLength);
    }
    return text;
}

// Nine-character texts in normal form take a shorter way through CheckIdentifier than the rest;
// both ways must agree on every byte in every place, and on pairs of bytes at the edges of the
// digit range, which a word-at-a-time test could let carry into a neighbour.
TEST(CheckIdentifier, AgreesWithTheNormalisingWayOnNineCharacters) {
    const std::string bases[] = {"12345678Z", "00000000T", "X2482300W", "Z1234567R",
                                 "K1234567L", "B12345674", "B1234567D", "W1234567D",
                                 "N0000000J", "H00000018", "Q9999999G", "I1234567A"};
    const unsigned char edges[] = {0x00, 0x06, 0x20, '/',  '0',  '9',  ':',  '?',  '@', 'A',
                                   'Z',  'a',  'z',  0x7F, 0x96, 0xA0, 0xC9, 0xF9, 0xFF};
    std::vector<std::string> texts;
    for (const std::string& base : bases) {
        for (std::size_t at = 0; at < IdLength; ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string text = base;
                text[at] = static_cast<char>(byte);
                texts.push_back(text);
            }
            for (std::size_t other = at + 1; other < IdLength; ++other) {
                for (unsigned char first : edges) {
                    for (unsigned char second : edges) {
                        std::string text = base;
                        text[at] = static_cast<char>(first);
                        text[other] = static_cast<char>(second);
                        texts.push_back(text);
                    }
                }
            }
        }
    }
    for (const std::string& text : texts) {
        for (bool strict : {false, true}) {
            IdNormalisation id;
            StartIdentifier(id);
            FeedIdentifier(id, text);
            FinishIdentifier(id);
            std::string expected = VerdictText(CheckNormalised(id, strict));
            std::string actual = VerdictText(CheckIdentifier(text, strict));
            ASSERT_EQ(actual, expected)
                << "\"" << Printable(text) << "\"" << (strict ? " strict" : "");
        }
    }
}

TEST(CheckIdentifier, CountsTheWholeLengthOfLongIdentifiers) {
    std::string padded = std::string(100000, ' ') + "12345678" + std::string(100000, '-') + "Z";
    EXPECT_EQ(CheckIdentifier(padded, false).reason, Valid);
    EXPECT_EQ(CheckIdentifier(std::string(100000, '1'), false).reason, IdReason::WrongLength);
    std::string letterInside = std::string(50000, '1') + "A" + std::string(50000, '1');
    EXPECT_EQ(CheckIdentifier(letterInside, false).reason, IdReason::BadCharacters);
    // Past the kept start, the rest still counts.
    EXPECT_EQ(CheckIdentifier("12345678Z" + std::string(100000, '0'), false).reason,
              IdReason::BadCharacters);
    std::string pastKept(IdKeptChars + 1, '1');
    pastKept += 'Z';
    EXPECT_EQ(CheckIdentifier(pastKept, false).reason, IdReason::WrongLength);
}

TEST(NormalisedText, IsTheFormTheCheckSees) {
    struct {
        std::string text;
        std::optional<std::string> normalised;
    } const cases[] = {
        {"es-1.234.567-l", "01234567L"},
        {"a b\tc", "AB\tC"},
        {"E", "E"},
        {"ES", ""},
        {"ESESE", "E"},
        {"ESXES", "XES"},
        {"1234567_", "01234567_"},
        {"1234567", "1234567"},
        {"123456789ABCDEFG", "123456789ABCDEFG"},
        {"123456789ABCDEFGH", std::nullopt},
    };
    for (const auto& c : cases) {
        IdNormalisation id;
        StartIdentifier(id);
        FeedIdentifier(id, c.text);
        FinishIdentifier(id);
        std::optional<std::string_view> text = NormalisedText(id);
        EXPECT_EQ(text.has_value(), c.normalised.has_value()) << c.text;
        if (text && c.normalised) {
            EXPECT_EQ(*text, *c.normalised) << c.text;
        }
    }
}

TEST(KindFromName, KnowsTheFourKindsOnly) {
    for (IdKind kind : {IdKind::Dni, IdKind::Nie, IdKind::Klm, IdKind::Entity}) {
        EXPECT_EQ(KindFromName(KindName(kind)), kind);
    }
    EXPECT_EQ(KindFromName("DNI"), std::nullopt);
    EXPECT_EQ(KindFromName(""), std::nullopt);
    EXPECT_EQ(KindFromName("nif"), std::nullopt);
}

// With a bound of three quarters of the 64-bit range, reducing draws modulo the bound without
// rejection would make the first third twice as likely as each of the others.
TEST(UniformBelow, HasNoModuloBias) {
    constexpr std::uint64_t quarter = std::uint64_t(1) << 62;
    std::mt19937_64 engine(12345);
    int thirds[3] = {};
    for (int i = 0; i < 30000; ++i) {
        std::uint64_t value = UniformBelow(engine, 3 * quarter);
        ASSERT_LT(value, 3 * quarter);
        ++thirds[value / quarter];
    }
    for (int count : thirds) {
        EXPECT_NEAR(count, 10000, 500);
    }
    EXPECT_EQ(UniformBelow(engine, 1), 0u);
}

// The first outputs of std::mt19937_64 seeded with 5489 are 14514284786278117030,
// 4620546740167642908 and 13109570281517897720; none falls among the rejected draws, so the
// DNI numbers are their remainders by 10^8, each with its letter.
TEST(GenerateIdentifier, IsTheSameForTheSameSeedEverywhere) {
    std::mt19937_64 engine(5489);
    const char* expected[] = {"78117030Z", "67642908T", "17897720V"};
    for (const char* id : expected) {
        char out[IdLength];
        GenerateIdentifier(engine, IdKind::Dni, out);
        EXPECT_EQ(std::string(out, IdLength), id);
        EXPECT_EQ(CheckIdentifier(id, true).reason, Valid) << id;
    }
}

std::string Generated(std::mt19937_64& engine, IdKind kind) {
    char out[IdLength];
    GenerateIdentifier(engine, kind, out);
    return std::string(out, IdLength);
}

TEST(GenerateIdentifier, RepeatsWithTheSeedAndDiffersWithout) {
    for (IdKind kind : {IdKind::Dni, IdKind::Nie, IdKind::Klm, IdKind::Entity}) {
        std::mt19937_64 first(99), second(99), other(100);
        int same = 0;
        for (int i = 0; i < 1000; ++i) {
            std::string id = Generated(first, kind);
            EXPECT_EQ(id, Generated(second, kind)) << KindName(kind);
            same += id == Generated(other, kind);
        }
        EXPECT_LT(same, 10) << KindName(kind);
    }
}

// Every generated identifier passes the strict check as its own kind and normal form.
TEST(GenerateIdentifier, GivesValidIdentifiersOfTheKind) {
    for (IdKind kind : {IdKind::Dni, IdKind::Nie, IdKind::Klm, IdKind::Entity}) {
        std::mt19937_64 engine(static_cast<std::uint64_t>(kind) + 7);
        for (int i = 0; i < 20000; ++i) {
            std::string id = Generated(engine, kind);
            IdVerdict verdict = CheckIdentifier(id, true);
            ASSERT_EQ(verdict.reason, Valid) << id << ": " << ReasonName(verdict.reason);
            ASSERT_EQ(verdict.kind, kind) << id;
            ASSERT_EQ(std::string(verdict.normalised, IdLength), id);
        }
    }
}

// Uniform over the whole range: every first character and every leading digit about equally
// often, small numbers included, and both control forms where a company class allows them.
TEST(GenerateIdentifier, CoversTheWholeRangeEvenly) {
    struct {
        IdKind kind;
        std::size_t firstCharacters;  // distinct first characters expected
    } const kinds[] = {
        {IdKind::Dni, 10},
        {IdKind::Nie, 3},
        {IdKind::Klm, 3},
        {IdKind::Entity, 17},
    };
    constexpr int draws = 100000;
    for (const auto& k : kinds) {
        std::mt19937_64 engine(2024);
        std::map<char, int> firsts;
        int leadingDigits[10] = {};
        std::unordered_set<std::string> distinct;
        distinct.reserve(draws);
        std::map<char, std::set<bool>> controlForms;
        for (int i = 0; i < draws; ++i) {
            std::string id = Generated(engine, k.kind);
            ++firsts[id[0]];
            ++leadingDigits[id[1] - '0'];
            distinct.insert(id);
            controlForms[id[0]].insert(id[8] >= '0' && id[8] <= '9');
        }
        ASSERT_EQ(firsts.size(), k.firstCharacters) << KindName(k.kind);
        double perFirst = double(draws) / double(k.firstCharacters);
        for (const auto& [first, count] : firsts) {
            EXPECT_NEAR(count, perFirst, perFirst * 0.05) << KindName(k.kind) << " " << first;
        }
        for (int count : leadingDigits) {
            EXPECT_NEAR(count, draws / 10, draws / 10 * 0.05) << KindName(k.kind);
        }
        // Drawn from at least ten million numbers, repeats are rare.
        EXPECT_GT(distinct.size(), std::size_t(draws * 0.98)) << KindName(k.kind);
        if (k.kind == IdKind::Entity) {
            for (const auto& [first, forms] : controlForms) {
                bool open = std::string_view("CDFGJUV").find(first) != std::string_view::npos;
                EXPECT_EQ(forms.size(), open ? 2u : 1u) << first;
            }
        }
    }
}

}  // namespace
