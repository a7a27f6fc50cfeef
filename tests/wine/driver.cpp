// Drives the real tarvido.exe from another process, as a user or an assistive tool would.
//   driver.exe PROGRAM SCENARIO
//   driver.exe PROGRAM code-page CODE_PAGE
// Scenarios: layout, nif, exit-salir, exit-close, exit-sysmenu, real-input, out-of-memory, and
// code-page, which must run on a system whose ANSI code page is CODE_PAGE.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checks.hpp"
#include "version.hpp"

namespace {

const std::string LengthMessage = "ocho (o siete) d\xEDgitos! :P";
const std::string NumberMessage = "s\xF3lo n\xFAmeros :(";

constexpr DWORD WaitMilliseconds = 10000;

struct Program {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
};

struct WindowSearch {
    DWORD processId;
    const char* className;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    char className[64] = "";
    GetClassNameA(hwnd, className, sizeof className);
    if (owner == search->processId && std::strcmp(className, search->className) == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The program works asynchronously: polls until done() holds or the wait runs out.
template <typename Condition>
void WaitUntil(Condition done, DWORD milliseconds = WaitMilliseconds) {
    for (DWORD waited = 0; !done() && waited < milliseconds; waited += 50) {
        Sleep(50);
    }
}

// A top-level window of the given class that the process owns, once it appears.
HWND WaitForWindow(DWORD processId, const char* className) {
    WindowSearch search{processId, className, nullptr};
    WaitUntil([&] {
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
}

Program Start(const std::string& commandLine, const char* windowClass) {
    Program program;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string mutableLine = commandLine;
    if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &program.process)) {
        ok(false, "could not start %s: error %lu", commandLine.c_str(), GetLastError());
        return program;
    }
    WaitForInputIdle(program.process.hProcess, WaitMilliseconds);
    program.window = WaitForWindow(program.process.dwProcessId, windowClass);
    ok(program.window != nullptr, "no window of class %s appeared", windowClass);
    return program;
}

std::vector<HWND> Children(HWND parent);

// The main window appears before its controls: wait until all five are there.
Program StartTarvido(const std::string& program) {
    Program run = Start(program, "ivlo");
    if (run.window) {
        WaitUntil([&] { return Children(run.window).size() >= 5; });
    }
    return run;
}

// Waits for the process to end and gives its exit code, or STILL_ACTIVE.
DWORD WaitForExit(Program& program) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(program.process.hProcess, WaitMilliseconds) == WAIT_OBJECT_0) {
        GetExitCodeProcess(program.process.hProcess, &code);
    }
    return code;
}

void Stop(Program& program) {
    if (WaitForSingleObject(program.process.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(program.process.hProcess, 99);
        WaitForSingleObject(program.process.hProcess, WaitMilliseconds);
    }
    CloseHandle(program.process.hThread);
    CloseHandle(program.process.hProcess);
}

std::string TextOf(HWND hwnd) {
    char buffer[256] = "";
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, WaitMilliseconds, &copied);
    return std::string(buffer, copied);
}

void SetText(HWND hwnd, const std::string& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, WaitMilliseconds, &ignored);
}

// The same through the Unicode messages, which show what the user sees whatever the code page.
std::wstring WideTextOf(HWND hwnd) {
    wchar_t buffer[256] = L"";
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                        WaitMilliseconds, &copied);
    return std::wstring(buffer, copied);
}

void SetWideText(HWND hwnd, const std::wstring& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, WaitMilliseconds, &ignored);
}

void Click(HWND button) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, WaitMilliseconds, &ignored);
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

// The controls as created: InputBox, OutputBox, NifButton, ExitButton, AddressLabel.
struct Controls {
    HWND input = nullptr, output = nullptr, nif = nullptr, exit = nullptr;
};

Controls ControlsOf(HWND window) {
    std::vector<HWND> children = Children(window);
    Controls controls;
    if (children.size() >= 4) {
        controls = {children[0], children[1], children[2], children[3]};
    }
    ok(children.size() == 5, "expected 5 controls, got %u", unsigned(children.size()));
    return controls;
}

