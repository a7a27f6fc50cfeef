#include "line_input.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "output.hpp"
#include "text.hpp"
#include "text_input.hpp"

namespace {

// The word scans below number bytes from the lowest address up.
static_assert(std::endian::native == std::endian::little, "byte scans assume little-endian");

constexpr std::size_t ReadBytes = 1 << 16;
constexpr std::uint64_t Ones = 0x0101010101010101;
constexpr std::uint64_t LowBits = 0x7F7F7F7F7F7F7F7F;

// A word of padding after the data, zero, so that the last word can be read whole.
char Buffer[ReadBytes + sizeof(std::uint64_t)];

std::uint64_t WordAt(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The high bit of each byte that is LF, and nothing else. Exact: no carry crosses a byte.
std::uint64_t LineFeedBits(std::uint64_t word) {
    std::uint64_t x = word ^ (Ones * '\n');
    return ~(((x & LowBits) + LowBits) | x | LowBits);
}

// Writes out the waiting output, then reads the next block of standard input.
std::size_t FlushAndRead() {
    Flush();
    return ReadText(Buffer, ReadBytes);
}

}  // namespace

std::string_view ReadBlock(bool flushFirst) {
    if (flushFirst) {
        Flush();
    }
    return std::string_view(Buffer, ReadText(Buffer, ReadBytes));
}

void ReadLines(LinePieceHandler handle) {
    bool inLine = false;     // a line has begun in an earlier read and not ended
    bool pendingCr = false;  // the last read ended in a CR, held back until its next byte
    for (;;) {
        std::size_t got = FlushAndRead();
        if (got == 0) {
            break;
        }
        std::memset(Buffer + got, 0, sizeof(std::uint64_t));
        bool plain = tarvido::IsPlainAscii(std::string_view(Buffer, got));
        const char* start = Buffer;
        if (pendingCr) {
            pendingCr = false;
            if (Buffer[0] == '\n') {
                handle({}, true, plain);
                inLine = false;
                start = Buffer + 1;
            } else {
                handle("\r", false, plain);
            }
        }
        for (std::size_t word = static_cast<std::size_t>(start - Buffer) & ~std::size_t{7};
             word < got; word += 8) {
            std::uint64_t lineFeeds = LineFeedBits(WordAt(Buffer + word));
            // Line feeds before `start` belong to lines already handed out.
            if (word < static_cast<std::size_t>(start - Buffer)) {
                lineFeeds &= ~std::uint64_t{0} << (8 * (start - Buffer - word));
            }
            while (lineFeeds != 0) {
                const char* lf = Buffer + word + std::countr_zero(lineFeeds) / 8;
                const char* end = lf > start && lf[-1] == '\r' ? lf - 1 : lf;
                handle(std::string_view(start, static_cast<std::size_t>(end - start)), true, plain);
                inLine = false;
                start = lf + 1;
                lineFeeds &= lineFeeds - 1;
            }
        }
        const char* end = Buffer + got;
        if (start < end) {
            // The rest of the read begins a line that a later read ends.
            if (end[-1] == '\r') {
                pendingCr = true;
                --end;
            }
            if (start < end) {
                handle(std::string_view(start, static_cast<std::size_t>(end - start)), false,
                       plain);
            }
            inLine = true;
        }
    }
    if (inLine) {
        handle({}, true, true);
    }
}
