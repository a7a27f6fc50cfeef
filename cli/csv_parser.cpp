#include "csv_parser.hpp"

#include <bit>
#include <cstdio>
#include <cstring>

#include "csv_scan.hpp"

namespace {

// The word scan below numbers bytes from the lowest address up.
static_assert(std::endian::native == std::endian::little, "byte scans assume little-endian");

constexpr std::uint64_t Ones = 0x0101010101010101;
constexpr std::uint64_t HighBits = 0x8080808080808080;

// The high bit of each byte of `word` that is zero, and maybe of bytes above one that is: the
// borrow can carry upwards only. The lowest bit set is always right.
std::uint64_t ZeroBytesFromLowest(std::uint64_t word) {
    return (word - Ones) & ~word & HighBits;
}

bool EndsUnquotedRun(const CsvParser& parser, char c) {
    return c == parser.delimiter || c == '\r' || c == '\n';
}

// The first `stop`, CR or LF from `next` on, or `end`; a word at a time, since most of a file
// is unquoted text.
const char* RunEnd(const char* next, const char* end, char stop) {
    std::uint64_t stops = Ones * static_cast<unsigned char>(stop);
    for (; end - next >= 8; next += 8) {
        std::uint64_t word;
        std::memcpy(&word, next, sizeof word);
        std::uint64_t found = ZeroBytesFromLowest(word ^ stops) |
                              ZeroBytesFromLowest(word ^ (Ones * '\r')) |
                              ZeroBytesFromLowest(word ^ (Ones * '\n'));
        if (found != 0) {
            return next + std::countr_zero(found) / 8;
        }
    }
    while (next < end && *next != stop && *next != '\r' && *next != '\n') {
        ++next;
    }
    return next;
}

bool Wanted(const CsvParser& parser) {
    return parser.everyField || parser.field == parser.wantedField;
}

void EndField(const CsvParser& parser, const CsvHandler& handler) {
    if (Wanted(parser)) {
        handler.fieldEnd();
    }
}

// Line ends inside a quoted run: each CR, and each LF that does not follow a CR.
void CountLines(CsvParser& parser, const char* begin, const char* end) {
    for (const char* c = begin; c < end; ++c) {
        // One test for most bytes: CR and LF are below every printable character.
        if (static_cast<unsigned char>(*c) > '\r') {
            continue;
        }
        if (*c == '\r' || (*c == '\n' && !(c == begin ? parser.crBefore : c[-1] == '\r'))) {
            ++parser.line;
        }
    }
    if (begin < end) {
        parser.crBefore = end[-1] == '\r';
    }
}

std::size_t Put(char* place, std::string_view text) {
    std::memcpy(place, text.data(), text.size());
    return text.size();
}

// Whole records read from the masks of a scan, without a look at each byte.
CsvScan Scan;

// Reads whole records from `next`, a record start, while the scan can split them, and returns
// where the reading by bytes is to take over, at a record start. Sets `resume` to where the
// scan is to be tried again.
const char* ReadScannedRecords(CsvParser& parser, const char* next, const char* end,
                               const char*& copied, const char*& resume,
                               const CsvHandler& handler) {
    const std::size_t wanted = parser.wantedField;
    while (next < end) {
        std::size_t asked = std::min(static_cast<std::size_t>(end - next), CsvScanBytes);
        ScanCsv(Scan, next, asked, parser.delimiter, wanted);
        std::size_t at = 0;  // the start of the next record, from `next`
        for (std::size_t r = 0; r < Scan.recordCount; ++r) {
            const CsvScannedRecord& record = Scan.records[r];
            if (record.fields > wanted) {
                std::size_t textBegin = record.textBegin;
                std::size_t textEnd = record.textEnd;
                if (textEnd > textBegin && next[textBegin] == '"') {
                    // The field's last byte is the quote that closes it.
                    ++textBegin;
                    --textEnd;
                    if (textEnd > textBegin && AnyBit(Scan, Scan.quotes, textBegin, textEnd)) {
                        // "" inside: left to the reading by bytes.
                        resume = next + at + 1;
                        return next + at;
                    }
                }
                if (textEnd > textBegin) {
                    bool plain = !AnyBit(Scan, Scan.special, textBegin, textEnd);
                    handler.text(std::string_view(next + textBegin, textEnd - textBegin), plain);
                }
                handler.fieldEnd();
            }
            const char* recordEnd = next + record.end;
            handler.copy(std::string_view(copied, static_cast<std::size_t>(recordEnd - copied)));
            handler.recordEnd(record.fields);
            copied = recordEnd;
            parser.recordLine = parser.line;
            parser.line += 1;
            if (Scan.anyInnerBreaks) {
                parser.line += CountInnerLines(Scan, at, record.end);
            }
            at = record.next;
        }
        const char* scanStart = next;
        next += at;
        if (Scan.why == CsvScanStop::Full ||
            (Scan.why == CsvScanStop::End && at > 0 && scanStart + asked < end)) {
            // On to the next bytes; a record that goes on past the scan is scanned again from
            // its start.
            continue;
        }
        // The bytes are read one by one past the record that the scan cannot split, and up
        // to the end of what was asked when a quote broke the masks, so that text full of
        // such quotes is not scanned again and again.
        resume = Scan.why == CsvScanStop::Untrusted ? scanStart + asked : next + 1;
        return next;
    }
    return next;
}

}  // namespace