RECT ClientRectOf(HWND child, HWND parent) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// --- Scenarios -----------------------------------------------------------------------------

void CheckLayout(const std::string& program) {
    Program run = StartTarvido(program);
    if (!run.window) {
        return Stop(run);
    }
    HWND window = run.window;

    RECT outer;
    GetWindowRect(window, &outer);
    ok(outer.left == 150 && outer.top == 150, "window at %ld,%ld, expected 150,150", outer.left,
       outer.top);
    ok(outer.right - outer.left == 193 && outer.bottom - outer.top == 131,
       "window size %ldx%ld, expected 193x131", outer.right - outer.left, outer.bottom - outer.top);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    ok(std::strcmp(title, "Tarvido " TARVIDO_VERSION " by ivlo") == 0, "title \"%s\"", title);

    // The system adds WS_CAPTION and WS_CLIPSIBLINGS to an overlapped window, and
    // WS_EX_WINDOWEDGE to a captioned one.
    DWORD style = GetWindowLongA(window, GWL_STYLE);
    DWORD expectedStyle = WS_VISIBLE | WS_SYSMENU | WS_CAPTION | WS_CLIPSIBLINGS;
    ok(style == expectedStyle, "window style %08lx, expected %08lx", style, expectedStyle);
    DWORD exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    ok(exStyle == WS_EX_WINDOWEDGE, "window ex-style %08lx, expected %08x", exStyle,
       WS_EX_WINDOWEDGE);
    ok(GetParent(window) == nullptr && GetMenu(window) == nullptr, "window has a parent or menu");

    struct Expected {
        const char* className;
        DWORD exStyle;
        const char* text;
        int x, y, width, height;
    };
    const Expected expected[] = {
        {"Edit", WS_EX_CLIENTEDGE, "", 8, 8, 97, 25},
        {"Edit", WS_EX_CLIENTEDGE, "by ivlo", 8, 40, 169, 22},
        {"Button", 0, "NIF", 112, 8, 65, 25},
        {"Button", 0, "salir", 112, 68, 65, 25},
        {"Static", 0, "ivlo.example", 8, 73, 97, 20},
    };
    std::vector<HWND> children = Children(window);
    ok(children.size() == 5, "expected 5 controls, got %u", unsigned(children.size()));
    for (std::size_t i = 0; i < children.size() && i < 5; ++i) {
        const Expected& want = expected[i];
        HWND child = children[i];
        char className[64] = "";
        GetClassNameA(child, className, sizeof className);
        ok(lstrcmpiA(className, want.className) == 0, "control %u: class %s, expected %s",
           unsigned(i + 1), className, want.className);
        DWORD childStyle = GetWindowLongA(child, GWL_STYLE);
        ok(childStyle == (WS_CHILD | WS_VISIBLE), "control %u: style %08lx, expected %08lx",
           unsigned(i + 1), childStyle, DWORD(WS_CHILD | WS_VISIBLE));
        DWORD childEx = GetWindowLongA(child, GWL_EXSTYLE);
        ok(childEx == want.exStyle, "control %u: ex-style %08lx, expected %08lx", unsigned(i + 1),
           childEx, want.exStyle);
        LONG id = GetWindowLongA(child, GWL_ID);
        ok(id == 0, "control %u: identifier %ld, expected 0", unsigned(i + 1), id);
        RECT rect = ClientRectOf(child, window);
        ok(rect.left == want.x && rect.top == want.y && rect.right - rect.left == want.width &&
               rect.bottom - rect.top == want.height,
           "control %u: %ld,%ld %ldx%ld, expected %d,%d %dx%d", unsigned(i + 1), rect.left,
           rect.top, rect.right - rect.left, rect.bottom - rect.top, want.x, want.y, want.width,
           want.height);
        std::string text = TextOf(child);
        ok(text == want.text, "control %u: text \"%s\", expected \"%s\"", unsigned(i + 1),
           Printable(text).c_str(), want.text);
    }
    Stop(run);
}

