// The platform layer on Windows. A console is read and written in UTF-16, so that every
// character shows and arrives as it is; a file, a pipe or NUL carries bytes as they are,
// with CRLF line ends, in the ANSI code page unless the options say otherwise.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "exit_status.hpp"
#include "platform_io.hpp"
#include "unicode.hpp"
#include "windows1252.hpp"

using namespace tarvido;

namespace {

constexpr wchar_t CtrlZ = 0x1A;

// The arguments in UTF-8, alive for the whole run.
std::vector<std::string> Arguments;
std::vector<char*> ArgumentPointers;

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

wchar_t ConsoleUnits[8192];     // what one console read gives
bool ConsoleLineStarts = true;  // the next console read starts a line
bool ConsoleEnded = false;      // a line that starts with Ctrl-Z ended the input
char16_t ConsoleHigh = 0;       // a high surrogate that ended the last console read
bool KeepLineEnds = false;      // the output's line ends go out as they were written

// A console shows characters, not bytes. The output's bytes are UTF-8, or once
// KeepOutputLineEnds has named it, in the character set of the input that the mode copies.
UINT CopiedCodePage = CP_UTF8;
bool CopiedDoubleByte = false;  // the code page has characters of two bytes
bool CopiedMayBeUtf8 = false;  // each line that is UTF-8 is shown as UTF-8, others in the code page
std::string ConsoleHeld;       // a character that the end of the last write cut short
bool ConsoleStarted = false;   // some output has gone to the console

bool IsConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

std::string Utf8Of(const wchar_t* wide, std::size_t count) {
    std::string text(3 * count + 3, '\0');
    char16_t pendingHigh = 0;
    text.resize(
        Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide), count, pendingHigh, text.data()));
    return text;
}

// Output lines end in CRLF on Windows.
std::string WithCrLf(std::string_view text) {
    std::string lines;
    lines.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') {
            lines += '\r';
        }
        lines += c;
    }
    return lines;
}

// Lines in `codePage`, appended as UTF-16 with CRLF line ends. No character takes more units
// than bytes.
void AppendConsoleText(std::string_view bytes, UINT codePage, std::wstring& wide) {
    std::string lines = WithCrLf(bytes);
    if (lines.empty()) {
        return;
    }
    std::size_t at = wide.size();
    wide.resize(at + lines.size());
    int size = MultiByteToWideChar(codePage, 0, lines.data(), static_cast<int>(lines.size()),
                                   wide.data() + at, static_cast<int>(lines.size()));
    wide.resize(at + static_cast<std::size_t>(std::max(size, 0)));
}

// UTF-8 lines as UTF-16, for a message.
std::wstring Utf16Of(std::string_view text) {
    std::wstring wide;
    AppendConsoleText(text, CP_UTF8, wide);
    return wide;
}

// How many bytes at the end of `text` begin a character of `codePage` that the text cuts short.
std::size_t CutAtEnd(std::string_view text, UINT codePage) {
    if (codePage == CP_UTF8) {
        for (std::size_t size = 1; size <= 3 && size <= text.size(); ++size) {
            std::size_t cut = 0;
            if (IsUtf8(text.substr(text.size() - size), false, cut) && cut == size) {
                return size;
            }
        }
        return 0;
    }
    // A trail byte may look like a lead byte: only a walk from the start tells them apart.
    for (std::size_t i = 0; CopiedDoubleByte && i < text.size(); ++i) {
        if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i]))) {
            if (i + 1 == text.size()) {
                return 1;
            }
            ++i;
        }
    }
    return 0;
}

