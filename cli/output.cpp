/*
 * Gathers output in one static 64 KiB buffer and passes it on when room runs out or Flush is
 * called, so a run must end with Flush or lose the rest. OutputRoom and OutputAdded work as a
 * pair, with nothing queued between them.
 */
#include "output.hpp"

#include <cstring>

#include "platform_io.hpp"

namespace {

char Output[1 << 16];  // bytes waiting to be written
std::size_t OutputSize = 0;

}  // namespace

void PrintLine(std::string_view text) {
    char* place = OutputRoom(text.size() + 1);
    std::memcpy(place, text.data(), text.size());
    place[text.size()] = '\n';
    OutputAdded(text.size() + 1);
}

void PrintBytes(std::string_view bytes) {
    // Most pieces fit, such as the records that the CSV mode copies: one copy.
    if (bytes.size() <= sizeof Output - OutputSize) {
        std::memcpy(Output + OutputSize, bytes.data(), bytes.size());
        OutputSize += bytes.size();
        return;
    }
    while (!bytes.empty()) {
        std::size_t taken = std::min(bytes.size(), sizeof Output - OutputSize);
        if (taken == 0) {
            Flush();
            continue;
        }
        std::memcpy(Output + OutputSize, bytes.data(), taken);
        OutputSize += taken;
        bytes.remove_prefix(taken);
    }
}

char* OutputRoom(std::size_t size) {
    // A flush frees the whole buffer and no more, so `size` must not exceed 65536.
    if (OutputSize + size > sizeof Output) {
        Flush();
    }
    return Output + OutputSize;
}

void OutputAdded(std::size_t size) {
    OutputSize += size;
}

void Flush() {
    WriteStandardOutput(Output, OutputSize);
    OutputSize = 0;
}

void DropOutput() {
    OutputSize = 0;
}
