// The promises of tarvido.h that a comparison with tarvido-cli cannot show: bad arguments,
// the snprintf-like text, NULs, the character-set flag, the array layout, the names and the
// generator's life. The answers themselves are compared with tarvido-cli in same_as_cli.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tarvido.h"
#include "version.hpp"

namespace {

// Calls the C functions of the library directly and judges both what they return and what they
// leave in the caller's memory. Output memory is filled with one known byte before a call and
// looked at afterwards, so a write where none is due shows up. Several tests also hold one
// function against another: messages against entry texts, array verdicts against single checks,
// generated identifiers against the strict check. The tests share constants and small helpers but
// no changing state, so they can run in any order.
constexpr unsigned UnknownFlags[] = {4u, 8u, 0x80000000u, TARVIDO_STRICT | 4u};
constexpr char Untouched = 0x5A;

// The string is built from the returned length and not from the first NUL, so a wrong length makes
// the comparison fail. The length must not be negative and must lie within the buffer: a
// truncating call returns the full length, which may be more than was written.
std::string Text(const char* bytes, int length) {
    return std::string(bytes, static_cast<std::size_t>(length));
}

// Memory is compared byte by byte through char, so that one helper serves text buffers, single
// verdicts and arrays of them.
bool IsUntouched(const void* memory, std::size_t size) {
    const char* bytes = static_cast<const char*>(memory);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != Untouched) {
            return false;
        }
    }
    return true;
}

// The fill goes over the whole struct without naming its fields, so the helper needs no change if
// the struct gains one.
tarvido_verdict UntouchedVerdict() {
    tarvido_verdict verdict;
    std::memset(&verdict, Untouched, sizeof verdict);
    return verdict;
}

TEST(Version, IsTheProjectsVersion) {
    EXPECT_EQ(tarvido_version_number(), 30000u);
    // The function answers from the linked library and the macro from the header compiled in here;
    // a mismatch means that the two do not belong together.
    EXPECT_EQ(tarvido_version_number(), unsigned{TARVIDO_VERSION_NUMBER});
    EXPECT_STREQ(tarvido_version_string(), TARVIDO_VERSION_STRING);
    // The header's version follows the one the programs show.
    EXPECT_EQ(std::string(TARVIDO_VERSION_STRING).substr(0, std::strlen(TARVIDO_VERSION)),
              TARVIDO_VERSION);
}

// The letter follows from the number's remainder by 23. For example, 12345678 is 23 * 536768 + 14,
// and remainder 14 stands for Z. The numbers 0 and 22 try both ends of the letter table.
TEST(DniLetter, TakesTheWholeSixtyFourBitNumber) {
    EXPECT_EQ(tarvido_dni_letter(12345678), 'Z');
    EXPECT_EQ(tarvido_dni_letter(0), 'T');
    EXPECT_EQ(tarvido_dni_letter(22), 'E');
    // Cut to 32 bits, these would give other letters (2^32 mod 23 is 12).
    EXPECT_EQ(tarvido_dni_letter(4294967296u), 'N');
    EXPECT_EQ(tarvido_dni_letter(4294967297u), 'J');
    // 2^64 leaves 12 * 12 = 144, which is 6 mod 23, so UINT64_MAX leaves 5, the letter M. Its low
    // 32 bits alone would leave 11, the letter B.
    EXPECT_EQ(tarvido_dni_letter(UINT64_MAX), 'M');
}