// The output's bytes as UTF-16. The output is written 64 KiB at a time, whatever its
// characters, so a character that the end of a write cuts short waits for the next write.
std::wstring ConsoleOutputText(std::string_view bytes) {
    std::string text = ConsoleHeld;
    text += bytes;
    ConsoleHeld.clear();
    std::string_view rest = text;
    // The byte-order mark of a copied file is not a character to show.
    if (!ConsoleStarted && KeepLineEnds && rest.starts_with(Utf8Mark)) {
        rest.remove_prefix(Utf8Mark.size());
    }
    ConsoleStarted = true;
    std::wstring wide;
    while (!rest.empty()) {
        std::size_t end = CopiedMayBeUtf8 ? rest.find('\n') : std::string_view::npos;
        bool endsLine = end != std::string_view::npos;
        std::string_view line = rest.substr(0, endsLine ? end + 1 : rest.size());
        rest.remove_prefix(line.size());
        UINT codePage = CopiedCodePage;
        std::size_t cut = 0;
        if (CopiedMayBeUtf8 && !IsAscii(line) && IsUtf8(line, endsLine, cut)) {
            codePage = CP_UTF8;
        }
        if (!endsLine) {
            cut = CutAtEnd(line, codePage);
        }
        AppendConsoleText(line.substr(0, line.size() - cut), codePage, wide);
        ConsoleHeld.assign(line.substr(line.size() - cut));
    }
    return wide;
}

