/*
 * Fills a text by releasing its old block before allocating the new one.
 */
#include "heap_text.hpp"

#include <cstring>

bool AllocateText(HeapText& text, std::size_t length) noexcept {
    ReleaseText(text);
    auto* bytes = static_cast<char*>(AllocateTextMemory(length + 1));
    if (!bytes) {
        return false;
    }
    std::memset(bytes, 0, length + 1);
    text = {bytes, length};
    return true;
}

// `from` must not point into `text`, whose old block is freed before the copy.
bool CopyText(HeapText& text, std::string_view from) noexcept {
    if (!AllocateText(text, from.size())) {
        return false;
    }
    std::memcpy(text.bytes, from.data(), from.size());
    return true;
}

void ReleaseText(HeapText& text) noexcept {
    FreeTextMemory(text.bytes);
    text = {};
}

// The view holds only until the text is refilled or released.
std::string_view ViewOf(const HeapText& text) noexcept {
    return {text.bytes, text.length};
}