void CheckNifOutcomes(const std::string& program) {
    Program run = StartTarvido(program);
    if (!run.window) {
        return Stop(run);
    }
    Controls controls = ControlsOf(run.window);

    // Each row sets the input box (unless it is left as it is), presses "NIF", and reads back.
    struct Step {
        const char* typed;  // nullptr: leave the input box as the last step left it
        std::string output;
        std::string inputAfter;
    };
    const Step steps[] = {
        {"12345678", "12345678 Z", "12345678"},
        {nullptr, "12345678 Z", "12345678"},  // a second press shows the same
        {"12345", LengthMessage, "12345"},
        {"1234567x", NumberMessage, ""},
        {nullptr, LengthMessage, ""},  // the emptied box is too short
        {"1234567", "1234567 L", "1234567"},
        {"$BC614E", "$BC614E Z", "$BC614E"},
        {" 1234567", " 1234567 L", " 1234567"},
        {"-1234567", "-1234567 L", "-1234567"},
        {"123456789", LengthMessage, "123456789"},
        {"        ", NumberMessage, ""},
    };
    for (const Step& step : steps) {
        if (step.typed) {
            SetText(controls.input, step.typed);
        }
        const char* shown = step.typed ? step.typed : "(as left)";
        Click(controls.nif);
        std::string output = TextOf(controls.output);
        std::string input = TextOf(controls.input);
        ok(output == step.output, "entry \"%s\": output \"%s\", expected \"%s\"", shown,
           Printable(output).c_str(), Printable(step.output).c_str());
        ok(input == step.inputAfter, "entry \"%s\": input \"%s\", expected \"%s\"", shown,
           Printable(input).c_str(), Printable(step.inputAfter).c_str());
    }

    // Whatever is typed into the output box is replaced by the next command.
    SetText(controls.input, "99999999");
    SetText(controls.output, "hola");
    Click(controls.nif);
    std::string output = TextOf(controls.output);
    ok(output == "99999999 R", "typed-over output box: \"%s\"", Printable(output).c_str());

    ok(WaitForSingleObject(run.process.hProcess, 0) == WAIT_TIMEOUT, "program ended early");
    Stop(run);
}

