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
    const __m128i zero = _mm_setzero_si128();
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
    // The high bit is set in a byte above 0x7F, and in a NUL once or-ed with its compare.
    auto special = [&](__m128i x) { return _mm_or_si128(x, _mm_cmpeq_epi8(x, zero)); };
    CsvBlockBits bits;
    bits.quotes = Gather(quotes(v[0]), quotes(v[1]), quotes(v[2]), quotes(v[3]));
    bits.delimiters =
        Gather(separators(v[0]), separators(v[1]), separators(v[2]), separators(v[3]));
    bits.lineBreaks =
        Gather(lineBreaks(v[0]), lineBreaks(v[1]), lineBreaks(v[2]), lineBreaks(v[3]));
    bits.special = Gather(special(v[0]), special(v[1]), special(v[2]), special(v[3]));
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

// The bits of a block from `at` on that lie at or after `from`.
std::uint64_t BitsFrom(std::size_t at, std::size_t from) {
    if (from <= at) {
        return ~std::uint64_t{0};
    }
    return from - at >= CsvBlockBytes ? 0 : ~std::uint64_t{0} << (from - at);
}

// The masks of the blocks, up to the one with the first quote that breaks toggling.
void FindMasks(CsvScan& scan, const char* bytes, std::size_t size, char delimiter) {
    scan.bytes = bytes;
    scan.size = 0;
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
        scan.special[block] = bits.special;
        scan.blocks = block + 1;
        scan.size = std::min(size, at + CsvBlockBytes);
        if (bits.quotes == 0 && !closeAtEnd) {
            opensAfter = ends >> 63;
            continue;
        }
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
        opensAfter = ((ends | closes) & TopBit) ? 1 : 0;
    }
    scan.anyInnerBreaks = innerBreaks != 0;
}

// The whole records before the first broken quote: field ends up to the wanted field, then
// the line end. Each bit is taken once, and cleared with those before it. Past the wanted
// field, the delimiters since `countFrom` are counted at once.
void SplitRecords(CsvScan& scan, std::size_t wanted, std::size_t counted) {
    const char* bytes = scan.bytes;
    const std::size_t size = scan.size;
    // The record being split, written in its place in the list.
    CsvScannedRecord* record = scan.records;
    std::size_t recordCount = 0;
    std::size_t recordStart = 0;
    std::size_t fieldStart = 0;
    std::size_t field = 0;
    std::size_t cursor = 0;  // the bits before it are done
    std::size_t countFrom = 0;
    bool pastWanted = false;
    scan.why = scan.trusted < size ? CsvScanStop::Untrusted : CsvScanStop::End;
    for (std::size_t block = 0, at = 0; block < scan.blocks; ++block, at += CsvBlockBytes) {
        std::uint64_t usable = BitsFrom(at, cursor);
        if (scan.trusted < at + CsvBlockBytes) {
            usable &= ~BitsFrom(at, scan.trusted);
        }
        std::uint64_t fieldEnds = scan.fieldEnds[block] & usable;
        std::uint64_t lineEnds = scan.lineEnds[block] & usable;
        for (;;) {
            int bit;
            if (!pastWanted) {
                if (fieldEnds == 0) {
                    break;
                }
                bit = std::countr_zero(fieldEnds);
                if (((lineEnds >> bit) & 1) == 0) {
                    // A delimiter.
                    fieldEnds &= fieldEnds - 1;
                    std::size_t place = at + static_cast<std::size_t>(bit);
                    if (field == wanted) {
                        record->textBegin = static_cast<std::uint16_t>(fieldStart);
                        record->textEnd = static_cast<std::uint16_t>(place);
                    }
                    ++field;
                    fieldStart = place + 1;
                    if (field > wanted) {
                        countFrom = fieldStart;
                        pastWanted = true;
                    }
                    continue;
                }
            } else {
                if (lineEnds == 0) {
                    break;
                }
                bit = std::countr_zero(lineEnds);
            }
            // A line end.
            std::uint64_t taken = (std::uint64_t{2} << bit) - 1;  // all ones for bit 63
            fieldEnds &= ~taken;
            lineEnds &= ~taken;
            std::size_t place = at + static_cast<std::size_t>(bit);
            if (pastWanted) {
                record->fields = field + 1;
                if (record->fields < counted) {
                    record->fields += CountBits(scan.fieldEnds, countFrom, place);
                }
            } else if (place == recordStart) {
                record->fields = 0;  // an empty line
            } else {
                if (field == wanted) {
                    record->textBegin = static_cast<std::uint16_t>(fieldStart);
                    record->textEnd = static_cast<std::uint16_t>(place);
                }
                record->fields = field + 1;
            }
            cursor = place + 1;
            if (bytes[place] == '\r') {
                if (cursor == size) {
                    break;  // an LF may follow: the record is left for more bytes
                }
                if (bytes[cursor] == '\n') {
                    // Its bit is taken too, here or at the start of the next block.
                    ++cursor;
                    std::uint64_t lf = bit < 63 ? std::uint64_t{1} << (bit + 1) : 0;
                    fieldEnds &= ~lf;
                    lineEnds &= ~lf;
                }
            }
            record->end = static_cast<std::uint16_t>(place);
            record->next = static_cast<std::uint16_t>(cursor);
            ++record;
            ++recordCount;
            recordStart = fieldStart = cursor;
            field = 0;
            pastWanted = false;
            if (recordCount == CsvScanRecords) {
                scan.why = CsvScanStop::Full;
                scan.recordCount = recordCount;
                scan.stop = recordStart;
                return;
            }
        }
    }
    scan.recordCount = recordCount;
    scan.stop = recordStart;
}

}  // namespace

void ScanCsv(CsvScan& scan, const char* bytes, std::size_t size, char delimiter, std::size_t wanted,
             std::size_t counted) {
    FindMasks(scan, bytes, std::min(size, CsvScanBytes), delimiter);
    SplitRecords(scan, wanted, counted);
    scan.trusted = std::min(scan.trusted, scan.size);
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
