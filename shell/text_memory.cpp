#include <cstdlib>

#include "heap_text.hpp"

// The C runtime's heap, which the window's texts have always used.
void* AllocateTextMemory(std::size_t size) noexcept {
    return std::malloc(size ? size : 1);
}

void FreeTextMemory(void* block) noexcept {
    std::free(block);
}
