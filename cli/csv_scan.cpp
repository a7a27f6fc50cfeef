#include "csv_scan.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The word scan below numbers bytes from the lowest address up.
static_assert(std::endian::native == std::endian::little, "byte scans assume little-endian");

constexpr std::uint64_t Ones = 0x0101010101010101;
constexpr std::uint64_t LowBits = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t HighBits = 0x8080808080808080;
constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;

// The high bit of each zero byte of `word`, and nothing else: no carry crosses a byte.
std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & LowBits) + LowBits) | word | LowBits);
}

std::uint64_t BytesEqual(std::uint64_t word, char c) {
    return ZeroBytes(word ^ (Ones * static_cast<unsigned char>(c)));
}

// The high bits of the eight bytes gathered into the low eight bits. The multiplier moves each
// byte's bit to the top byte, at its own place, with no two landing on the same bit.
unsigned GatherHighBits(std::uint64_t highs) {
    return static_cast<unsigned>(((highs >> 7) * 0x0102040810204080) >> 56);
}

}  // namespace

CsvBlockBits FindBytesBits(const char* bytes, std::size_t size, char delimiter) {
    CsvBlockBits bits{};
    for (std::size_t at = 0; at < size; at += 8) {
        // Bytes past the end read as zero, and their bits are cleared below.
        std::uint64_t word = 0;
        std::size_t taken = std::min<std::size_t>(8, size - at);
        std::memcpy(&word, bytes + at, taken);
        std::uint64_t valid = taken == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << taken) - 1;
        auto put = [&](std::uint64_t& mask, std::uint64_t highs) {
            mask |= std::uint64_t{GatherHighBits(highs) & valid} << at;
        };
        put(bits.quotes, BytesEqual(word, '"'));
        put(bits.delimiters, BytesEqual(word, delimiter));
        put(bits.lineBreaks, BytesEqual(word, '\r') | BytesEqual(word, '\n'));
        put(bits.special, (word & HighBits) | ZeroBytes(word));
    }
    return bits;
}

#if defined(__SSE2__)

CsvBlockBits FindBlockBits(const char* block, char delimiter) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i separator = _mm_set1_epi8(delimiter);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    CsvBlockBits bits{};
    for (int part = 0; part < 4; ++part) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        int shift = 16 * part;
        auto put = [&](std::uint64_t& mask, __m128i found) {
            mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(found))} << shift;
        };
        put(bits.quotes, _mm_cmpeq_epi8(v, quote));
        put(bits.delimiters, _mm_cmpeq_epi8(v, separator));
        put(bits.lineBreaks, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        // The high bit is set in a byte above 0x7F, and in a NUL once or-ed with its compare.
        put(bits.special, _mm_or_si128(v, _mm_cmpeq_epi8(v, zero)));
    }
    return bits;
}

#else

CsvBlockBits FindBlockBits(const char* block, char delimiter) {
    return FindBytesBits(block, CsvBlockBytes, delimiter);
}

#endif

std::uint64_t QuotedBits(std::uint64_t quotes, std::uint64_t& carry) {
    if (quotes == 0) {
        return carry;
    }
    std::uint64_t inside = quotes;
    for (int shift = 1; shift < 64; shift *= 2) {
        inside ^= inside << shift;
    }
    inside ^= carry;
    carry = (inside & TopBit) ? ~std::uint64_t{0} : 0;
    return inside;
}

void ScanCsv(CsvScan& scan, const char* bytes, std::size_t size, char delimiter) {
    size = std::min(size, CsvScanBytes);
    scan.bytes = bytes;
    scan.size = size;
    scan.trusted = size;
    scan.anyInnerBreaks = false;
    std::uint64_t inQuotes = 0;
    // The byte before the block lets a quote open: at the start, a field begins.
    std::uint64_t opensAfter = 1;
    // The block ended in a quote that closes, which the next byte must allow.
    bool closeAtEnd = false;
    for (std::size_t block = 0, at = 0; at < size; ++block, at += CsvBlockBytes) {
        bool whole = size - at >= CsvBlockBytes;
        CsvBlockBits bits = whole ? FindBlockBits(bytes + at, delimiter)
                                  : FindBytesBits(bytes + at, size - at, delimiter);
        std::uint64_t inside = QuotedBits(bits.quotes, inQuotes);
        std::uint64_t ends = bits.delimiters | bits.lineBreaks;
        scan.size = std::min(size, at + CsvBlockBytes);
        scan.blocks = block + 1;
        scan.fieldEnds[block] = ends & ~inside;
        scan.lineEnds[block] = bits.lineBreaks & ~inside;
        scan.innerBreaks[block] = bits.lineBreaks & inside;
        scan.anyInnerBreaks = scan.anyInnerBreaks || scan.innerBreaks[block] != 0;
        scan.quotes[block] = bits.quotes;
        scan.special[block] = bits.special;
        if (bits.quotes == 0 && !closeAtEnd) {
            opensAfter = ends >> 63;
            continue;
        }
        std::uint64_t opens = bits.quotes & inside;
        std::uint64_t closes = bits.quotes & ~inside;
        if (closeAtEnd && ((ends | opens) & 1) == 0) {
            scan.trusted = at - 1;
            return;
        }
        std::uint64_t badOpens = opens & ~(((ends | closes) << 1) | opensAfter);
        // A quote on the block's last byte is judged by the next block's first.
        std::uint64_t badCloses = closes & ~((ends | opens) >> 1);
        closeAtEnd = false;
        if (at + CsvBlockBytes < size) {
            closeAtEnd = (closes & TopBit) != 0;
            badCloses &= ~TopBit;
        }
        if ((badOpens | badCloses) != 0) {
            scan.trusted = at + static_cast<std::size_t>(std::countr_zero(badOpens | badCloses));
            return;
        }
        opensAfter = ((ends | closes) & TopBit) ? 1 : 0;
    }
}

std::size_t CountInnerLines(const CsvScan& scan, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    for (std::size_t at = NextBit(scan, scan.innerBreaks, from); at < to;
         at = NextBit(scan, scan.innerBreaks, at + 1)) {
        // An LF inside quotes never starts the scan, which starts outside them.
        if (scan.bytes[at] == '\r' || scan.bytes[at - 1] != '\r') {
            ++count;
        }
    }
    return count;
}
