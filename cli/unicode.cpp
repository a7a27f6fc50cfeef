/*
 * Checks and converts Unicode text without any state of its own. UTF-16 is joined into characters,
 * which are then written as UTF-8, while text for display is decoded one sequence at a time and
 * copied or masked. A surrogate that waits between two calls lives in the caller's variable.
 */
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
    // U+20AC becomes E2 82 AC: its top 4 bits, then 6 and 6.
    if (character < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (character >> 12));
        out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (character & 0x3F));
        return 3;
    }
    // Nothing checks the range here; the largest surrogate pair gives U+10FFFF, which still fits.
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

// The length of the UTF-8 sequence at the start of `text`, with its character, or 0 when the
// sequence is one that UTF-8 does not allow: overlong, a surrogate, above U+10FFFF or cut short.
std::size_t Utf8SequenceAt(std::string_view text, char32_t& character) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads a byte before any length check, so `text` must not be empty.
    unsigned char lead = byte(0);
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong ones, and
    // 0xF5 and up would pass U+10FFFF.
    std::size_t length = lead < 0x80   ? 1
                         : lead < 0xC2 ? 0
                         : lead < 0xE0 ? 2
                         : lead < 0xF0 ? 3
                         : lead < 0xF5 ? 4
                                       : 0;
    if (length == 0 || length > text.size()) {
        return 0;
    }
    // The shift leaves the lead's own bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 A9 gives
    // 3, then 0xE9.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length. E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < Smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    character = value;
    return length;
}

}  // namespace

void Utf8WithoutControls(std::string_view text, std::string& shown) {
    shown.clear();
    while (!text.empty()) {
        char32_t character = 0;
        std::size_t length = Utf8SequenceAt(text, character);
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

bool IsAscii(std::string_view text) {
    // Unsigned, since a signed char would make bytes from 0x80 up negative and pass the test.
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
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                size += PutUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out + size);
                continue;
            }
            // The waiting surrogate had no partner. The current unit is still handled below, and
            // may itself start a pair.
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
