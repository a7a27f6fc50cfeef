#include "check_letter.hpp"

#include <cstdlib>

char CheckLetter(std::int32_t n) noexcept {
    // The truncating remainder lies in -22..22; its magnitude keeps negative numbers in the
    // table and gives -n the letter of n. The remainder itself never overflows, even for INT_MIN.
    return LetterTable[std::abs(n % 23)];
}

EntryOutcome EvaluateEntry(std::string_view text) {
    if (text.size() < 7 || text.size() > 8) {
        return {std::string(LengthMessage), false};
    }
    try {
        std::optional<std::int32_t> number = TryTextToInteger(text);
        if (!number) {
            return {std::string(NumberMessage), true};
        }
        // The echo is the text as typed, blanks, sign and prefix included.
        std::string shown;
        shown.reserve(text.size() + 2);
        shown.append(text);
        shown += ' ';
        shown += CheckLetter(*number);
        return {std::move(shown), false};
    } catch (...) {
        // Running out of memory while composing counts as a failed entry, like a bad number.
        return {std::string(NumberMessage), true};
    }
}