// Returns false when the handle cannot take them; GetLastError says why.
bool WriteToConsole(HANDLE handle, const std::wstring& text) {
    const wchar_t* units = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        DWORD written = 0;
        DWORD chunk = left < 8192 ? static_cast<DWORD>(left) : 8192;
        // Both units of a character go in the same write.
        if (chunk < left && units[chunk - 1] >= 0xD800 && units[chunk - 1] <= 0xDBFF) {
            --chunk;
        }
        if (!WriteConsoleW(handle, units, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        units += written;
        left -= written;
    }
    return true;
}

bool WriteBytes(HANDLE handle, const char* bytes, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        DWORD chunk = size < (1u << 30) ? static_cast<DWORD>(size) : (1u << 30);
        if (!WriteFile(handle, bytes, chunk, &written, nullptr)) {
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// The end of console input: a high surrogate that no low one followed is a U+FFFD.
std::size_t EndConsoleText(char* buffer) {
    if (ConsoleHigh == 0) {
        return 0;
    }
    ConsoleHigh = 0;
    std::memcpy(buffer, "\xEF\xBF\xBD", 3);
    return 3;
}

// A line typed at the console, as UTF-8. One read gives at most 8,192 units, so a longer line
// comes in several, and a character of two units may be cut between them.
std::size_t ReadConsoleText(HANDLE handle, char* buffer, std::size_t size) {
    wchar_t* units = ConsoleUnits;
    DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(std::size(ConsoleUnits), (size - 3) / 3));
    for (;;) {
        if (ConsoleEnded) {
            return EndConsoleText(buffer);
        }
        DWORD got = 0;
        SetLastError(ERROR_SUCCESS);
        BOOL read = ReadConsoleW(handle, units, wanted, &got, nullptr);
        // Ctrl-C breaks off the read, and its handler ends the process: wait for that.
        if (GetLastError() == ERROR_OPERATION_ABORTED) {
            Sleep(10);
            continue;
        }
        if (!read) {
            ExitWithIoError("read error");
        }
        if (got == 0) {
            return EndConsoleText(buffer);
        }
        if (ConsoleLineStarts && units[0] == CtrlZ) {
            ConsoleEnded = true;
            return EndConsoleText(buffer);
        }
        ConsoleLineStarts = units[got - 1] == L'\n';
        std::size_t text =
            Utf16ToUtf8(reinterpret_cast<const char16_t*>(units), got, ConsoleHigh, buffer);
        // A read of only a high surrogate waits for the next.
        if (text > 0) {
            return text;
        }
    }
}

// Ctrl-C, Ctrl-Break and closing the console end the run at once, as they would by default,
// with STATUS_CONTROL_C_EXIT; output not yet written is dropped.
BOOL WINAPI EndOnControlEvent(DWORD) {
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

void StartPlatform() {
    SetConsoleCtrlHandler(EndOnControlEvent, TRUE);
}

// The command line as Windows keeps it, in UTF-16: the CRT's argv would map each character
// that the ANSI code page lacks to a look-alike or "?".
char** CommandLineArguments(int& argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return argv;
    }
    for (int i = 0; i < count; ++i) {
        Arguments.push_back(Utf8Of(wide[i], wcslen(wide[i])));
    }
    LocalFree(wide);
    for (std::string& argument : Arguments) {
        ArgumentPointers.push_back(argument.data());
    }
    ArgumentPointers.push_back(nullptr);
    argc = count;
    return ArgumentPointers.data();
}

TextEncoding ArgumentEncoding(std::optional<TextEncoding>) {
    return TextEncoding::Utf8;
}

TextEncoding UnmarkedInputEncoding() {
    return TextEncoding::AnsiOrUtf8;
}

bool StandardInputIsConsole() {
    return IsConsole(STD_INPUT_HANDLE);
}

bool StandardOutputIsConsole() {
    return IsConsole(STD_OUTPUT_HANDLE);
}

std::size_t ReadStandardInput(char* buffer, std::size_t size) {
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (StandardInputIsConsole()) {
        return ReadConsoleText(handle, buffer, size);
    }
    DWORD got = 0;
    if (!ReadFile(handle, buffer, static_cast<DWORD>(size), &got, nullptr)) {
        // The writing end of a pipe has closed: the end of the input.
        if (GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        ExitWithIoError("read error");
    }
    return got;
}

void WriteStandardOutput(const char* bytes, std::size_t size) {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string_view text(bytes, size);
    if (StandardOutputIsConsole()) {
        if (!WriteToConsole(handle, ConsoleOutputText(text))) {
            ExitWithIoError("write error");
        }
        return;
    }
    // A console shows a line end either way; a file gets exactly what was asked for.
    if (KeepLineEnds) {
        if (!WriteBytes(handle, bytes, size)) {
            ExitWithIoError("write error");
        }
        return;
    }
    std::string lines = WithCrLf(text);
    if (!WriteBytes(handle, lines.data(), lines.size())) {
        ExitWithIoError("write error");
    }
}

void KeepOutputLineEnds(TextEncoding copied) {
    KeepLineEnds = true;
    UINT ansi = GetACP();
    CopiedCodePage = copied == TextEncoding::Utf8          ? CP_UTF8
                     : copied == TextEncoding::Windows1252 ? 1252
                                                           : ansi;
    CopiedMayBeUtf8 = copied == TextEncoding::AnsiOrUtf8 && ansi != CP_UTF8;
    CPINFO info{};
    CopiedDoubleByte =
        CopiedCodePage != CP_UTF8 && GetCPInfo(CopiedCodePage, &info) && info.MaxCharSize > 1;
}

void EndStandardOutput() {
    if (ConsoleHeld.empty() || !StandardOutputIsConsole()) {
        return;
    }
    // A character that the output's end cuts short shows as U+FFFD.
    ConsoleHeld.clear();
    if (!WriteToConsole(GetStdHandle(STD_OUTPUT_HANDLE), L"\uFFFD")) {
        ExitWithIoError("write error");
    }
}

// The message is ASCII or UTF-8 (from the arguments, or from Windows). Redirected, it goes out
// in the ANSI code page, with "?" for a character that the code page lacks, never a look-alike.
void PrintError(std::string_view message) {
    std::wstring line = Utf16Of("tarvido-cli: " + std::string(message) + "\n");
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (IsConsole(STD_ERROR_HANDLE)) {
        WriteToConsole(handle, line);
        return;
    }
    UINT codePage = GetACP();
    // UTF-8 has every character, and takes neither the flag nor a default character.
    DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* lacking = codePage == CP_UTF8 ? nullptr : "?";
    int size = WideCharToMultiByte(codePage, flags, line.data(), static_cast<int>(line.size()),
                                   nullptr, 0, lacking, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(codePage, flags, line.data(), static_cast<int>(line.size()), bytes.data(),
                        size, lacking, nullptr);
    WriteBytes(handle, bytes.data(), bytes.size());
}

void ExitWithIoError(const char* what) {
    DWORD error = GetLastError();
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    while (length > 0 &&
           (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) {
        --length;
    }
    std::string reason = length > 0 ? Utf8Of(text, length) + " " : std::string();
    LocalFree(text);
    PrintError(std::string(what) + ": " + reason + "(error " + std::to_string(error) + ")");
    std::exit(IoError);
}