void CheckExit(const std::string& program, const char* how) {
    Program run = StartTarvido(program);
    if (!run.window) {
        return Stop(run);
    }
    if (std::strcmp(how, "salir") == 0) {
        Controls controls = ControlsOf(run.window);
        PostMessageA(controls.exit, BM_CLICK, 0, 0);
    } else if (std::strcmp(how, "close") == 0) {
        PostMessageA(run.window, WM_CLOSE, 0, 0);
    } else {
        PostMessageA(run.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    DWORD code = WaitForExit(run);
    ok(code == 0, "exit by %s: code %lu, expected 0", how, code);
    Stop(run);
}

// Focus and capture of the thread that owns the window.
GUITHREADINFO GuiStateOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info;
}

// A mouse event at a point of the screen, which absolute input gives in 1/65536 of its size.
INPUT MouseEventAt(POINT point, DWORD button) {
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = (point.x * 65536 + width - 1) / width;
    input.mi.dy = (point.y * 65536 + height - 1) / height;
    input.mi.dwFlags = button | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

// Clicks in the middle of the control, then waits until the control has the focus, as edit
// boxes and buttons take it on a click, and has let the mouse go. Under Wine the X server
// sometimes moves the cursor back to where it was: so the press and the release each carry the
// point, since a button that sees the cursor leave before the release is not clicked, and a
// click that still lands on the previous control is sent again. Every click here may safely
// land twice on the controls it may hit.
void SendMouseClick(HWND target) {
    RECT rect;
    GetWindowRect(target, &rect);
    POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    GUITHREADINFO state{};
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SetCursorPos(middle.x, middle.y);
        INPUT clicks[2] = {MouseEventAt(middle, MOUSEEVENTF_LEFTDOWN),
                           MouseEventAt(middle, MOUSEEVENTF_LEFTUP)};
        SendInput(2, clicks, sizeof(INPUT));
        WaitUntil(
            [&] {
                state = GuiStateOf(target);
                return state.hwndFocus == target && state.hwndCapture == nullptr;
            },
            2000);
        if (state.hwndFocus == target) {
            break;
        }
        std::printf("click on %p landed on %p; sending it again\n", target, state.hwndFocus);
    }
    ok(state.hwndFocus == target, "focus on %p after the click, expected %p", state.hwndFocus,
       target);
}

void SendKeys(const char* text) {
    for (const char* c = text; *c; ++c) {
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = static_cast<WORD>(VkKeyScanA(*c) & 0xFF);
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
    }
}

// The text of a control once it reads as expected, or as it stands when the wait runs out.
std::string WaitForText(HWND hwnd, const std::string& expected) {
    std::string text;
    WaitUntil([&] {
        text = TextOf(hwnd);
        return text == expected;
    });
    return text;
}

// Real input through the system's input queue: click, type, click.
void CheckRealInput(const std::string& program) {
    Program run = StartTarvido(program);
    if (!run.window) {
        return Stop(run);
    }
    Controls controls = ControlsOf(run.window);
    SetForegroundWindow(run.window);

    SendMouseClick(controls.input);
    SendKeys("12345678");
    std::string typed = WaitForText(controls.input, "12345678");
    ok(typed == "12345678", "typed into the input box: \"%s\"", Printable(typed).c_str());
    SendMouseClick(controls.nif);
    std::string output = WaitForText(controls.output, "12345678 Z");
    ok(output == "12345678 Z", "after clicking NIF: \"%s\"", Printable(output).c_str());

    // Typing into the output box works, and the next command overwrites it.
    SendMouseClick(controls.output);
    SendKeys("x");
    std::string edited = WaitForText(controls.output, "12345678 Zx");
    ok(edited.find('x') != std::string::npos, "typed into the output box: \"%s\"",
       Printable(edited).c_str());
    SendMouseClick(controls.nif);
    output = WaitForText(controls.output, "12345678 Z");
    ok(output == "12345678 Z", "after the second click: \"%s\"", Printable(output).c_str());

    // Enter presses no button.
    SendMouseClick(controls.input);
    SendKeys("9");
    SendKeys("\r");
    Sleep(300);
    output = TextOf(controls.output);
    ok(output == "12345678 Z", "after Enter: \"%s\"", Printable(output).c_str());
    Stop(run);
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM lParam) {
    char className[32] = "";
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0) {
        std::string text = TextOf(child);
        if (!text.empty()) {
            *reinterpret_cast<std::string*>(lParam) += text;
        }
    }
    return TRUE;
}

// The probe runs the real start-up, then makes every allocation fail during one NIF command.
void CheckOutOfMemory(const std::string& probe) {
    Program run = Start(probe + " out-of-memory", "#32770");
    if (!run.window) {
        return Stop(run);
    }
    // The box exists before its text does: poll until the text is there.
    std::string report;
    WaitUntil([&] {
        EnumChildWindows(run.window, CollectStaticText, reinterpret_cast<LPARAM>(&report));
        return !report.empty();
    });
    ok(report == "no queda memoria :(", "report \"%s\"", Printable(report).c_str());
    PostMessageA(run.window, WM_COMMAND, IDOK, 0);
    DWORD code = WaitForExit(run);
    ok(code == 1, "exit code after running out of memory: %lu, expected 1", code);
    Stop(run);
}

// UTF-16 with every code unit beyond ASCII in hexadecimal, for readable messages.
std::string Printable(const std::wstring& text) {
    std::string shown;
    for (wchar_t c : text) {
        char unit[8];
        std::snprintf(unit, sizeof unit, c < 0x80 ? "%c" : "<%04X>", c);
        shown += unit;
    }
    return shown;
}

