#include "locale_charset.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "unicode.hpp"

namespace {

// UTF-8 is decoded here, strictly; iconv serves every other character set.
bool LocaleIsUtf8 = false;
iconv_t FromLocale = reinterpret_cast<iconv_t>(-1);  // locale bytes -> wchar_t
iconv_t ToLocale = reinterpret_cast<iconv_t>(-1);    // wchar_t -> locale bytes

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
