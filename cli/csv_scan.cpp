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
    }
    return bits;
}

#if defined(__SSE2__)

namespace {

// The bytes of four 16-byte compares as one 64-bit mask.
std::uint64_t Gather(__m128i a, __m128i b, __m128i c, __m128i d) {
    auto bits = [](__m128i found) {
        return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(found))};
    };
    return bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
}

}  // namespace

CsvBlockBits FindBlockBits(const char* block, char delimiter) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i separator = _mm_set1_epi8(delimiter);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto* parts = reinterpret_cast<const __m128i*>(block);
    __m128i v[4];
    for (int part = 0; part < 4; ++part) {
        v[part] = _mm_loadu_si128(parts + part);
    }
    auto quotes = [&](__m128i x) { return _mm_cmpeq_epi8(x, quote); };
    auto separators = [&](__m128i x) { return _mm_cmpeq_epi8(x, separator); };
    auto lineBreaks = [&](__m128i x) {
        return _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf));
    };
    CsvBlockBits bits;
    bits.quotes = Gather(quotes(v[0]), quotes(v[1]), quotes(v[2]), quotes(v[3]));
    bits.delimiters =
        Gather(separators(v[0]), separators(v[1]), separators(v[2]), separators(v[3]));
    bits.lineBreaks =
        Gather(lineBreaks(v[0]), lineBreaks(v[1]), lineBreaks(v[2]), lineBreaks(v[3]));
    return bits;
}

#else

CsvBlockBits FindBlockBits(const char* block, char delimiter) {
    return FindBytesBits(block, CsvBlockBytes, delimiter);
}

#endif

std::uint64_t QuotedBits(std::uint64_t quotes, std::uint64_t& carry) {
    std::uint64_t inside = quotes;
    for (int shift = 1; shift < 64; shift *= 2) {
        inside ^= inside << shift;
    }
    inside ^= carry;
    carry = (inside & TopBit) ? ~std::uint64_t{0} : 0;
    return inside;
}

