// Runs tarvido-cli.exe in a console, as a user at the keyboard would: types lines into the
// console's input and reads back the characters on its screen.
//   console_driver.exe PROGRAM typing|check|ctrl-c|csv|long-line|long-output
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "../checks.hpp"

namespace {

constexpr DWORD WaitMilliseconds = 15000;

HANDLE Input = INVALID_HANDLE_VALUE;
HANDLE Screen = INVALID_HANDLE_VALUE;

// Wide text as UTF-8, for the messages of failed checks.
std::string Utf8(const std::wstring& text) {
    std::string bytes(text.size() * 3 + 1, '\0');
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                   bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return bytes;
}

// Key presses for each character, as the console gets them from a keyboard.
void Type(const std::wstring& text, DWORD controlKeys = 0) {
    std::vector<INPUT_RECORD> records;
    for (wchar_t c : text) {
        for (BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD record{};
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.bKeyDown = down;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
            record.Event.KeyEvent.uChar.UnicodeChar = c;
            record.Event.KeyEvent.dwControlKeyState = controlKeys;
            records.push_back(record);
        }
    }
    DWORD written = 0;
    ok(WriteConsoleInputW(Input, records.data(), static_cast<DWORD>(records.size()), &written) &&
           written == records.size(),
       "WriteConsoleInputW: error %lu", GetLastError());
}

// The screen's rows up to the cursor, without trailing blanks, one a line.
std::wstring ScreenText() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(Screen, &info);
    std::wstring text;
    std::vector<wchar_t> row(static_cast<std::size_t>(info.dwSize.X));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(Screen, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                    &read);
        std::wstring line(row.data(), read);
        line.erase(line.find_last_not_of(L' ') + 1);
        text += line + L"\n";
    }
    return text;
}

std::size_t Count(const std::wstring& text, const std::wstring& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Waits until the screen shows `wanted` `times` times.
void ExpectOnScreen(const std::wstring& wanted, std::size_t times = 1) {
    std::wstring text;
    for (DWORD waited = 0; waited < WaitMilliseconds; waited += 50) {
        text = ScreenText();
        if (Count(text, wanted) >= times) {
            break;
        }
        Sleep(50);
    }
    ok(Count(text, wanted) == times, "the screen shows \"%s\" %u times, expected %u; it shows:\n%s",
       Utf8(wanted).c_str(), static_cast<unsigned>(Count(text, wanted)),
       static_cast<unsigned>(times), Utf8(text).c_str());
}

// A console of our own, and the program in it, reading and writing that console, unless a file
// is given for its input or output. The screen holds `rows` rows.
PROCESS_INFORMATION StartInConsole(const std::string& program, const char* options,
                                   HANDLE inputFile = nullptr, HANDLE outputFile = nullptr,
                                   SHORT rows = 0) {
    FreeConsole();
    ok(AllocConsole(), "AllocConsole: error %lu", GetLastError());
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    Input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherited, OPEN_EXISTING, 0, nullptr);
    Screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    ok(Input != INVALID_HANDLE_VALUE && Screen != INVALID_HANDLE_VALUE, "no console handles");
    if (rows > 0) {
        ok(SetConsoleScreenBufferSize(Screen, {200, rows}), "SetConsoleScreenBufferSize: error %lu",
           GetLastError());
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputFile != nullptr ? inputFile : Input;
    startup.hStdOutput = outputFile != nullptr ? outputFile : Screen;
    startup.hStdError = Screen;
    std::string commandLine = "\"" + program + "\" " + options;
    PROCESS_INFORMATION process{};
    ok(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process),
       "could not start %s: error %lu", commandLine.c_str(), GetLastError());
    return process;
}

