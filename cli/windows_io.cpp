// The platform layer on Windows. A console is read and written in UTF-16, so that every
// character shows and arrives as it is; a file, a pipe or NUL carries bytes as they are,
// with CRLF line ends, in the ANSI code page unless the options say otherwise.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "exit_status.hpp"
#include "locale_charset.hpp"
#include "output.hpp"
#include "platform_io.hpp"
#include "unicode.hpp"
#include "windows1252.hpp"

using namespace tarvido;

namespace {

constexpr wchar_t CtrlZ = 0x1A;

// The arguments in UTF-8, alive for the whole run.
std::vector<std::string> Arguments;
std::vector<char*> ArgumentPointers;

wchar_t ConsoleUnits[8192];     // what one console read gives
bool ConsoleLineStarts = true;  // the next console read starts a line
bool ConsoleEnded = false;      // a line that starts with Ctrl-Z ended the input
bool KeepLineEnds = false;      // the output's line ends go out as they were written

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

// UTF-8 lines as UTF-16 for a console.
std::wstring ConsoleText(std::string_view text) {
    std::string lines = WithCrLf(text);
    std::wstring wide(lines.size(), L'\0');
    int size = lines.empty()
                   ? 0
                   : MultiByteToWideChar(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()),
                                         wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(std::max(size, 0)));
    return wide;
}

// Returns false when the handle cannot take them; GetLastError says why.
bool WriteToConsole(HANDLE handle, const std::wstring& text) {
    const wchar_t* units = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        DWORD written = 0;
        DWORD chunk = left < 8192 ? static_cast<DWORD>(left) : 8192;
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

// A line typed at the console, as UTF-8.
std::size_t ReadConsoleText(HANDLE handle, char* buffer, std::size_t size) {
    wchar_t* units = ConsoleUnits;
    DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(std::size(ConsoleUnits), (size - 3) / 3));
    for (;;) {
        if (ConsoleEnded) {
            return 0;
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
            return 0;
        }
        if (ConsoleLineStarts && units[0] == CtrlZ) {
            ConsoleEnded = true;
            return 0;
        }
        ConsoleLineStarts = units[got - 1] == L'\n';
        std::string text = Utf8Of(units, got);
        std::copy(text.begin(), text.end(), buffer);
        return text.size();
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
        if (!WriteToConsole(handle, ConsoleText(text))) {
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

void KeepOutputLineEnds() {
    KeepLineEnds = true;
}

// The message is ASCII or UTF-8 (from the arguments). Redirected, it goes out in the ANSI
// code page, by way of Windows-1252.

void PrintError(std::string_view message) {
    std::string line = "tarvido-cli: " + std::string(message) + "\n";
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (IsConsole(STD_ERROR_HANDLE)) {
        WriteToConsole(handle, ConsoleText(line));
        return;
    }
    std::string windows1252, ansi;
    Utf8ToWindows1252(line, true, windows1252);
    Windows1252ToLocale(windows1252, ansi);
    std::string bytes = WithCrLf(ansi);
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