TEST(BadArguments, AreRefusedAndNothingIsWritten) {
    char letter = Untouched;
    char out[TARVIDO_ENTRY_TEXT_MAX];
    std::memset(out, Untouched, sizeof out);
    tarvido_verdict verdict = UntouchedVerdict();

    EXPECT_EQ(tarvido_evaluate_entry(nullptr, 8, 0, &letter), TARVIDO_INVALID_ARGUMENT);
    EXPECT_EQ(tarvido_entry_text(nullptr, 8, 0, out, sizeof out), TARVIDO_INVALID_ARGUMENT);
    // A NULL buffer is refused because the capacity is 1. With capacity 0 the same pointer is a
    // valid way to ask for the length, as the snprintf test does.
    EXPECT_EQ(tarvido_entry_text("12345678", 8, 0, nullptr, 1), TARVIDO_INVALID_ARGUMENT);
    EXPECT_EQ(tarvido_check_id(nullptr, 9, 0, &verdict), TARVIDO_INVALID_ARGUMENT);
    // The list has lone unknown bits and one joined to TARVIDO_STRICT, so a known bit in the flags
    // must not make an unknown one pass.
    for (unsigned flags : UnknownFlags) {
        EXPECT_EQ(tarvido_evaluate_entry("12345678", 8, flags, &letter), TARVIDO_INVALID_ARGUMENT);
        EXPECT_EQ(tarvido_entry_text("12345678", 8, flags, out, sizeof out),
                  TARVIDO_INVALID_ARGUMENT);
        // This function returns a pointer and has no status to give, so it refuses by returning
        // NULL.
        EXPECT_EQ(tarvido_entry_message(TARVIDO_ENTRY_WRONG_LENGTH, flags), nullptr);
        EXPECT_EQ(tarvido_check_id("12345678Z", 9, flags, &verdict), TARVIDO_INVALID_ARGUMENT);
    }
    EXPECT_EQ(letter, Untouched);
    // The buffer is filled once, before the first call, and read after the loop, so one look
    // covers the refused calls above.
    EXPECT_TRUE(IsUntouched(out, sizeof out));
    EXPECT_TRUE(IsUntouched(&verdict, sizeof verdict));
}

TEST(BadArguments, AreRefusedByTheArrayCheckBeforeAnyVerdict) {
    const char data[] = "12345678ZX2482300W";
    const int64_t good[] = {0, 9, 18};
    // The first text, from 0 to 9, is a good identifier and the fault comes after it. A check that
    // validated offsets while it wrote verdicts would already have filled the first one, so all
    // offsets must be looked at beforehand.
    const int64_t decreasing[] = {0, 9, 8};
    const int64_t negative[] = {-1, 9, 18};
    // Each case spoils one argument of an otherwise good call, so a refusal can have no other
    // cause. The verdicts member says whether the array is passed or NULL takes its place.
    struct {
        const char* what;
        const char* data;
        const int64_t* offsets;
        unsigned flags;
        bool verdicts;
    } const cases[] = {
        {"no offsets", data, nullptr, 0, true},
        {"no verdicts", data, good, 0, false},
        {"no data for texts", nullptr, good, 0, true},
        {"offsets that go back", data, decreasing, 0, true},
        {"a negative offset", data, negative, 0, true},
        {"an unknown flag", data, good, 4u, true},
    };
    for (const auto& c : cases) {
        tarvido_verdict verdicts[2] = {UntouchedVerdict(), UntouchedVerdict()};
        EXPECT_EQ(tarvido_check_ids(c.data, c.offsets, 2, c.flags, c.verdicts ? verdicts : nullptr),
                  TARVIDO_INVALID_ARGUMENT)
            << c.what;
        EXPECT_TRUE(IsUntouched(verdicts, sizeof verdicts)) << c.what;
    }
    // No texts: nothing to read, nothing to write.
    EXPECT_EQ(tarvido_check_ids(nullptr, nullptr, 0, 0, nullptr), 0);
}

TEST(BadArguments, AreRefusedByTheGenerator) {
    tarvido_generator* generator = tarvido_generator_new(1);
    ASSERT_NE(generator, nullptr);
    char out[10];
    std::memset(out, Untouched, sizeof out);
    // The values lie just outside the range of kinds, on both sides, and below zero. The first is
    // made an int so that the three share one type, which deducing the list's type requires.
    for (int kind : {int{TARVIDO_KIND_NONE}, TARVIDO_KIND_ENTITY + 1, -1}) {
        EXPECT_EQ(tarvido_generate_id(generator, kind, out), TARVIDO_INVALID_ARGUMENT) << kind;
    }
    EXPECT_EQ(tarvido_generate_id(nullptr, TARVIDO_KIND_DNI, out), TARVIDO_INVALID_ARGUMENT);
    EXPECT_EQ(tarvido_generate_id(generator, TARVIDO_KIND_DNI, nullptr), TARVIDO_INVALID_ARGUMENT);
    EXPECT_TRUE(IsUntouched(out, sizeof out));
    tarvido_generator_free(generator);
    // Freeing NULL must do nothing, as with free, so a caller can clean up without a test.
    tarvido_generator_free(nullptr);
}

