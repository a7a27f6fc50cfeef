// The structure of CSV text found 64 bytes at a time: bit masks of the quotes, delimiters and
// line breaks (CR or LF) of a block, the quoted regions from the quotes (each quote toggles,
// carried from block to block), and from them the delimiters and line ends that count.
// Platform-free, no I/O.
//
// Toggling is how the CSV reader reads quotes only while every quote opens a field or closes
// one: a quote that opens must follow a delimiter, a line end, a closing quote or the start of
// the scan, and a quote that closes must come before a delimiter, a line end or a quote that
// opens ("" inside quotes is a close and an open). The scan stops trusting its masks at the
// first quote that breaks this, and says where.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// The masks of one block: bit i stands for byte i.
struct CsvBlockBits {
    std::uint64_t quotes;
    std::uint64_t delimiters;
    std::uint64_t lineBreaks;  // CR or LF
};

inline constexpr std::size_t CsvBlockBytes = 64;

// The masks of 64 bytes, with vector compares where the machine has them (SSE2).
CsvBlockBits FindBlockBits(const char* block, char delimiter);
// The masks of up to 64 bytes, a word at a time: for the end of the input, and machines
// without vectors. The bits past `size` are clear.
CsvBlockBits FindBytesBits(const char* bytes, std::size_t size, char delimiter);

// Bit i set when the quotes at and before i toggle into quotes: a prefix XOR of `quotes`, from
// `carry` (all ones inside quotes, else zero), which is updated for the next block.
std::uint64_t QuotedBits(std::uint64_t quotes, std::uint64_t& carry);

// At most this much is scanned at once, so that text that the masks cannot read costs little
// to scan again.
inline constexpr std::size_t CsvScanBytes = 4096;
inline constexpr std::size_t CsvScanBlocks = CsvScanBytes / CsvBlockBytes;
inline constexpr std::size_t NoBit = static_cast<std::size_t>(-1);

// A record that the scan split, by offsets from the scan's start.
struct CsvScannedRecord {
    std::uint16_t textBegin;  // the wanted field, quotes included, when the record has it
    std::uint16_t textEnd;
    std::uint16_t end;   // where the line end begins
    std::uint16_t next;  // past the line end
    std::size_t fields;  // exactly
};

// Why the scan stopped splitting records at `stop`.
enum class CsvScanStop {
    End,        // the bytes end: the record there is not whole, or there is none
    Untrusted,  // a quote that breaks toggling comes before the record's line end
    Full,       // the list of records is full
};

inline constexpr std::size_t CsvScanRecords = 256;

// The masks of bytes that start at a record, by offset from their start, and their records.
struct CsvScan {
    const char* bytes;
    std::size_t size;
    std::size_t blocks;
    // Up to here every quote opens or closes a field, so that the masks are right; `size`
    // when all are.
    std::size_t trusted;
    // With a clear word past the last block.
    std::uint64_t fieldEnds[CsvScanBlocks + 1];  // delimiters, CR and LF outside quotes
    std::uint64_t lineEnds[CsvScanBlocks + 1];   // CR and LF outside quotes
    std::uint64_t innerBreaks[CsvScanBlocks];    // CR and LF inside quotes
    bool anyInnerBreaks;
    std::uint64_t quotes[CsvScanBlocks];
    CsvScannedRecord records[CsvScanRecords];
    std::size_t recordCount;
    std::size_t stop;  // where the first record that is not in the list starts
    CsvScanStop why;
};

// Scans up to CsvScanBytes of `bytes`, which start at a record, and splits the whole records
// that the masks give, finding field `wanted` (from 0).
void ScanCsv(CsvScan& scan, const char* bytes, std::size_t size, char delimiter,
             std::size_t wanted);

// The offset of the first bit set at or after `from` in `masks`, or NoBit.
inline std::size_t NextBit(const CsvScan& scan, const std::uint64_t* masks, std::size_t from) {
    std::size_t block = from / CsvBlockBytes;
    if (block >= scan.blocks) {
        return NoBit;
    }
    std::uint64_t bits = masks[block] & (~std::uint64_t{0} << (from % CsvBlockBytes));
    while (bits == 0) {
        if (++block == scan.blocks) {
            return NoBit;
        }
        bits = masks[block];
    }
    return block * CsvBlockBytes + static_cast<std::size_t>(std::countr_zero(bits));
}

// Whether a bit is set in `masks` from `from` up to, not including, `to`, which lie in the scan.
inline bool AnyBit(const CsvScan& scan, const std::uint64_t* masks, std::size_t from,
                   std::size_t to) {
    std::size_t block = from / CsvBlockBytes;
    if (block == (to - 1) / CsvBlockBytes) {
        // Most fields lie in one block.
        std::uint64_t bits = masks[block] >> (from % CsvBlockBytes);
        return (bits & (~std::uint64_t{0} >> (CsvBlockBytes - (to - from)))) != 0;
    }
    return NextBit(scan, masks, from) < to;
}

// The lines that end inside quotes from `from` up to, not including, `to`: each CR, and each
// LF that does not follow a CR.
std::size_t CountInnerLines(const CsvScan& scan, std::size_t from, std::size_t to);
