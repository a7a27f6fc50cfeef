/*
 * Throws when TryTextToInteger reports an invalid reading; the error keeps a copy of the text,
 * which outlives the caller's view.
 */
#include "text_to_integer.hpp"

namespace tarvido {

ConversionError::ConversionError(std::string_view offendingText) : text(offendingText) {}

const char* ConversionError::what() const noexcept {
    return "text is not a 32-bit number";
}

std::int32_t TextToInteger(std::string_view text) {
    NumberReading number = TryTextToInteger(text);
    if (!number.valid) {
        throw ConversionError(text);
    }
    return number.value;
}

}  // namespace tarvido
