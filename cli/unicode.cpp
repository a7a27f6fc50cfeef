#include "unicode.hpp"

namespace {

// Writes the UTF-8 form of a character and returns its length.
std::size_t PutUtf8(char32_t character, char* out) {
    if (character < 0x80) {
        out[0] = static_cast<char>(character);
        return 1;
    }
    if (character < 0x800) {
        out[0] = static_cast<char>(0xC0 | (character >> 6));
        out[1] = static_cast<char>(0x80 | (character & 0x3F));
        return 2;
    }
    if (character < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (character >> 12));
        out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (character & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (character >> 18));
    out[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (character & 0x3F));
    return 4;
}

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool IsAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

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
