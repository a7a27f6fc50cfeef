// The number rule in its throwing form, for the tests, the fuzzers and the benchmarks. The window
// never links it: it reads numbers with TryTextToInteger (number_reader.hpp).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "number_reader.hpp"

namespace tarvido {

// The one failure of TextToInteger: the text is not one well-formed number in range.
struct ConversionError : std::exception {
    explicit ConversionError(std::string_view offendingText);
    const char* what() const noexcept override;

    std::string text;  // the text that failed to convert
};

// The rule of TryTextToInteger, failing with ConversionError.
std::int32_t TextToInteger(std::string_view text);

}  // namespace tarvido