void ExpectExit(PROCESS_INFORMATION& process, DWORD expected) {
    ok(WaitForSingleObject(process.hProcess, WaitMilliseconds) == WAIT_OBJECT_0,
       "the program is still running");
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    ok(code == expected, "exit code 0x%lX, expected 0x%lX", code, expected);
    if (code == STILL_ACTIVE) {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// The window's texts, in Unicode on the screen; full-width digits are no number, and a line
// that starts with Ctrl-Z ends the input.
void Typing(const std::string& program) {
    PROCESS_INFORMATION process = StartInConsole(program, "");
    Type(L"12345678\r");
    ExpectOnScreen(L"12345678 Z");
    Type(L"123\r");
    ExpectOnScreen(L"ocho (o siete) d\u00EDgitos! :P");
    Type(L"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18\r");
    ExpectOnScreen(L"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18");
    ExpectOnScreen(L"s\u00F3lo n\u00FAmeros :(");
    ExpectOnScreen(L"12345678 Z", 1);
    Type(L"\x1A\r");
    ExpectExit(process, 1);
}

// A full-width X is not an X; separators typed as Unicode are dropped.
void Check(const std::string& program) {
    PROCESS_INFORMATION process = StartInConsole(program, "--check");
    Type(L"x\u20132482300\u2013w\r");
    ExpectOnScreen(L"X2482300W");
    Type(L"\uFF382482300W\r");
    ExpectOnScreen(L"bad-first-character");
    Type(L"\x1A\r");
    ExpectExit(process, 1);
}

// A file of the prefix's temporary folder, removed when it is closed, that the program inherits.
HANDLE TemporaryFile(const std::string& bytes) {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"tcl", 0, path);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                              CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ok(file != INVALID_HANDLE_VALUE, "cannot make a temporary file: error %lu", GetLastError());
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return file;
}

std::string FileBytes(HANDLE file) {
    std::string bytes(GetFileSize(file, nullptr), '\0');
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    return bytes;
}

// A CSV file's records on the screen as the characters they are: an ANSI file in the code page
// (1252 here), a UTF-8 file without a mark as UTF-8, and a file's mark not at all.
void Csv(const std::string& program) {
    struct {
        const char* bytes;
        const wchar_t* shown;
    } const files[] = {
        {"Nombre;Direcci\xF3n;DNI\r\nGarc\xED"
         "a;C/ Mayor;12345678Z\r\n",
         L"Nombre;Direcci\u00F3n;DNI;check;kind;normal;reason\n"
         L"Garc\u00EDa;C/ Mayor;12345678Z;valid;dni;12345678Z;\n"},
        {"Nombre;DNI\r\nGarc\xC3\xAD"
         "a;12345678\xE2\x80\x93Z\r\n",
         L"Nombre;DNI;check;kind;normal;reason\n"
         L"Garc\u00EDa;12345678\u2013Z;valid;dni;12345678Z;\n"},
        {"\xEF\xBB\xBFNombre;DNI\r\nAna;12345678Z\r\n",
         L"Nombre;DNI;check;kind;normal;reason\nAna;12345678Z;valid;dni;12345678Z;\n"},
    };
    for (const auto& file : files) {
        HANDLE input = TemporaryFile(file.bytes);
        PROCESS_INFORMATION process = StartInConsole(program, "--check --column=DNI", input);
        ExpectExit(process, 0);
        CloseHandle(input);
        std::wstring screen = ScreenText();
        ok(screen.starts_with(file.shown), "for %s the screen shows:\n%s",
           Printable(file.bytes).c_str(), Utf8(screen).c_str());
    }
}

// A typed line longer than one console read, with a character of two UTF-16 units where the
// first read ends: it reaches the output whole.
void LongLine(const std::string& program) {
    HANDLE output = TemporaryFile("");
    PROCESS_INFORMATION process =
        StartInConsole(program, "--check --column=2 --no-header", nullptr, output);
    Type(std::wstring(8191, L'x') + L"\U0001F600,12345678Z\r");
    Type(L"\x1A\r");
    ExpectExit(process, 0);
    std::string expected =
        std::string(8191, 'x') + "\xF0\x9F\x98\x80,12345678Z,valid,dni,12345678Z,\r\n";
    std::string bytes = FileBytes(output);
    ok(bytes == expected, "the output is %u bytes, expected %u; it ends \"%s\"",
       static_cast<unsigned>(bytes.size()), static_cast<unsigned>(expected.size()),
       Printable(bytes.substr(bytes.size() > 60 ? bytes.size() - 60 : 0)).c_str());
    CloseHandle(output);
}

// Records longer than the output's buffer of 64 KiB, written to the console: no character of
// three bytes that a write cuts in two is lost, whatever its place.
void LongOutput(const std::string& program) {
    constexpr int Euros = 11000;
    std::string euros;
    for (int i = 0; i < Euros; ++i) {
        euros += "\xE2\x82\xAC";
    }
    std::string file =
        "\xEF\xBB\xBF"
        "a,nif\r\n";
    for (const char* start : {"", "x", "xx", "", "x", "xx"}) {
        file += start + euros + ",12345678Z\r\n";
    }
    HANDLE input = TemporaryFile(file);
    PROCESS_INFORMATION process =
        StartInConsole(program, "--check --column=2", input, nullptr, 2000);
    ExpectExit(process, 0);
    CloseHandle(input);
    std::wstring screen = ScreenText();
    auto euroSigns = static_cast<unsigned>(Count(screen, L"\u20AC"));
    auto replaced = static_cast<unsigned>(Count(screen, L"\uFFFD"));
    auto verdicts = static_cast<unsigned>(Count(screen, L"valid"));
    ok(euroSigns == 6 * Euros && replaced == 0 && verdicts == 6,
       "the screen shows %u euro signs, expected %u, %u U+FFFD, and %u verdicts", euroSigns,
       static_cast<unsigned>(6 * Euros), replaced, verdicts);
}

BOOL WINAPI KeepDriver(DWORD) {
    return TRUE;
}

// Ctrl-C while the program waits for a line ends it, as the console ends a program by default.
void ControlC(const std::string& program) {
    PROCESS_INFORMATION process = StartInConsole(program, "");
    SetConsoleCtrlHandler(KeepDriver, TRUE);
    Type(L"12345678\r");
    ExpectOnScreen(L"12345678 Z");
    ok(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), "GenerateConsoleCtrlEvent: error %lu",
       GetLastError());
    ExpectExit(process, STATUS_CONTROL_C_EXIT);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf(
            "usage: console_driver.exe PROGRAM typing|check|ctrl-c|csv|long-line|long-output\n");
        return 2;
    }
    std::string scenario = argv[2];
    if (scenario == "typing") {
        Typing(argv[1]);
    } else if (scenario == "check") {
        Check(argv[1]);
    } else if (scenario == "ctrl-c") {
        ControlC(argv[1]);
    } else if (scenario == "csv") {
        Csv(argv[1]);
    } else if (scenario == "long-line") {
        LongLine(argv[1]);
    } else if (scenario == "long-output") {
        LongOutput(argv[1]);
    } else {
        ok(false, "unknown scenario %s", argv[2]);
    }
    return CheckSummary(argv[2]);
}
