// The window shell: one fixed-size window with an input box, an output box, "NIF" and "salir".
#pragma once

#include <windows.h>

#include <string>

#include "version.hpp"

// Handles kept after start-up; a WM_COMMAND's sender is told apart by comparing with them.
extern HWND InputBox;
extern HWND OutputBox;
extern HWND NifButton;
extern HWND ExitButton;

extern HFONT UiFont;

// What the last NIF command wrote to the output box.
extern std::string ResultText;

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

// Reads the input box, evaluates it, and shows the outcome.
void HandleNifCommand();
