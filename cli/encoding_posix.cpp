#include "locale_charset.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "unicode.hpp"
#include "windows1252.hpp"

namespace {

// UTF-8 is decoded here, strictly; iconv serves every other character set.
bool LocaleIsUtf8 = false;
iconv_t FromLocale = reinterpret_cast<iconv_t>(-1);  // locale bytes -> wchar_t
iconv_t ToLocale = reinterpret_cast<iconv_t>(-1);    // wchar_t -> locale bytes
// Whole names to and from UTF-8, apart from the lines' conversion and its pending state.
iconv_t LocaleToUtf8Names = reinterpret_cast<iconv_t>(-1);
iconv_t Utf8ToLocaleNames = reinterpret_cast<iconv_t>(-1);

// Longer than the longest character of any character set: a cut-off sequence longer than this
// is taken as invalid, so that a caller who passes it again always makes progress.
constexpr std::size_t LongestCharacter = 16;

// Some of the current line has gone through iconv, which may hold its last character back.
bool LinePending = false;

void AppendWide(const wchar_t* wide, std::size_t count, std::string& converted) {
    for (std::size_t i = 0; i < count; ++i) {
        converted += UnicodeToWindows1252(static_cast<char32_t>(wide[i]));
    }
}

// Writes out the character that iconv holds back, if any, and returns it to its initial state.
// Where a base letter may take a combining mark (glibc's CP1255, CP1258 and TCVN5712-1), iconv
// keeps the letter until it sees the next byte, so the end of a line must release it.
void FlushFromLocale(std::string& converted) {
    wchar_t wide[8];
    char* out = reinterpret_cast<char*>(wide);
    std::size_t outLeft = sizeof wide;
    iconv(FromLocale, nullptr, nullptr, &out, &outLeft);
    AppendWide(wide, (sizeof wide - outLeft) / sizeof(wchar_t), converted);
}

std::size_t IconvToWindows1252(std::string_view text, bool lineEnds, std::string& converted) {
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        wchar_t wide[64];
        char* out = reinterpret_cast<char*>(wide);
        std::size_t outLeft = sizeof wide;
        bool stopped =
            iconv(FromLocale, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1);
        int reason = errno;
        AppendWide(wide, (sizeof wide - outLeft) / sizeof(wchar_t), converted);
        if (!stopped || reason == E2BIG) {
            continue;
        }
        if (reason == EINVAL && !lineEnds && inLeft <= LongestCharacter) {
            // A character cut at the end of the part: the next part ends it.
            LinePending = true;
            return inLeft;
        }
        // An invalid or cut-off sequence: what iconv holds comes first, then one "?" for the
        // sequence's first byte, then go on.
        FlushFromLocale(converted);
        converted += '?';
        ++in;
        --inLeft;
    }
    LinePending = !lineEnds;
    if (lineEnds) {
        FlushFromLocale(converted);
    }
    return 0;
}

// Appends `text` in Windows-1252 and returns how many bytes at its end begin a character that
// the line's next part ends; none when the line ends here.
std::size_t FromLocaleToWindows1252(std::string_view text, bool lineEnds, std::string& converted) {
    // Every locale's character set agrees with ASCII on ASCII: nothing to convert, unless
    // iconv still holds a character from the line's earlier part.
    if (!LinePending && IsAscii(text)) {
        converted.append(text);
        return 0;
    }
    if (LocaleIsUtf8) {
        return Utf8ToWindows1252(text, lineEnds, converted);
    }
    return IconvToWindows1252(text, lineEnds, converted);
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
    LocaleToUtf8Names = iconv_open("UTF-8", codeset.c_str());
    Utf8ToLocaleNames = iconv_open(codeset.c_str(), "UTF-8");
    if (FromLocale == reinterpret_cast<iconv_t>(-1) || ToLocale == reinterpret_cast<iconv_t>(-1) ||
        LocaleToUtf8Names == reinterpret_cast<iconv_t>(-1) ||
        Utf8ToLocaleNames == reinterpret_cast<iconv_t>(-1)) {
        error = "cannot convert between " + codeset + " and Windows-1252";
        return false;
    }
    return true;
}

void LocaleToWindows1252(std::string_view text, std::string& converted) {
    converted.clear();
    FromLocaleToWindows1252(text, true, converted);
}

std::size_t LinePartToWindows1252(std::string_view part, std::string& converted) {
    converted.clear();
    return FromLocaleToWindows1252(part, false, converted);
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
        wide += static_cast<wchar_t>(Windows1252ToUnicode(c));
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

namespace {

// A whole text through `conversion`, with `replacement` for each byte that it cannot convert.
void ConvertWhole(iconv_t conversion, std::string_view text, std::string_view replacement,
                  std::string& converted) {
    converted.clear();
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    for (;;) {
        char bytes[256];
        char* out = bytes;
        std::size_t outLeft = sizeof bytes;
        bool stopped = inLeft > 0 && iconv(conversion, &in, &inLeft, &out, &outLeft) ==
                                         static_cast<std::size_t>(-1);
        int reason = errno;
        if (inLeft == 0) {
            // The end: back to the initial shift state.
            iconv(conversion, nullptr, nullptr, &out, &outLeft);
        }
        converted.append(bytes, sizeof bytes - outLeft);
        if (inLeft == 0) {
            return;
        }
        if (stopped && reason != E2BIG) {
            converted += replacement;
            ++in;
            --inLeft;
        }
    }
}

}  // namespace

void LocaleToUtf8(std::string_view text, std::string& utf8) {
    if (LocaleIsUtf8) {
        utf8.assign(text);
        return;
    }
    ConvertWhole(LocaleToUtf8Names, text, "\xEF\xBF\xBD", utf8);
}

void Utf8ToLocale(std::string_view utf8, std::string& text) {
    if (LocaleIsUtf8) {
        text.assign(utf8);
        return;
    }
    ConvertWhole(Utf8ToLocaleNames, utf8, "?", text);
}

// A byte that the locale's decoder cannot end alone starts a longer character. UTF-8 has no
// such character with an ASCII byte in it, so only other character sets count.
bool IsLocaleLeadByte(unsigned char byte) {
    if (LocaleIsUtf8 || byte < 0x80) {
        return false;
    }
    std::mbstate_t state{};
    wchar_t wide = 0;
    char c = static_cast<char>(byte);
    return std::mbrtowc(&wide, &c, 1, &state) == static_cast<std::size_t>(-2);
}
