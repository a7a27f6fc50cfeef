#include "main_window.hpp"

#include "nif_command.hpp"

HWND InputBox;
HWND OutputBox;
HWND NifButton;
HWND ExitButton;
HFONT UiFont;

namespace {

WNDCLASSA MainWindowClass;
MSG LoopMessage;

constexpr DWORD ChildStyle = WS_CHILD | WS_VISIBLE;

HWND CreateChild(HWND parent, HINSTANCE instance, DWORD exStyle, const char* className,
                 const char* text, int x, int y, int width, int height) {
    return CreateWindowExA(exStyle, className, text, ChildStyle, x, y, width, height, parent,
                           nullptr, instance, nullptr);
}

// An allocation outside the evaluation failed: say so, then end with exit code 1.
[[noreturn]] void ReportOutOfMemory(HWND owner) {
    MessageBoxA(owner, "no queda memoria :(", MainTitle, MB_OK | MB_ICONERROR);
    Terminate(1);
}

}  // namespace

HWND CreateMainWindow() {
    HINSTANCE instance = GetModuleHandleA(nullptr);

    UiFont = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                         "MS Sans Serif");

    // One device context for the whole class, which has only this one window: a fixed window
    // that only paints its background needs no context of its own.
    MainWindowClass.style = CS_CLASSDC | CS_PARENTDC;
    MainWindowClass.lpfnWndProc = MainWndProc;
    MainWindowClass.hInstance = instance;
    MainWindowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    MainWindowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    MainWindowClass.lpszClassName = MainClassName;
    RegisterClassA(&MainWindowClass);

    HWND mainWindow = CreateWindowExA(0, MainClassName, MainTitle, WS_VISIBLE | WS_SYSMENU, 150,
                                      150, 193, 131, nullptr, nullptr, instance, nullptr);
    if (!mainWindow) {
        // No window, for example with no display: the message loop would wait for ever.
        Terminate(1);
    }

    InputBox = CreateChild(mainWindow, instance, WS_EX_CLIENTEDGE, "Edit", "", 8, 8, 97, 25);
    OutputBox =
        CreateChild(mainWindow, instance, WS_EX_CLIENTEDGE, "Edit", "by ivlo", 8, 40, 169, 22);
    NifButton = CreateChild(mainWindow, instance, 0, "Button", "NIF", 112, 8, 65, 25);
    ExitButton = CreateChild(mainWindow, instance, 0, "Button", "salir", 112, 68, 65, 25);
    HWND AddressLabel = CreateChild(mainWindow, instance, 0, "Static", AddressText, 8, 73, 97, 20);

    WPARAM font = reinterpret_cast<WPARAM>(UiFont);
    // Deliberate: a control's handle is a nonzero redraw flag, so each redraws in the font at once.
    for (HWND control : {NifButton, ExitButton, InputBox, OutputBox, AddressLabel}) {
        SendMessageA(control, WM_SETFONT, font, reinterpret_cast<LPARAM>(control));
    }
    return mainWindow;
}

void RunMessageLoop(HWND mainWindow) {
    // GetMessageA gives -1 on an error; looping on it would spin for ever.
    for (;;) {
        // Deliberate window filter: thread messages stay unread, so only Terminate ends the run.
        BOOL got = GetMessageA(&LoopMessage, mainWindow, 0, 0);
        if (got == 0 || got == -1) {
            break;
        }
        TranslateMessage(&LoopMessage);
        DispatchMessageA(&LoopMessage);
    }
    Terminate(0);
}

void Terminate(UINT exitCode) {
    // The last text shown is the one block the window holds; it goes back before the end.
    ReleaseText(ResultText);
    ExitProcess(exitCode);
}

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Deliberate: default processing first, for every message; the close box and Alt+F4 use it.
    LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_DESTROY) {
        // Closing the window is the user's way out, so it ends the process here with code 0:
        // there is nothing to save, and no quit message to wait for.
        Terminate(0);
    }
    if (message == WM_COMMAND) {
        HWND sender = reinterpret_cast<HWND>(lParam);
        if (sender == ExitButton) {
            Terminate(0);
        }
        if (sender == NifButton && !HandleNifCommand()) {
            ReportOutOfMemory(hwnd);
        }
    }
    return result;
}