// NULL with size 0 is the empty text, which every function takes.
TEST(EmptyText, MayComeAsNull) {
    char letter = Untouched;
    EXPECT_EQ(tarvido_evaluate_entry(nullptr, 0, 0, &letter), TARVIDO_ENTRY_WRONG_LENGTH);
    EXPECT_EQ(letter, Untouched);
    char out[TARVIDO_ENTRY_TEXT_MAX];
    // In Windows-1252 the length message takes 26 bytes, one for each character. In UTF-8 it would
    // take 27, since the accented letter needs two.
    EXPECT_EQ(tarvido_entry_text(nullptr, 0, TARVIDO_CP1252, out, sizeof out), 26);
    tarvido_verdict verdict = UntouchedVerdict();
    EXPECT_EQ(tarvido_check_id(nullptr, 0, 0, &verdict), TARVIDO_EMPTY);
    EXPECT_EQ(verdict.kind, TARVIDO_KIND_NONE);
    EXPECT_STREQ(verdict.normal, "");
    // The offsets are not 0, yet both texts run from 4 to 4 and hold no bytes, so there is nothing
    // to read through the NULL data pointer. The result 0 is the count of valid texts, not a
    // refusal.
    const int64_t offsets[] = {4, 4, 4};
    tarvido_verdict verdicts[2];
    EXPECT_EQ(tarvido_check_ids(nullptr, offsets, 2, 0, verdicts), 0);
    EXPECT_EQ(verdicts[1].reason, TARVIDO_EMPTY);
}

TEST(EntryText, IsWrittenAsSnprintfWrites) {
    const std::string entry = "12345678";
    const std::string shown = "12345678 Z";
    // NULL with capacity 0 asks for the length alone: eight digits, a space and the letter make
    // 10, the NUL not counted.
    EXPECT_EQ(tarvido_entry_text(entry.data(), entry.size(), 0, nullptr, 0), 10);
    // The capacities run from 0 to 12, which takes in the cut texts, the exact fit at 11 (ten
    // characters and the NUL) and one byte to spare. The result stays 10 throughout, so a caller
    // can tell that the text was cut.
    for (std::size_t capacity = 0; capacity <= shown.size() + 2; ++capacity) {
        char out[TARVIDO_ENTRY_TEXT_MAX];
        std::memset(out, Untouched, sizeof out);
        EXPECT_EQ(tarvido_entry_text(entry.data(), entry.size(), 0, out, capacity), 10) << capacity;
        if (capacity == 0) {
            EXPECT_TRUE(IsUntouched(out, sizeof out));
            continue;
        }
        // One byte goes to the NUL. Capacity 4 keeps \"123\", while capacity 12 keeps all ten
        // characters.
        std::size_t kept = std::min(capacity - 1, shown.size());
        EXPECT_EQ(std::string(out), shown.substr(0, kept)) << capacity;
        // What lies after the NUL must stay as it was, even inside the given capacity: the
        // function may not pad the buffer with zeros.
        EXPECT_TRUE(IsUntouched(out + kept + 1, sizeof out - kept - 1)) << capacity;
    }
}