namespace {

// The bits set in `bits`, without the processor's own count, which the builds cannot assume.
int CountOnes(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((bits * Ones) >> 56);
}

// The bits set in `masks` from `from` up to, not including, `to`, over more than one block.
std::size_t CountBitsAcross(const std::uint64_t* masks, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    while (from < to) {
        std::size_t block = from / CsvBlockBytes;
        std::size_t blockEnd = std::min(to, (block + 1) * CsvBlockBytes);
        std::uint64_t bits = masks[block] >> (from % CsvBlockBytes);
        std::size_t width = blockEnd - from;
        if (width < CsvBlockBytes) {
            bits &= (std::uint64_t{1} << width) - 1;
        }
        count += static_cast<std::size_t>(CountOnes(bits));
        from = blockEnd;
    }
    return count;
}

// The same, at once when `from` and `to` lie in one block, as for most records.
std::size_t CountBits(const std::uint64_t* masks, std::size_t from, std::size_t to) {
    if (from >= to || from / CsvBlockBytes != (to - 1) / CsvBlockBytes) {
        return CountBitsAcross(masks, from, to);
    }
    std::uint64_t bits = masks[from / CsvBlockBytes] >> (from % CsvBlockBytes);
    return static_cast<std::size_t>(
        CountOnes(bits & (~std::uint64_t{0} >> (CsvBlockBytes - (to - from)))));
}

// The masks of the blocks, up to the one with the first quote that breaks toggling.
void FindMasks(CsvScan& scan, const char* bytes, std::size_t size, char delimiter) {
    scan.bytes = bytes;
    scan.blocks = 0;
    scan.trusted = size;
    std::uint64_t inQuotes = 0;
    std::uint64_t innerBreaks = 0;
    // The byte before the block lets a quote open: at the start, a record begins.
    std::uint64_t opensAfter = 1;
    // The block ended in a quote that closes, which the next byte must allow.
    bool closeAtEnd = false;
    for (std::size_t block = 0, at = 0; at < size; ++block, at += CsvBlockBytes) {
        bool whole = size - at >= CsvBlockBytes;
        CsvBlockBits bits = whole ? FindBlockBits(bytes + at, delimiter)
                                  : FindBytesBits(bytes + at, size - at, delimiter);
        std::uint64_t inside = QuotedBits(bits.quotes, inQuotes);
        std::uint64_t ends = bits.delimiters | bits.lineBreaks;
        scan.fieldEnds[block] = ends & ~inside;
        scan.lineEnds[block] = bits.lineBreaks & ~inside;
        scan.innerBreaks[block] = bits.lineBreaks & inside;
        innerBreaks |= scan.innerBreaks[block];
        scan.quotes[block] = bits.quotes;
        scan.blocks = block + 1;
        // The same steps with quotes or without, so that no branch is guessed wrong in files
        // where some blocks have quotes and others do not.
        std::uint64_t opens = bits.quotes & inside;
        std::uint64_t closes = bits.quotes & ~inside;
        if (closeAtEnd && ((ends | opens) & 1) == 0) {
            scan.trusted = at - 1;
            break;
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
            break;
        }
        opensAfter = (ends | closes) >> 63;
    }
    scan.size = std::min(size, scan.blocks * CsvBlockBytes);
    scan.anyInnerBreaks = innerBreaks != 0;
    // A clear word past the last block, for reads of 64 bits from any offset in the scan.
    scan.fieldEnds[scan.blocks] = 0;
    scan.lineEnds[scan.blocks] = 0;
}

// The 64 bits of `masks` from `from` on, which lies in the scan's blocks.
std::uint64_t BitsAt(const std::uint64_t* masks, std::size_t from) {
    std::size_t block = from / CsvBlockBytes;
    std::size_t shift = from % CsvBlockBytes;
    // Two shifts, so that none is by 64 when `from` starts a block.
    return masks[block] >> shift | (masks[block + 1] << 1) << (CsvBlockBytes - 1 - shift);
}

// The wanted field of a record of `length` bytes from `start`, and its count of fields.
void SplitRecord(const CsvScan& scan, CsvScannedRecord& record, std::size_t start,
                 std::size_t length, std::size_t wanted) {
    // Most records are shorter than a block: their delimiters are in one word.
    if (length < CsvBlockBytes) {
        std::uint64_t delimiters =
            BitsAt(scan.fieldEnds, start) & ((std::uint64_t{1} << length) - 1);
        record.fields = 1 + static_cast<std::size_t>(CountOnes(delimiters));
        if (record.fields > wanted) {
            std::size_t textBegin = 0;
            for (std::size_t field = 0; field < wanted; ++field) {
                textBegin = static_cast<std::size_t>(std::countr_zero(delimiters)) + 1;
                delimiters &= delimiters - 1;
            }
            std::size_t textEnd =
                delimiters != 0 ? static_cast<std::size_t>(std::countr_zero(delimiters)) : length;
            record.textBegin = static_cast<std::uint16_t>(start + textBegin);
            record.textEnd = static_cast<std::uint16_t>(start + textEnd);
        }
        return;
    }
    std::size_t end = start + length;
    record.fields = 1 + CountBits(scan.fieldEnds, start, end);
    if (record.fields > wanted) {
        std::size_t textBegin = start;
        for (std::size_t field = 0; field < wanted; ++field) {
            textBegin = NextBit(scan, scan.fieldEnds, textBegin) + 1;
        }
        record.textBegin = static_cast<std::uint16_t>(textBegin);
        record.textEnd = static_cast<std::uint16_t>(NextBit(scan, scan.fieldEnds, textBegin));
    }
}

// The whole records before the first broken quote, a record at a time: its line end is the
// next line end outside quotes, and between the two every field end is a delimiter.
void SplitRecords(CsvScan& scan, std::size_t wanted) {
    const char* bytes = scan.bytes;
    const std::size_t size = scan.size;
    CsvScannedRecord* record = scan.records;
    std::size_t start = 0;
    scan.why = CsvScanStop::End;
    while (start < size) {
        std::uint64_t lineEnds = BitsAt(scan.lineEnds, start);
        std::size_t end = lineEnds != 0
                              ? start + static_cast<std::size_t>(std::countr_zero(lineEnds))
                              : NextBit(scan, scan.lineEnds, start);
        if (end >= scan.trusted) {
            if (scan.trusted < size) {
                scan.why = CsvScanStop::Untrusted;
            }
            break;
        }
        std::size_t next = end + 1;
        if (bytes[end] == '\r') {
            if (next == size) {
                break;  // an LF may follow: the record is left for more bytes
            }
            next += bytes[next] == '\n';
        }
        if (end == start) {
            record->fields = 0;  // an empty line
        } else {
            SplitRecord(scan, *record, start, end - start, wanted);
        }
        record->end = static_cast<std::uint16_t>(end);
        record->next = static_cast<std::uint16_t>(next);
        ++record;
        start = next;
        if (record == scan.records + CsvScanRecords) {
            scan.why = CsvScanStop::Full;
            break;
        }
    }
    scan.recordCount = static_cast<std::size_t>(record - scan.records);
    scan.stop = start;
}

}  // namespace

void ScanCsv(CsvScan& scan, const char* bytes, std::size_t size, char delimiter,
             std::size_t wanted) {
    FindMasks(scan, bytes, std::min(size, CsvScanBytes), delimiter);
    scan.trusted = std::min(scan.trusted, scan.size);
    SplitRecords(scan, wanted);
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