// The messages as a system with the given ANSI code page can show them: a letter it lacks is
// "?", never a look-alike. Entries are typed in characters of that code page, or in ones that
// Windows reads as a look-alike in it.
void CheckCodePage(const std::string& program, UINT codePage) {
    ok(GetACP() == codePage, "the session's ANSI code page is %u, expected %u", GetACP(), codePage);
    bool hasAccents = codePage == 1252 || codePage == 1250 || codePage == CP_UTF8;
    std::wstring lengthMessage =
        hasAccents ? L"ocho (o siete) d\u00EDgitos! :P" : L"ocho (o siete) d?gitos! :P";
    std::wstring numberMessage = hasAccents ? L"s\u00F3lo n\u00FAmeros :(" : L"s?lo n?meros :(";

    struct Step {
        std::vector<UINT> codePages;  // empty: on every code page
        std::wstring typed;
        std::wstring output;
        bool cleared;
    };
    const std::wstring eightFullWidthDigits = L"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18";
    const Step steps[] = {
        {{}, L"12345678", L"12345678 Z", false},
        {{}, L"12345", lengthMessage, false},
        {{}, L"1234567x", numberMessage, true},
        {{}, L"$BC614E", L"$BC614E Z", false},
        {{1250}, L"1234567\u0142", numberMessage, true},          // l with stroke
        {{1251}, L"1234567\u0436", numberMessage, true},          // Cyrillic zhe
        {{932, CP_UTF8}, L"1234567\u3042", numberMessage, true},  // hiragana a
        // Sixteen or twenty-four bytes, but eight characters, and not a number.
        {{932, CP_UTF8}, eightFullWidthDigits, numberMessage, true},
        {{932, CP_UTF8}, eightFullWidthDigits.substr(0, 5), lengthMessage, false},
        // A single-byte code page has no full-width digits, and Windows itself hands them to
        // the program as their ASCII look-alikes.
        {{1252, 1250, 1251}, eightFullWidthDigits, L"12345678 Z", false},
    };

    Program run = StartTarvido(program);
    if (!run.window) {
        return Stop(run);
    }
    Controls controls = ControlsOf(run.window);
    for (const Step& step : steps) {
        const std::vector<UINT>& only = step.codePages;
        if (!only.empty() && std::find(only.begin(), only.end(), codePage) == only.end()) {
            continue;
        }
        SetWideText(controls.input, step.typed);
        Click(controls.nif);
        std::wstring output = WideTextOf(controls.output);
        std::wstring input = WideTextOf(controls.input);
        std::wstring inputAfter = step.cleared ? L"" : step.typed;
        ok(output == step.output, "entry \"%s\": output \"%s\", expected \"%s\"",
           Printable(step.typed).c_str(), Printable(output).c_str(),
           Printable(step.output).c_str());
        ok(input == inputAfter, "entry \"%s\": input \"%s\", expected \"%s\"",
           Printable(step.typed).c_str(), Printable(input).c_str(), Printable(inputAfter).c_str());
    }
    Stop(run);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[2], "code-page") == 0) {
        CheckCodePage(argv[1], static_cast<UINT>(std::strtoul(argv[3], nullptr, 10)));
        return CheckSummary("code-page");
    }
    if (argc != 3) {
        std::printf("usage: driver.exe PROGRAM SCENARIO\n");
        return 2;
    }
    std::string program = argv[1];
    std::string scenario = argv[2];
    if (scenario == "layout") {
        CheckLayout(program);
    } else if (scenario == "nif") {
        CheckNifOutcomes(program);
    } else if (scenario == "exit-salir") {
        CheckExit(program, "salir");
    } else if (scenario == "exit-close") {
        CheckExit(program, "close");
    } else if (scenario == "exit-sysmenu") {
        CheckExit(program, "sysmenu");
    } else if (scenario == "real-input") {
        CheckRealInput(program);
    } else if (scenario == "out-of-memory") {
        CheckOutOfMemory(program);
    } else {
        std::printf("unknown scenario %s\n", scenario.c_str());
        return 2;
    }
    return CheckSummary(scenario.c_str());
}