// The longest text, the length message in UTF-8, with its NUL fits TARVIDO_ENTRY_TEXT_MAX.
TEST(EntryText, IsTheMessageInTheAskedCharacterSet) {
    char out[TARVIDO_ENTRY_TEXT_MAX];
    int length = tarvido_entry_text("123", 3, 0, out, sizeof out);
    EXPECT_EQ(Text(out, length), "ocho (o siete) d\xC3\xADgitos! :P");
    // The length leaves out the NUL, so it must be strictly below the buffer's size for the text
    // to be whole.
    EXPECT_LT(length, TARVIDO_ENTRY_TEXT_MAX);
    // The buffer still holds the text of the call above, so this compares the fixed message with
    // what was written for a real entry.
    EXPECT_STREQ(tarvido_entry_message(TARVIDO_ENTRY_WRONG_LENGTH, 0), out);
    length = tarvido_entry_text("123", 3, TARVIDO_CP1252, out, sizeof out);
    EXPECT_EQ(Text(out, length), "ocho (o siete) d\xEDgitos! :P");
    EXPECT_STREQ(tarvido_entry_message(TARVIDO_ENTRY_WRONG_LENGTH, TARVIDO_CP1252), out);
    length = tarvido_entry_text("1234567a", 8, 0, out, sizeof out);
    EXPECT_EQ(Text(out, length), "s\xC3\xB3lo n\xC3\xBAmeros :(");
    EXPECT_STREQ(tarvido_entry_message(TARVIDO_ENTRY_NOT_A_NUMBER, 0), out);
    EXPECT_STREQ(tarvido_entry_message(TARVIDO_ENTRY_NOT_A_NUMBER, TARVIDO_CP1252),
                 "s\xF3lo n\xFAmeros :(");
    // An entry that gets a letter has no fixed message, since its text depends on the number. The
    // values 3 and -1 are no status at all and give NULL too.
    EXPECT_EQ(tarvido_entry_message(TARVIDO_ENTRY_LETTER, 0), nullptr);
    EXPECT_EQ(tarvido_entry_message(3, 0), nullptr);
    EXPECT_EQ(tarvido_entry_message(-1, 0), nullptr);
}

TEST(EvaluateEntry, GivesTheLetterOnlyWithTheLetterStatus) {
    char letter = Untouched;
    EXPECT_EQ(tarvido_evaluate_entry("1234567", 7, 0, &letter), TARVIDO_ENTRY_LETTER);
    EXPECT_EQ(letter, 'L');
    // A NULL letter is accepted when only the status matters. Seven characters that start with $
    // and go on in hexadecimal digits pass as a number here, even with TARVIDO_STRICT.
    EXPECT_EQ(tarvido_evaluate_entry("$BC614E", 7, TARVIDO_STRICT, nullptr), TARVIDO_ENTRY_LETTER);
    // The first call left an L here, so the fill is put back before the calls that must not write
    // a letter.
    letter = Untouched;
    EXPECT_EQ(tarvido_evaluate_entry("1234567a", 8, 0, &letter), TARVIDO_ENTRY_NOT_A_NUMBER);
    EXPECT_EQ(tarvido_evaluate_entry("123456789", 9, 0, &letter), TARVIDO_ENTRY_WRONG_LENGTH);
    EXPECT_EQ(letter, Untouched);
}

// An entry ends at its first NUL; in an identifier a NUL is one more character.
TEST(Nul, EndsAnEntryButNotAnIdentifier) {
    const char entry[] =
        "1234567\0"
        "89";
    // The size passed is 10: seven digits, the NUL and two more digits. Cut at the NUL, seven
    // digits remain and give a letter; read whole, the entry would be too long.
    EXPECT_EQ(tarvido_evaluate_entry(entry, sizeof entry - 1, 0, nullptr), TARVIDO_ENTRY_LETTER);
    char out[TARVIDO_ENTRY_TEXT_MAX];
    int length = tarvido_entry_text(entry, sizeof entry - 1, TARVIDO_CP1252, out, sizeof out);
    EXPECT_EQ(Text(out, length), "1234567 L");
    const char id[] = "12345678Z\0";
    // The array has 11 bytes, counting the written NUL and the one that the compiler adds. Taking
    // off 2 passes the nine characters of the identifier, and taking off 1 passes the written NUL
    // as a tenth.
    EXPECT_EQ(tarvido_check_id(id, sizeof id - 2, 0, nullptr), TARVIDO_VALID);
    EXPECT_EQ(tarvido_check_id(id, sizeof id - 1, 0, nullptr), TARVIDO_BAD_CHARACTERS);
    EXPECT_EQ(tarvido_check_id(id, sizeof id - 1, TARVIDO_CP1252, nullptr), TARVIDO_BAD_CHARACTERS);
}

