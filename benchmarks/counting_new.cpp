// Global operator new that counts, so that a benchmark can report allocations per entry.
#include <cstdlib>
#include <new>

long Allocations = 0;

void* operator new(std::size_t size) {
    ++Allocations;
    if (void* block = std::malloc(size ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
