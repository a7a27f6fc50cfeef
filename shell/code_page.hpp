// The window functions read and write text in the system's ANSI code page; the logic's texts are
// Windows-1252. These convert at that boundary.
#pragma once

#include <string>
#include <string_view>

// Text from a window, re-encoded in Windows-1252.
std::string AnsiToWindows1252(std::string_view text);

// Windows-1252 text, re-encoded for a window.
std::string Windows1252ToAnsi(std::string_view text);
