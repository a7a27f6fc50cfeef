// Reports tarvido.exe's window as another program on the same desktop sees it, one line per
// control: its index, screen rectangle, whether it has the keyboard focus, and its text.
//   peek.exe
// Output lines: "control INDEX LEFT TOP RIGHT BOTTOM focus|- TEXT", text with bytes escaped.
#include <windows.h>

#include "../wine/checks.hpp"

int main() {
    HWND window = FindWindowA("ivlo", nullptr);
    if (!window) {
        std::printf("no window\n");
        return 1;
    }
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui);
    int index = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(child, &rect);
        char text[256] = "";
        DWORD_PTR copied = 0;
        SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &copied);
        std::printf("control %d %ld %ld %ld %ld %s %s\n", index++, rect.left, rect.top, rect.right,
                    rect.bottom, gui.hwndFocus == child ? "focus" : "-",
                    Printable(std::string(text, copied)).c_str());
    }
    return 0;
}
