// Standard output through one fixed buffer, and the way the command line fails.
#pragma once

#include <cstddef>
#include <string_view>

// Reports what failed with the system's reason, and exits with IoError. Each platform's file
// gives the reason in its own way.
[[noreturn]] void ExitWithIoError(const char* what);

// Queues one line: the text, then LF. Lines are short, far below the queue's 64 KiB.
void PrintLine(std::string_view text);

// Queues bytes of any length.
void PrintBytes(std::string_view bytes);

// A place for `size` more bytes at the end of the queue, which is written out first when full.
// The bytes count once OutputAdded says how many were put there.
char* OutputRoom(std::size_t size);
void OutputAdded(std::size_t size);

// Writes out everything queued.
void Flush();

// Forgets what is queued, as when a usage error turns up before anything was to be written.
void DropOutput();
