#include "output.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exit_status.hpp"

namespace {

char Output[1 << 16];  // bytes waiting to be written
std::size_t OutputSize = 0;

void WriteAll(const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ExitWithIoError("write error");
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void ExitWithIoError(const char* what) {
    std::fprintf(stderr, "tarvido-cli: %s: %s\n", what, std::strerror(errno));
    std::exit(IoError);
}

void PrintLine(std::string_view text) {
    char* place = OutputRoom(text.size() + 1);
    std::memcpy(place, text.data(), text.size());
    place[text.size()] = '\n';
    OutputAdded(text.size() + 1);
}

void PrintBytes(std::string_view bytes) {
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
    if (OutputSize + size > sizeof Output) {
        Flush();
    }
    return Output + OutputSize;
}

void OutputAdded(std::size_t size) {
    OutputSize += size;
}

void Flush() {
    WriteAll(Output, OutputSize);
    OutputSize = 0;
}