// The same bytes are other characters in UTF-8 and in Windows-1252.
TEST(Cp1252Flag, ReadsTheBytesAsWindows1252) {
    // "é" is one character in UTF-8 and two in Windows-1252.
    EXPECT_EQ(tarvido_evaluate_entry("12345\xC3\xA9", 7, 0, nullptr), TARVIDO_ENTRY_WRONG_LENGTH);
    EXPECT_EQ(tarvido_evaluate_entry("12345\xC3\xA9", 7, TARVIDO_CP1252, nullptr),
              TARVIDO_ENTRY_NOT_A_NUMBER);
    // A no-break space is dropped from an identifier: C2 A0 in UTF-8, A0 in Windows-1252.
    EXPECT_EQ(tarvido_check_id("12345678\xC2\xA0Z", 11, 0, nullptr), TARVIDO_VALID);
    EXPECT_EQ(tarvido_check_id("12345678\xC2\xA0Z", 11, TARVIDO_CP1252, nullptr),
              TARVIDO_BAD_CHARACTERS);
    EXPECT_EQ(tarvido_check_id("12345678\xA0Z", 10, TARVIDO_CP1252, nullptr), TARVIDO_VALID);
    // A0 alone is no valid UTF-8, as it can only continue a character, so without the flag it is
    // not taken for a space.
    EXPECT_EQ(tarvido_check_id("12345678\xA0Z", 10, 0, nullptr), TARVIDO_BAD_CHARACTERS);
}

TEST(CheckId, GivesNoKindAndNoNormalFormUnlessValid) {
    tarvido_verdict verdict = UntouchedVerdict();
    // The normal form drops the country prefix and the hyphens and turns the letters into
    // capitals.
    EXPECT_EQ(tarvido_check_id("es-x-2482300-w", 14, 0, &verdict), TARVIDO_VALID);
    EXPECT_EQ(verdict.kind, TARVIDO_KIND_NIE);
    EXPECT_STREQ(verdict.normal, "X2482300W");
    // The verdict is filled again so that the NULs found below must come from the next call and
    // not from the valid one before.
    verdict = UntouchedVerdict();
    // Its first character starts a DNI, but a wrong letter leaves it of no kind.
    EXPECT_EQ(tarvido_check_id("12345678A", 9, 0, &verdict), TARVIDO_WRONG_CHECK_CHARACTER);
    EXPECT_EQ(verdict.kind, TARVIDO_KIND_NONE);
    // The whole array must be NUL, not just its first character, so no part of a rejected text or
    // of older memory stays behind the empty string.
    EXPECT_TRUE(std::all_of(verdict.normal, verdict.normal + sizeof verdict.normal,
                            [](char c) { return c == '\0'; }));
    EXPECT_EQ(tarvido_check_id("B1234567D", 9, TARVIDO_STRICT, &verdict),
              TARVIDO_WRONG_CONTROL_TYPE);
    EXPECT_EQ(verdict.kind, TARVIDO_KIND_NONE);
    // The same text passes without TARVIDO_STRICT, so the refusal above comes from the flag and
    // not from a wrong control character.
    EXPECT_EQ(tarvido_check_id("B1234567D", 9, 0, nullptr), TARVIDO_VALID);
}

