// Standard output through one fixed buffer.
#pragma once

#include <cstddef>
#include <string_view>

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
