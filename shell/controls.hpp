// The window's controls, kept after start-up (main_window.cpp creates them). A WM_COMMAND's
// sender is told apart by comparing with them, and the NIF command reads and writes the boxes.
#pragma once

#include <windows.h>

extern HWND InputBox;
extern HWND OutputBox;
extern HWND NifButton;
extern HWND ExitButton;
