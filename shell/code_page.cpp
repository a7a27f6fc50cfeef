#include "code_page.hpp"

#include <windows.h>

namespace {

constexpr UINT Windows1252 = 1252;

// Re-encodes text through UTF-16. A character that the target code page lacks becomes "?": a
// best-fit look-alike could turn a letter or a full-width digit into a plain digit.
// tarvido-cli.exe has a rule of its own (a "?" for each invalid byte, lead bytes carried across
// reads), because it reads bytes from files and pipes as they come. The window's text is whole
// and comes from an edit box, which holds characters, not bytes, so it is always valid in the
// ANSI code page, and converting it in one piece gives the same characters.
bool Recode(std::string_view text, UINT from, UINT to, HeapText& converted) {
    if (from == to || text.empty()) {
        return CopyText(converted, text);
    }
    int textLength = static_cast<int>(text.size());
    int wideLength = MultiByteToWideChar(from, 0, text.data(), textLength, nullptr, 0);
    auto* wide = static_cast<wchar_t*>(
        AllocateTextMemory(sizeof(wchar_t) * static_cast<std::size_t>(wideLength)));
    if (!wide) {
        ReleaseText(converted);
        return false;
    }
    MultiByteToWideChar(from, 0, text.data(), textLength, wide, wideLength);

    // UTF-8 has every character, and takes neither the flag nor a default character.
    DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* defaultChar = to == CP_UTF8 ? nullptr : "?";
    int length = WideCharToMultiByte(to, flags, wide, wideLength, nullptr, 0, defaultChar, nullptr);
    bool stored = AllocateText(converted, static_cast<std::size_t>(length));
    if (stored) {
        WideCharToMultiByte(to, flags, wide, wideLength, converted.bytes, length, defaultChar,
                            nullptr);
    }
    FreeTextMemory(wide);
    return stored;
}

}  // namespace

bool AnsiToWindows1252(std::string_view text, HeapText& converted) noexcept {
    return Recode(text, GetACP(), Windows1252, converted);
}

bool Windows1252ToAnsi(std::string_view text, HeapText& converted) noexcept {
    return Recode(text, Windows1252, GetACP(), converted);
}
