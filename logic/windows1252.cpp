#include "windows1252.hpp"

#include <cstddef>

namespace {

// Unicode of the bytes 0x80-0x9F. The five that Windows-1252 leaves undefined map to the
// control character of the same value, as Windows itself maps them.
constexpr char32_t HighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The well-formed UTF-8 sequences, as Unicode lists them: the lead byte fixes the length and
// the range of the second byte; later bytes are 0x80-0xBF. Anything else, such as forms above
// U+10FFFF, surrogates or overlong forms, is invalid.
struct Utf8Lead {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

Utf8Lead LeadOf(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF)
        return {2, 0x80, 0xBF};
    if (c == 0xE0)
        return {3, 0xA0, 0xBF};
    if (c == 0xED)
        return {3, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF)
        return {3, 0x80, 0xBF};
    if (c == 0xF0)
        return {4, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3)
        return {4, 0x80, 0xBF};
    if (c == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Length of the well-formed sequence at the start of `text`, or 0.
std::size_t Utf8SequenceLength(std::string_view text, char32_t& character) {
    unsigned char lead = static_cast<unsigned char>(text[0]);
    Utf8Lead form = LeadOf(lead);
    if (form.length == 0 || text.size() < static_cast<std::size_t>(form.length)) {
        return 0;
    }
    unsigned char second = static_cast<unsigned char>(text[1]);
    if (second < form.secondLow || second > form.secondHigh) {
        return 0;
    }
    character = lead & (0x7F >> form.length);
    for (int i = 1; i < form.length; ++i) {
        unsigned char next = static_cast<unsigned char>(text[i]);
        if (next < 0x80 || next > 0xBF) {
            return 0;
        }
        character = (character << 6) | (next & 0x3F);
    }
    return static_cast<std::size_t>(form.length);
}

// True when all of `text` is the start of a well-formed sequence that goes on past its end.
bool IsCutUtf8(std::string_view text) {
    Utf8Lead form = LeadOf(static_cast<unsigned char>(text[0]));
    if (text.size() >= static_cast<std::size_t>(form.length)) {
        return false;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        unsigned char next = static_cast<unsigned char>(text[i]);
        if (next < (i == 1 ? form.secondLow : 0x80) || next > (i == 1 ? form.secondHigh : 0xBF)) {
            return false;
        }
    }
    return true;
}

}  // namespace

char32_t Windows1252ToUnicode(unsigned char byte) noexcept {
    return byte >= 0x80 && byte < 0xA0 ? HighControlRange[byte - 0x80] : byte;
}

char UnicodeToWindows1252(char32_t character) noexcept {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<char>(character);
    }
    for (int i = 0; i < 32; ++i) {
        if (HighControlRange[i] == character) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

std::size_t Utf8ToWindows1252(std::string_view text, bool textEnds, std::string& converted) {
    while (!text.empty()) {
        unsigned char c = static_cast<unsigned char>(text[0]);
        char32_t character = c;
        std::size_t length = c < 0x80 ? 1 : Utf8SequenceLength(text, character);
        if (length == 0) {
            if (!textEnds && IsCutUtf8(text)) {
                return text.size();
            }
            // An invalid byte: one "?" for it, then go on with the next.
            converted += '?';
            length = 1;
        } else {
            converted += UnicodeToWindows1252(character);
        }
        text.remove_prefix(length);
    }
    return 0;
}

void Utf8ToWindows1252(std::string_view text, std::string& converted) {
    Utf8ToWindows1252(text, true, converted);
}

bool IsUtf8(std::string_view text, bool textEnds, std::size_t& cut) {
    cut = 0;
    while (!text.empty()) {
        char32_t character = 0;
        std::size_t length =
            static_cast<unsigned char>(text[0]) < 0x80 ? 1 : Utf8SequenceLength(text, character);
        if (length == 0) {
            if (!textEnds && IsCutUtf8(text)) {
                cut = text.size();
                return true;
            }
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

void Windows1252ToUtf8(std::string_view text, std::string& converted) {
    for (unsigned char c : text) {
        char32_t character = Windows1252ToUnicode(c);
        if (character < 0x80) {
            converted += static_cast<char>(character);
        } else if (character < 0x800) {
            converted += static_cast<char>(0xC0 | (character >> 6));
            converted += static_cast<char>(0x80 | (character & 0x3F));
        } else {
            converted += static_cast<char>(0xE0 | (character >> 12));
            converted += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
            converted += static_cast<char>(0x80 | (character & 0x3F));
        }
    }
}
