// libFuzzer target for the CSV scan: the vector masks of a block are those of the word-at-a-time
// path and of a plain byte loop, wherever the block starts in the input; and a scan from any
// offset gives, byte for byte, the quoted regions, field ends, line ends and the first quote
// that breaks the toggling that a plain reading of the same bytes gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "csv_scan.hpp"
#include "text.hpp"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool Bit(std::uint64_t mask, std::size_t i) {
    return ((mask >> i) & 1) != 0;
}

void CompareBlockBits(const CsvBlockBits& a, const CsvBlockBits& b, const char* what) {
    Require(a.quotes == b.quotes && a.delimiters == b.delimiters && a.lineBreaks == b.lineBreaks,
            what);
}

// The masks of `size` bytes, one byte at a time.
CsvBlockBits PlainBits(const char* bytes, std::size_t size, char delimiter) {
    CsvBlockBits bits{};
    for (std::size_t i = 0; i < size; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        std::uint64_t bit = std::uint64_t{1} << i;
        bits.quotes |= c == '"' ? bit : 0;
        bits.delimiters |= c == static_cast<unsigned char>(delimiter) ? bit : 0;
        bits.lineBreaks |= c == '\r' || c == '\n' ? bit : 0;
    }
    return bits;
}

bool IsEnd(char c, char delimiter) {
    return c == delimiter || c == '\r' || c == '\n';
}

// The scan from `bytes`, read one byte at a time.
void CheckScan(std::string_view bytes, char delimiter, std::size_t wanted) {
    static CsvScan scan;
    ScanCsv(scan, bytes.data(), bytes.size(), delimiter, wanted);
    std::size_t size = std::min(bytes.size(), CsvScanBytes);
    Require(scan.size <= size && scan.trusted <= scan.size, "the scan stays in its bytes");
    bool inside = false;
    bool previousCloses = false;
    std::size_t trusted = size;
    std::size_t innerLines = 0;
    for (std::size_t i = 0; i < size; ++i) {
        char c = bytes[i];
        bool opens = c == '"' && !inside;
        bool closes = c == '"' && inside;
        inside = inside != (c == '"');
        if (trusted == size) {
            if (opens && i > 0 && !IsEnd(bytes[i - 1], delimiter) && !previousCloses) {
                trusted = i;
            }
            bool nextAllows = i + 1 < size &&
                              (IsEnd(bytes[i + 1], delimiter) || (bytes[i + 1] == '"' && !inside));
            if (closes && !nextAllows) {
                trusted = i;
            }
        }
        previousCloses = closes;
        if (i >= scan.size) {
            continue;
        }
        std::size_t block = i / CsvBlockBytes;
        std::size_t bit = i % CsvBlockBytes;
        bool end = IsEnd(c, delimiter);
        bool lineBreak = c == '\r' || c == '\n';
        Require(Bit(scan.fieldEnds[block], bit) == (end && !inside), "field ends outside quotes");
        Require(Bit(scan.lineEnds[block], bit) == (lineBreak && !inside),
                "line ends outside quotes");
        Require(Bit(scan.innerBreaks[block], bit) == (lineBreak && inside),
                "line breaks inside quotes");
        Require(Bit(scan.quotes[block], bit) == (c == '"'), "quotes");
        if (lineBreak && inside && (c == '\r' || bytes[i - 1] != '\r')) {
            ++innerLines;
        }
    }
    // The scan stops at the block of the first broken quote, or when its list of records is
    // full; up to there it has every block.
    Require(scan.trusted == std::min(trusted, scan.size), "the first quote that breaks toggling");
    Require(trusted < size || scan.size == size || scan.why == CsvScanStop::Full,
            "a whole scan when no quote breaks toggling");
    Require(scan.stop <= scan.trusted, "records only where the quotes are trusted");
    // The records follow each other, each ending at a line end outside quotes.
    std::size_t recordStart = 0;
    for (std::size_t r = 0; r < scan.recordCount; ++r) {
        const CsvScannedRecord& record = scan.records[r];
        Require(record.end >= recordStart && record.end < scan.trusted &&
                    Bit(scan.lineEnds[record.end / CsvBlockBytes], record.end % CsvBlockBytes),
                "a record ends at a line end outside quotes");
        Require(record.next == record.end + 1 + (bytes.substr(record.end, 2) == "\r\n"),
                "the line end is CR, LF or CRLF");
        // Its fields, and the wanted one, from the field ends checked above.
        std::size_t fields = record.end > recordStart ? 1 : 0;
        std::size_t textBegin = recordStart;
        for (std::size_t i = recordStart; i < record.end; ++i) {
            if (Bit(scan.fieldEnds[i / CsvBlockBytes], i % CsvBlockBytes)) {
                if (fields == wanted + 1) {
                    Require(record.textBegin == textBegin && record.textEnd == i,
                            "the wanted field");
                }
                ++fields;
                textBegin = i + 1;
            }
        }
        Require(record.fields == fields, "every field counted");
        Require(
            fields != wanted + 1 || (record.textBegin == textBegin && record.textEnd == record.end),
            "the wanted field, last in its record");
        recordStart = record.next;
    }
    Require(scan.stop == recordStart, "the scan stops where its last record ends");
    Require(CountInnerLines(scan, 0, scan.size) == innerLines, "lines inside quotes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const char delimiters[] = {',', ';', '\t', '|'};
    char delimiter = delimiters[data[0] & 3];
    std::size_t start = data[1];
    std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

    // The blocks of the input from its start and from an offset that the input chooses, so
    // that a block edge may fall between any two bytes.
    for (std::size_t from : {std::size_t{0}, start % CsvBlockBytes}) {
        std::string_view rest = from < input.size() ? input.substr(from) : std::string_view();
        for (std::size_t at = 0; at < rest.size(); at += CsvBlockBytes) {
            std::size_t length = std::min(CsvBlockBytes, rest.size() - at);
            CsvBlockBits plain = PlainBits(rest.data() + at, length, delimiter);
            CompareBlockBits(FindBytesBits(rest.data() + at, length, delimiter), plain,
                             "the word masks are the byte masks");
            bool plainText = true;
            for (char c : rest.substr(at, length)) {
                plainText = plainText && c != '\0' && static_cast<unsigned char>(c) < 0x80;
            }
            Require(tarvido::IsPlainAscii(rest.substr(at, length)) == plainText, "plain text");
            if (length == CsvBlockBytes) {
                CompareBlockBits(FindBlockBits(rest.data() + at, delimiter), plain,
                                 "the vector masks are the byte masks");
            }
        }
    }
    // Scans from the start, and from an offset the input chooses.
    std::size_t wanted = (data[0] >> 2) & 3;
    CheckScan(input, delimiter, wanted);
    if (start < input.size()) {
        CheckScan(input.substr(start), delimiter, wanted);
    }
    return 0;
}
