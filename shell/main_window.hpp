// The window shell: one fixed-size window with an input box, an output box, "NIF" and "salir".
#pragma once

#include <windows.h>

#include "controls.hpp"
#include "version.hpp"

extern HFONT UiFont;

inline constexpr char MainClassName[] = "ivlo";
inline constexpr char MainTitle[] = "Tarvido " TARVIDO_VERSION " by ivlo";
inline constexpr char AddressText[] = "ivlo.example";

// Creates the font, the window class, the main window and its controls. Returns the main window,
// or ends the process with exit code 1 when there can be none.
HWND CreateMainWindow();

// Runs the message loop until it ends, then terminates.
[[noreturn]] void RunMessageLoop(HWND mainWindow);

// Module-level clean-up, then the end of the process with exitCode.
[[noreturn]] void Terminate(UINT exitCode);

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