void StartCsv(CsvParser& parser, char delimiter) {
    parser.delimiter = delimiter;
    parser.everyField = false;
    parser.wantedField = NoField;
    parser.state = CsvState::RecordStart;
    parser.crBefore = false;
    parser.field = 0;
    parser.line = 1;
    parser.recordLine = 1;
}

void FeedCsv(CsvParser& parser, std::string_view bytes, const CsvHandler& handler) {
    const char* next = bytes.data();
    const char* end = next + bytes.size();
    const char* copied = next;  // the bytes before this have been copied
    // Kept here, not in the parser, while the bytes are read: the handlers never look at it.
    CsvState state = parser.state;
    // Records of one wanted field are read from masks where they can be; the header is not.
    const bool scanned = !parser.everyField && parser.wantedField != NoField;
    const char* resume = next;  // where the masks may be tried
    // A record ends at the CR or LF at `next`: its line end follows the record end.
    auto endRecord = [&](std::size_t fields) {
        handler.copy(std::string_view(copied, static_cast<std::size_t>(next - copied)));
        handler.recordEnd(fields);
        copied = next;
        ++parser.line;
        state = CsvState::RecordStart;
        if (*next++ == '\r') {
            if (next == end) {
                state = CsvState::AfterCr;
            } else if (*next == '\n') {
                ++next;
            }
        }
    };
    while (next < end) {
        switch (state) {
            case CsvState::AfterCr:
                if (*next == '\n') {
                    ++next;
                }
                state = CsvState::RecordStart;
                break;
            case CsvState::RecordStart:
                if (scanned && next >= resume) {
                    next = ReadScannedRecords(parser, next, end, copied, resume, handler);
                    if (next == end) {
                        break;
                    }
                }
                parser.recordLine = parser.line;
                parser.field = 0;
                parser.crBefore = false;
                if (*next == '\r' || *next == '\n') {
                    // An empty line: a record of no fields.
                    endRecord(0);
                    break;
                }
                state = CsvState::FieldStart;
                [[fallthrough]];
            case CsvState::FieldStart:
                if (*next == '"') {
                    state = CsvState::Quoted;
                    ++next;
                    break;
                }
                if (*next == parser.delimiter) {
                    EndField(parser, handler);
                    ++parser.field;
                    ++next;
                    break;
                }
                if (*next == '\r' || *next == '\n') {
                    EndField(parser, handler);
                    endRecord(parser.field + 1);
                    break;
                }
                state = CsvState::Unquoted;
                [[fallthrough]];
            case CsvState::Unquoted: {
                const char* stop = RunEnd(next, end, parser.delimiter);
                if (stop > next && Wanted(parser)) {
                    handler.text(std::string_view(next, static_cast<std::size_t>(stop - next)),
                                 false);
                }
                next = stop;
                if (next == end) {
                    break;
                }
                EndField(parser, handler);
                if (*next != parser.delimiter) {
                    endRecord(parser.field + 1);
                    break;
                }
                ++parser.field;
                ++next;
                // Most fields are unquoted: the next one stays in this state when it starts
                // with a byte that is plain text here.
                if (next == end || *next == '"' || EndsUnquotedRun(parser, *next)) {
                    state = CsvState::FieldStart;
                } else if (parser.field > parser.wantedField) {
                    state = CsvState::Rest;
                }
                break;
            }
            case CsvState::Rest: {
                // Past the wanted field, a field matters only when it starts with a quote.
                const char* stop = RunEnd(next, end, '"');
                next = stop;
                if (next == end) {
                    if (end[-1] == parser.delimiter) {
                        state = CsvState::FieldStart;
                    }
                    break;
                }
                if (*next != '"') {
                    endRecord(parser.field + 1);
                } else if (next > bytes.data() && next[-1] == parser.delimiter) {
                    state = CsvState::Quoted;
                    ++next;
                } else {
                    ++next;  // a plain character inside an unquoted field
                }
                break;
            }
            case CsvState::Quoted: {
                const void* found = std::memchr(next, '"', static_cast<std::size_t>(end - next));
                const char* quote = found ? static_cast<const char*>(found) : end;
                CountLines(parser, next, quote);
                if (quote > next && Wanted(parser)) {
                    handler.text(std::string_view(next, static_cast<std::size_t>(quote - next)),
                                 false);
                }
                next = quote;
                if (next < end) {
                    parser.crBefore = false;
                    state = CsvState::QuoteInQuoted;
                    ++next;
                }
                break;
            }
            case CsvState::QuoteInQuoted:
                if (*next == '"') {
                    // "" inside quotes: the second is the text.
                    state = CsvState::Quoted;
                    if (Wanted(parser)) {
                        handler.text(std::string_view(next, 1), false);
                    }
                    ++next;
                } else if (*next == parser.delimiter) {
                    EndField(parser, handler);
                    ++parser.field;
                    state = CsvState::FieldStart;
                    ++next;
                } else if (*next == '\r' || *next == '\n') {
                    EndField(parser, handler);
                    endRecord(parser.field + 1);
                } else {
                    // Text after the closing quote belongs to the field.
                    state = CsvState::Unquoted;
                }
                break;
        }
    }
    parser.state = state;
    handler.copy(std::string_view(copied, static_cast<std::size_t>(end - copied)));
}

