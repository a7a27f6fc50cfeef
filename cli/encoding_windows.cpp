// The system's character set on Windows: the ANSI code page, as the window uses it.
#include <windows.h>

#include <string>

#include "locale_charset.hpp"
#include "unicode.hpp"
#include "windows1252.hpp"

// Windows converts every ANSI code page: nothing can fail here.
bool OpenLocaleConversion(std::string&) {
    return true;
}

namespace {

// Character by character, so that each byte that the code page does not allow is a "?" of its
// own, as on the other systems; only UTF-8 is decoded by our own, stricter, rule. Unless the
// line ends here, a lead byte at the end is left for the line's next part.
std::size_t AnsiToWindows1252(std::string_view text, bool lineEnds, std::string& converted) {
    converted.clear();
    UINT codePage = GetACP();
    if (IsAscii(text) || codePage == 1252) {
        converted.assign(text);
        return 0;
    }
    if (codePage == CP_UTF8) {
        return Utf8ToWindows1252(text, lineEnds, converted);
    }
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            converted += static_cast<char>(c);
            ++i;
            continue;
        }
        bool lead = IsDBCSLeadByteEx(codePage, c);
        if (lead && i + 1 == text.size() && !lineEnds) {
            return 1;
        }
        int length = lead && i + 1 < text.size() ? 2 : 1;
        wchar_t wide[2];
        int produced =
            MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data() + i, length, wide, 2);
        if (produced == 1) {
            converted += UnicodeToWindows1252(static_cast<char32_t>(wide[0]));
            i += static_cast<std::size_t>(length);
        } else {
            converted += '?';
            ++i;
        }
    }
    return 0;
}

}  // namespace

void LocaleToWindows1252(std::string_view text, std::string& converted) {
    AnsiToWindows1252(text, true, converted);
}

std::size_t LinePartToWindows1252(std::string_view part, std::string& converted) {
    return AnsiToWindows1252(part, false, converted);
}

// No best fit: a character that the code page lacks is "?", never a look-alike.
void Windows1252ToLocale(std::string_view text, std::string& converted) {
    converted.clear();
    UINT codePage = GetACP();
    if (IsAscii(text) || codePage == 1252) {
        converted.assign(text);
        return;
    }
    if (codePage == CP_UTF8) {
        Windows1252ToUtf8(text, converted);
        return;
    }
    for (unsigned char c : text) {
        auto wide = static_cast<wchar_t>(Windows1252ToUnicode(c));
        char bytes[8];
        BOOL lacking = FALSE;
        int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                       sizeof bytes, "?", &lacking);
        if (size > 0) {
            converted.append(bytes, static_cast<std::size_t>(size));
        } else {
            converted += '?';
        }
    }
}

namespace {

std::wstring Wide(UINT codePage, std::string_view text) {
    std::wstring wide(text.size(), L'\0');
    int size = text.empty()
                   ? 0
                   : MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    return wide;
}

}  // namespace

// Invalid bytes become U+FFFD, as MultiByteToWideChar makes them.
void LocaleToUtf8(std::string_view text, std::string& utf8) {
    std::wstring wide = Wide(CP_ACP, text);
    utf8.assign(3 * wide.size() + 3, '\0');
    char16_t pendingHigh = 0;
    utf8.resize(Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide.data()), wide.size(),
                            pendingHigh, utf8.data()));
}

void Utf8ToLocale(std::string_view utf8, std::string& text) {
    std::wstring wide = Wide(CP_UTF8, utf8);
    text.assign(4 * wide.size() + 4, '\0');
    int size = wide.empty() ? 0
                            : WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                                  static_cast<int>(wide.size()), text.data(),
                                                  static_cast<int>(text.size()), "?", nullptr);
    text.resize(static_cast<std::size_t>(size > 0 ? size : 0));
}

bool IsLocaleLeadByte(unsigned char byte) {
    return IsDBCSLeadByteEx(GetACP(), byte) != 0;
}
