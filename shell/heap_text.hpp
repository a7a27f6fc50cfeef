// Texts of any length for the window, on the heap. Every step that allocates says whether it
// could: running out of memory is the caller's to report, and nothing is thrown.
#pragma once

#include <cstddef>
#include <string_view>

// `length` bytes and a NUL after them, for the window functions. `bytes` is null only before the
// text is first filled and after it is released.
struct HeapText {
    char* bytes = nullptr;
    std::size_t length = 0;
};

// Makes `text` `length` NUL bytes in fresh memory, with the closing NUL after them, and releases
// what it held. False when memory ran out; `text` is then empty and holds nothing.
[[nodiscard]] bool AllocateText(HeapText& text, std::size_t length) noexcept;

// The same, filled with a copy of `from`.
[[nodiscard]] bool CopyText(HeapText& text, std::string_view from) noexcept;

// Gives back the memory; the text is empty again.
void ReleaseText(HeapText& text) noexcept;

std::string_view ViewOf(const HeapText& text) noexcept;

// The heap behind the texts and the conversion buffers (text_memory.cpp). The in-process tests
// link their own pair in its place, which counts the blocks and can fail on request.
void* AllocateTextMemory(std::size_t size) noexcept;
void FreeTextMemory(void* block) noexcept;
