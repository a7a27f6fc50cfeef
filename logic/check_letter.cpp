#include "check_letter.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#include "number_reader.hpp"

namespace tarvido {

namespace {

void SetText(OutcomeText& shown, std::string_view text) noexcept {
    std::memcpy(shown.bytes, text.data(), text.size());
    shown.length = static_cast<std::uint8_t>(text.size());
}

}  // namespace

char CheckLetter(std::int32_t n) noexcept {
    // The truncating remainder lies in -22..22; its magnitude keeps negative numbers in the
    // table and gives -n the letter of n. The remainder itself never overflows, even for INT_MIN.
    return DniLetter(static_cast<std::uint32_t>(std::abs(n % 23)));
}

EntryOutcome EvaluateEntry(std::string_view text) noexcept {
    // One outcome for every path, so that it is built in place in the caller's record.
    EntryOutcome outcome;
    if (text.size() < 7 || text.size() > 8) {
        SetText(outcome.outputText, LengthMessage);
        return outcome;
    }
    NumberReading number = TryTextToInteger(text);
    if (!number.valid) {
        SetText(outcome.outputText, NumberMessage);
        outcome.clearInput = true;
        return outcome;
    }
    // The echo is the text as typed, blanks, sign and prefix included. Copies of a fixed size
    // are made inline, without a library call.
    char* shown = outcome.outputText.bytes;
    if (text.size() == 8) {
        std::memcpy(shown, text.data(), 8);
    } else {
        std::memcpy(shown, text.data(), 7);
    }
    shown[text.size()] = ' ';
    shown[text.size() + 1] = CheckLetter(number.value);
    outcome.outputText.length = static_cast<std::uint8_t>(text.size() + 2);
    return outcome;
}

std::size_t WriteEntryOutcome(std::string_view text, char* out) noexcept {
    EntryOutcome* outcome = new (out) EntryOutcome(EvaluateEntry(text));
    return outcome->outputText.size();
}

}  // namespace tarvido
