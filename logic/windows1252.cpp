/*
 * Converts single characters between Windows-1252, Unicode and UTF-8. Both directions rest on one
 * table for the bytes 0x80-0x9F; the other bytes equal their code points. The UTF-8 functions
 * combine these lookups with the sequence helpers, and a character without a byte becomes a
 * question mark instead of an error.
 */
#include "windows1252.hpp"

#include "text.hpp"

namespace tarvido {

namespace {

// Unicode of the bytes 0x80-0x9F. The five that Windows-1252 leaves undefined map to the
// control character of the same value, as Windows itself maps them.
constexpr char32_t HighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t Windows1252ToUnicode(unsigned char byte) noexcept {
    return byte >= 0x80 && byte < 0xA0 ? HighControlRange[byte - 0x80] : byte;
}

char UnicodeToWindows1252(char32_t character) noexcept {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<char>(character);
    }
    // Searches the table backwards: U+20AC is at index 0 and gives 0x80, while U+0085 is not in it
    // and falls through to the question mark.
    for (int i = 0; i < 32; ++i) {
        if (HighControlRange[i] == character) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

std::size_t ReadUtf8AsWindows1252(std::string_view text, char& byte) noexcept {
    unsigned char c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) {
        byte = static_cast<char>(c);
        return 1;
    }
    char32_t character;
    std::size_t length = Utf8SequenceLength(text, character);
    if (length == 0) {
        byte = '?';
        return 1;
    }
    byte = UnicodeToWindows1252(character);
    return length;
}

std::size_t PutWindows1252AsUtf8(unsigned char byte, char* out) noexcept {
    return PutUtf8(Windows1252ToUnicode(byte), out);
}

}  // namespace tarvido
