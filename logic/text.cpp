#include "text.hpp"

#include <cstdint>
#include <cstring>

namespace tarvido {

namespace {

// The lead byte fixes the sequence's length and the range of its second byte; later bytes
// are 0x80-0xBF.
struct Utf8Lead {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

// The high bit of each of the 8 bytes at `bytes` that is NUL or not ASCII. A borrow out of a NUL
// may mark the byte above too, which changes nothing: the word is not plain either way.
std::uint64_t SpecialBytes(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return ((word - 0x0101010101010101) | word) & 0x8080808080808080;
}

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

}  // namespace

bool IsAscii(std::string_view text) noexcept {
    // Eight bytes at a time: a byte that is not ASCII sets its high bit in `seen`.
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        seen |= word;
    }
    for (; i < text.size(); ++i) {
        seen |= static_cast<unsigned char>(text[i]);
    }
    return (seen & 0x8080808080808080) == 0;
}

bool IsPlainAscii(std::string_view text) noexcept {
    const char* bytes = text.data();
    std::size_t size = text.size();
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i) {
            if (bytes[i] == '\0' || static_cast<unsigned char>(bytes[i]) >= 0x80) {
                return false;
            }
        }
        return true;
    }
    // Words from the start, and the last 8 bytes, which may overlap the word before: a field of
    // up to 16 bytes takes two.
    std::uint64_t special = SpecialBytes(bytes) | SpecialBytes(bytes + size - 8);
    for (std::size_t at = 8; at + 8 < size; at += 8) {
        special |= SpecialBytes(bytes + at);
    }
    return special == 0;
}

std::size_t PutUtf8(char32_t character, char* out) noexcept {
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

std::size_t Utf8SequenceLength(std::string_view text, char32_t& character) noexcept {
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

bool IsCutUtf8(std::string_view text) noexcept {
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

bool IsUtf8(std::string_view text, bool textEnds, std::size_t& cut) noexcept {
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

}  // namespace tarvido