bool FinishCsv(CsvParser& parser, const CsvHandler& handler) {
    switch (parser.state) {
        case CsvState::RecordStart:
        case CsvState::AfterCr:
            return true;
        case CsvState::Quoted:
            return false;
        case CsvState::FieldStart:
        case CsvState::Unquoted:
        case CsvState::Rest:
        case CsvState::QuoteInQuoted:
            break;
    }
    EndField(parser, handler);
    handler.recordEnd(parser.field + 1);
    parser.state = CsvState::RecordStart;
    return true;
}

namespace {

// The appended fields, composed once for the delimiter and padded, so that writing a verdict
// takes copies of fixed size only: the start of each valid verdict (the delimiter, "valid" and
// the kind, with delimiters) and each whole invalid one, the last for a missing field.
constexpr std::size_t ValidHeadBytes = 16;
constexpr std::size_t InvalidBytes = 40;
constexpr int KindCount = static_cast<int>(IdKind::Entity) + 1;
constexpr int ReasonCount = static_cast<int>(IdReason::WrongControlType) + 1;
char ComposedFor = '\0';
char ValidHeads[KindCount][ValidHeadBytes + 1];
std::size_t ValidHeadSizes[KindCount];
char Invalids[ReasonCount + 1][InvalidBytes + 1];
std::size_t InvalidSizes[ReasonCount + 1];

void ComposeVerdictFields(char delimiter) {
    for (int k = 0; k < KindCount; ++k) {
        std::string_view name = KindName(static_cast<IdKind>(k));
        ValidHeadSizes[k] = static_cast<std::size_t>(
            std::snprintf(ValidHeads[k], sizeof ValidHeads[k], "%cvalid%c%.*s%c", delimiter,
                          delimiter, static_cast<int>(name.size()), name.data(), delimiter));
    }
    for (int r = 0; r <= ReasonCount; ++r) {
        std::string_view name =
            r == ReasonCount ? "missing-field" : ReasonName(static_cast<IdReason>(r));
        InvalidSizes[r] = static_cast<std::size_t>(std::snprintf(
            Invalids[r], sizeof Invalids[r], "%cinvalid%c%c%c%.*s", delimiter, delimiter, delimiter,
            delimiter, static_cast<int>(name.size()), name.data()));
    }
    ComposedFor = delimiter;
}

}  // namespace

std::size_t WriteVerdictFields(char* place, char delimiter, bool first, const IdVerdict* verdict) {
    if (ComposedFor != delimiter) {
        ComposeVerdictFields(delimiter);
    }
    // Without the leading delimiter, everything is copied from one byte further on.
    std::size_t skip = first ? 1 : 0;
    if (verdict == nullptr || verdict->reason != IdReason::None) {
        auto r = verdict == nullptr ? ReasonCount : static_cast<int>(verdict->reason);
        std::memcpy(place, Invalids[r] + skip, InvalidBytes);
        return InvalidSizes[r] - skip;
    }
    auto k = static_cast<int>(verdict->kind);
    std::size_t size = ValidHeadSizes[k] - skip;
    std::memcpy(place, ValidHeads[k] + skip, ValidHeadBytes);
    std::memcpy(place + size, verdict->normalised, IdLength);
    place[size + IdLength] = delimiter;
    return size + IdLength + 1;
}

std::size_t WriteHeaderFields(char* place, char delimiter, bool first) {
    std::size_t size = 0;
    for (std::string_view name : {"check", "kind", "normal", "reason"}) {
        if (!first || size > 0) {
            place[size++] = delimiter;
        }
        size += Put(place + size, name);
    }
    return size;
}
