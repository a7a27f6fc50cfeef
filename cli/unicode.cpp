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

void Utf8WithoutControls(std::string_view text, std::string& shown) {
    shown.clear();
    while (!text.empty()) {
        char32_t character = static_cast<unsigned char>(text[0]);
        std::size_t length = character < 0x80 ? 1 : Utf8SequenceLength(text, character);
        bool control = character < 0x20 || (character >= 0x7F && character < 0xA0);
        if (length == 0 || control) {
            shown += '?';
            text.remove_prefix(length == 0 ? 1 : length);
        } else {
            shown.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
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