// An Arrow slice: the offsets need not start at 0, and a text may be empty.
TEST(CheckIds, ReadsTheArrowLayoutAndCountsTheValid) {
    const std::string data = "--12345678Zbadb1234567d\xC3\xA9X2482300W";
    // Seven offsets bound six texts, each ending where the next starts: 2 to 11 is the DNI after
    // the two hyphens, 14 to 14 is empty, and 25 to 34 is the NIE.
    const std::vector<int64_t> offsets = {2, 11, 14, 14, 23, 25, 34};
    std::vector<tarvido_verdict> verdicts(6, UntouchedVerdict());
    EXPECT_EQ(tarvido_check_ids(data.data(), offsets.data(), 6, TARVIDO_STRICT, verdicts.data()),
              2);
    const int reasons[] = {TARVIDO_VALID,        TARVIDO_BAD_CHARACTERS,
                           TARVIDO_EMPTY,        TARVIDO_WRONG_CONTROL_TYPE,
                           TARVIDO_WRONG_LENGTH, TARVIDO_VALID};
    for (std::size_t i = 0; i < 6; ++i) {
        std::size_t start = static_cast<std::size_t>(offsets[i]);
        std::size_t size = static_cast<std::size_t>(offsets[i + 1]) - start;
        tarvido_verdict alone;
        // Each text is checked again by itself from the same bytes. The array call must differ
        // from the single one in nothing but speed and layout, so reason, kind and normal form are
        // all compared.
        tarvido_check_id(data.data() + start, size, TARVIDO_STRICT, &alone);
        EXPECT_EQ(verdicts[i].reason, reasons[i]) << i;
        EXPECT_EQ(verdicts[i].reason, alone.reason) << i;
        EXPECT_EQ(verdicts[i].kind, alone.kind) << i;
        EXPECT_STREQ(verdicts[i].normal, alone.normal) << i;
    }
    EXPECT_STREQ(verdicts[0].normal, "12345678Z");
    EXPECT_STREQ(verdicts[5].normal, "X2482300W");
    // Only count verdicts are written.
    std::vector<tarvido_verdict> fewer(6, UntouchedVerdict());
    // With a count of 1 just the first two offsets matter, though the offsets and the verdicts go
    // on after them.
    EXPECT_EQ(tarvido_check_ids(data.data(), offsets.data(), 1, 0, fewer.data()), 1);
    EXPECT_TRUE(IsUntouched(fewer.data() + 1, 5 * sizeof(tarvido_verdict)));
}

// Each value's name, from -1 up to one past the last; NULL where there is none.
void ExpectNames(const char* (*nameOf)(int), const std::vector<const char*>& names) {
    // The name of a value stands at index value + 1, because the list starts with -1. A list of
    // seven thus tries -1 to 5; a new kind or reason needs its name put in before the closing
    // NULL.
    for (int value = -1; value + 1 < static_cast<int>(names.size()); ++value) {
        const char* name = nameOf(value);
        const char* expected = names[static_cast<std::size_t>(value + 1)];
        if (expected == nullptr) {
            EXPECT_EQ(name, nullptr) << value;
        } else {
            EXPECT_STREQ(name, expected) << value;
        }
    }
}

TEST(Names, AreTheCommandLinesAndNullForNoneValidOrUnknown) {
    ExpectNames(tarvido_kind_name, {nullptr, nullptr, "dni", "nie", "klm", "entity", nullptr});
    ExpectNames(tarvido_reason_name,
                {nullptr, nullptr, "empty", "bad-characters", "wrong-length", "bad-first-character",
                 "wrong-check-character", "wrong-control-type", nullptr});
}

// Generators of one seed run apart: each keeps its own place.
TEST(Generator, KeepsItsOwnPlaceAndGivesValidIdentifiersOfTheKind) {
    tarvido_generator* first = tarvido_generator_new(42);
    tarvido_generator* second = tarvido_generator_new(42);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::vector<std::string> drawn;
    for (int kind = TARVIDO_KIND_DNI; kind <= TARVIDO_KIND_ENTITY; ++kind) {
        char id[10];
        ASSERT_EQ(tarvido_generate_id(first, kind, id), 0);
        // An identifier is nine characters, so the NUL must stand in the last of the ten bytes.
        // This is asserted before the array is read as a string.
        ASSERT_EQ(id[9], '\0');
        drawn.push_back(id);
        tarvido_verdict verdict;
        EXPECT_EQ(tarvido_check_id(id, 9, TARVIDO_STRICT, &verdict), TARVIDO_VALID) << id;
        EXPECT_EQ(verdict.kind, kind) << id;
    }
    for (int kind = TARVIDO_KIND_DNI; kind <= TARVIDO_KIND_ENTITY; ++kind) {
        char id[10];
        ASSERT_EQ(tarvido_generate_id(second, kind, id), 0);
        // The kinds are asked for in the same order as before, since what a generator gives may
        // depend on the draws already made.
        EXPECT_EQ(id, drawn[static_cast<std::size_t>(kind - TARVIDO_KIND_DNI)]);
    }
    tarvido_generator_free(first);
    tarvido_generator_free(second);
}

}  // namespace
