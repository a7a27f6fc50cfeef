// libFuzzer target: for any bytes, the outcome has one of its three shapes, the throwing and
// the non-throwing readers agree, the digit-word readers agree with the digit loop, and any
// 32-bit value written out reads back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "check_letter.hpp"
#include "decimal_digits.hpp"
#include "text_to_integer.hpp"

using namespace tarvido;

namespace {

// Ends the process through abort, which libFuzzer reports as a crash and saves the input for. It
// must not throw, since CheckReaders calls it inside a try block.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The reader's value, or none.
std::optional<std::int32_t> Read(std::string_view text) {
    // Validity travels in the optional, so comparing the result with a plain value is false when
    // nothing could be read, and no separate check is needed.
    NumberReading number = TryTextToInteger(text);
    return number.valid ? std::optional<std::int32_t>(number.value) : std::nullopt;
}

void CheckOutcome(std::string_view entry) {
    EntryOutcome outcome = EvaluateEntry(entry);
    std::string_view shown = outcome.outputText;
    if (shown == LengthMessage) {
        // Of the three shapes, only the number message may ask for the input to be cleared; the
        // other two branches require the opposite.
        Require(!outcome.clearInput, "the length message keeps the input");
        Require(entry.size() < 7 || entry.size() > 8, "length message for 7 or 8 bytes");
        return;
    }
    Require(entry.size() == 7 || entry.size() == 8, "a 7- or 8-byte entry has no length message");
    if (shown == NumberMessage) {
        Require(outcome.clearInput, "the number message empties the input");
        Require(!Read(entry), "number message for a number");
        return;
    }
    Require(!outcome.clearInput, "a letter keeps the input");
    // The size is checked first because the lines below index by it: an 8-byte entry must give 10
    // characters, with the blank at index 8 and the letter at index 9.
    Require(shown.size() == entry.size() + 2, "entry, blank and letter");
    Require(shown.compare(0, entry.size(), entry) == 0, "the echo is the entry");
    Require(shown[entry.size()] == ' ', "a blank before the letter");
    Require(LetterTable.find(shown.back()) != std::string_view::npos, "a letter of the table");
    Require(shown.back() == CheckLetter(*Read(entry)), "the letter of the number");
}

void CheckReaders(std::string_view text) {
    std::optional<std::int32_t> value = Read(text);
    // Exactly one path is right for each text: a returned value must match the optional, and a
    // ConversionError must meet an empty one. Any other exception escapes and ends the run.
    try {
        std::int32_t thrown = TextToInteger(text);
        Require(value && *value == thrown, "both readers give the same value");
    } catch (const ConversionError& error) {
        Require(!value, "ConversionError for a number");
        Require(error.text == text, "ConversionError carries the text");
    }
}

void CheckRoundTrip(std::int32_t value, unsigned blanks) {
    // Gives 0 to 3 leading blanks, so a byte of 7 gives 3; the readers must skip them before
    // either notation.
    std::string padding(blanks % 4, ' ');
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    Require(Read(padding + text) == value, "decimal reads back");
    const char* hexForms[] = {"$%X", "x%x", "X%X", "0x%x", "0X%08X"};
    for (const char* form : hexForms) {
        // Negative values are written as their 32-bit pattern: -1 becomes FFFFFFFF and must read
        // back as -1. The last form pads to eight digits, so 255 is 0X000000FF.
        std::snprintf(text, sizeof text, form, static_cast<unsigned>(value));
        Require(Read(padding + text) == value, "hexadecimal reads back");
    }
}

// The word readers give what the digit loop gives, for any seven or eight bytes.
void CheckDigitWords(const char* bytes, std::size_t size) {
    // ReadEightDigits takes only a pointer, so its eight bytes must be known to exist here.
    if (size >= 8) {
        DigitRun loop = ReadDigitsOneByOne(std::string_view(bytes, 8));
        DigitRun word = ReadEightDigits(bytes);
        // Values are compared only when both runs are valid; what a rejected run leaves in its
        // value does not matter.
        Require(loop.valid == word.valid && (!loop.valid || loop.value == word.value),
                "eight digits at once read as one by one");
    }
    if (size >= 7) {
        DigitRun loop = ReadDigitsOneByOne(std::string_view(bytes, 7));
        DigitRun word = ReadSevenDigits(bytes);
        Require(loop.valid == word.valid && (!loop.valid || loop.value == word.value),
                "seven digits at once read as one by one");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckOutcome(text);
    CheckReaders(text);
    CheckDigitWords(text.data(), size);
    // Four bytes make the value and the fifth picks the blanks. The copy avoids an unaligned read.
    if (size >= 5) {
        std::uint32_t bits;
        std::memcpy(&bits, data, 4);
        CheckRoundTrip(static_cast<std::int32_t>(bits), data[4]);
    }
    return 0;
}
