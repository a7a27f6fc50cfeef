#include "unicode.hpp"

using namespace tarvido;

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, char16_t& pendingHigh,
                        char* out) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t unit = units[i];
        if (pendingHigh != 0) {
            char32_t high = pendingHigh;
            pendingHigh = 0;
            if (IsLowSurrogate(unit)) {
                size += PutUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out + size);
                continue;
            }
            size += PutUtf8(ReplacementCharacter, out + size);
        }
        if (IsHighSurrogate(unit)) {
            pendingHigh = static_cast<char16_t>(unit);
        } else {
            size += PutUtf8(IsLowSurrogate(unit) ? ReplacementCharacter : unit, out + size);
        }
    }
    return size;
}
