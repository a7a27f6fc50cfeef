// The window functions read and write text in the system's ANSI code page; the logic's texts are
// Windows-1252. These convert at that boundary, into `converted`, and give false when memory ran
// out (`converted` then holds nothing).
#pragma once

#include <string_view>

#include "heap_text.hpp"

// Text from a window, re-encoded in Windows-1252.
[[nodiscard]] bool AnsiToWindows1252(std::string_view text, HeapText& converted) noexcept;

// Windows-1252 text, re-encoded for a window.
[[nodiscard]] bool Windows1252ToAnsi(std::string_view text, HeapText& converted) noexcept;
