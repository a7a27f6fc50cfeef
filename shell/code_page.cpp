#include "code_page.hpp"

#include <windows.h>

namespace {

constexpr UINT Windows1252 = 1252;

// Re-encodes text through UTF-16. A character that the target code page lacks becomes "?": a
// best-fit look-alike could turn a letter or a full-width digit into a plain digit.
std::string Recode(std::string_view text, UINT from, UINT to) {
    if (from == to || text.empty()) {
        return std::string(text);
    }
    int textLength = static_cast<int>(text.size());
    int wideLength = MultiByteToWideChar(from, 0, text.data(), textLength, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(from, 0, text.data(), textLength, wide.data(), wideLength);

    // UTF-8 has every character, and takes neither the flag nor a default character.
    DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* defaultChar = to == CP_UTF8 ? nullptr : "?";
    int length =
        WideCharToMultiByte(to, flags, wide.data(), wideLength, nullptr, 0, defaultChar, nullptr);
    std::string converted(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(to, flags, wide.data(), wideLength, converted.data(), length, defaultChar,
                        nullptr);
    return converted;
}

}  // namespace

std::string AnsiToWindows1252(std::string_view text) {
    return Recode(text, GetACP(), Windows1252);
}

std::string Windows1252ToAnsi(std::string_view text) {
    return Recode(text, Windows1252, GetACP());
}
