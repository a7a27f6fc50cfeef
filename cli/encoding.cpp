#include "encoding.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace {

// UTF-8 is decoded here, strictly; iconv serves every other character set.
bool LocaleIsUtf8 = false;
iconv_t FromLocale = reinterpret_cast<iconv_t>(-1);  // locale bytes -> wchar_t
iconv_t ToLocale = reinterpret_cast<iconv_t>(-1);    // wchar_t -> locale bytes

// Unicode of the bytes 0x80-0x9F. The five that Windows-1252 leaves undefined map to the
// control character of the same value, as Windows itself maps them.
constexpr wchar_t HighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

wchar_t Windows1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? HighControlRange[byte - 0x80] : byte;
}

char UnicodeToWindows1252(wchar_t character) {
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

bool IsAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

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

void Utf8ToWindows1252(std::string_view text, std::string& converted) {
    while (!text.empty()) {
        unsigned char c = static_cast<unsigned char>(text[0]);
        char32_t character = c;
        std::size_t length = c < 0x80 ? 1 : Utf8SequenceLength(text, character);
        if (length == 0) {
            // An invalid byte: one "?" for it, then go on with the next.
            converted += '?';
            length = 1;
        } else {
            converted += UnicodeToWindows1252(static_cast<wchar_t>(character));
        }
        text.remove_prefix(length);
    }
}

void Windows1252ToUtf8(std::string_view text, std::string& converted) {
    for (unsigned char c : text) {
        std::uint32_t character = static_cast<std::uint32_t>(Windows1252ToUnicode(c));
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

}  // namespace

bool OpenLocaleConversion(std::string& error) {
    std::string codeset = nl_langinfo(CODESET);
    if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII") {
        codeset = "UTF-8";
    }
    if (codeset == "UTF-8") {
        LocaleIsUtf8 = true;
        return true;
    }
    FromLocale = iconv_open("WCHAR_T", codeset.c_str());
    ToLocale = iconv_open(codeset.c_str(), "WCHAR_T");
    if (FromLocale == reinterpret_cast<iconv_t>(-1) || ToLocale == reinterpret_cast<iconv_t>(-1)) {
        error = "cannot convert between " + codeset + " and Windows-1252";
        return false;
    }
    return true;
}

void LocaleToWindows1252(std::string_view text, std::string& converted) {
    converted.clear();
    // Every locale's character set agrees with ASCII on ASCII: nothing to convert.
    if (IsAscii(text)) {
        converted.assign(text);
        return;
    }
    if (LocaleIsUtf8) {
        Utf8ToWindows1252(text, converted);
        return;
    }
    iconv(FromLocale, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        wchar_t wide[64];
        char* out = reinterpret_cast<char*>(wide);
        std::size_t outLeft = sizeof wide;
        bool stopped =
            iconv(FromLocale, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1);
        int reason = errno;
        std::size_t produced = (sizeof wide - outLeft) / sizeof(wchar_t);
        for (std::size_t i = 0; i < produced; ++i) {
            converted += UnicodeToWindows1252(wide[i]);
        }
        if (stopped && reason != E2BIG) {
            // An invalid or cut-off sequence: one "?" for its first byte, then go on.
            converted += '?';
            ++in;
            --inLeft;
            iconv(FromLocale, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

void Windows1252ToLocale(std::string_view text, std::string& converted) {
    converted.clear();
    if (IsAscii(text)) {
        converted.assign(text);
        return;
    }
    if (LocaleIsUtf8) {
        Windows1252ToUtf8(text, converted);
        return;
    }
    std::wstring wide;
    for (unsigned char c : text) {
        wide += Windows1252ToUnicode(c);
    }
    iconv(ToLocale, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(wide.data());
    std::size_t inLeft = wide.size() * sizeof(wchar_t);
    while (inLeft > 0) {
        char bytes[256];
        char* out = bytes;
        std::size_t outLeft = sizeof bytes;
        bool stopped =
            iconv(ToLocale, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1);
        int reason = errno;
        converted.append(bytes, sizeof bytes - outLeft);
        if (stopped && reason != E2BIG) {
            // A character that the locale lacks.
            converted += '?';
            in += sizeof(wchar_t);
            inLeft -= sizeof(wchar_t);
        }
    }
    // Return the conversion to its initial shift state, for stateful character sets.
    char bytes[16];
    char* out = bytes;
    std::size_t outLeft = sizeof bytes;
    iconv(ToLocale, nullptr, nullptr, &out, &outLeft);
    converted.append(bytes, sizeof bytes - outLeft);
}

void DecodeUtf8ToWindows1252(std::string_view text, std::string& converted) {
    converted.clear();
    Utf8ToWindows1252(text, converted);
}
