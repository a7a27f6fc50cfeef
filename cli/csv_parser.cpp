#include "csv_parser.hpp"

#include <bit>
#include <cstring>

#include "csv_scan.hpp"
#include "text.hpp"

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

// Every second byte of a two-byte character is from 0x40 up, never a quote or a line end.
bool IsSecondByte(char c) {
    return static_cast<unsigned char>(c) >= 0x40;
}

// Takes the next byte of a field into the check that the field is well-formed UTF-8 so far,
// with the sequences that Unicode lists: no overlong form, surrogate or code above U+10FFFF.
void CheckUtf8Byte(CsvParser& parser, unsigned char c) {
    if (!parser.fieldUtf8) {
        return;
    }
    if (parser.utf8Wanted > 0) {
        parser.fieldUtf8 = c >= parser.utf8Low && c <= parser.utf8High;
        --parser.utf8Wanted;
        parser.utf8Low = 0x80;
        parser.utf8High = 0xBF;
        return;
    }
    if (c < 0x80) {
        return;
    }
    parser.utf8Low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    parser.utf8High = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    parser.utf8Wanted = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : 3;
    parser.fieldUtf8 = c >= 0xC2 && c <= 0xF4;
}

// A new field starts: no pending second byte, and nothing yet against UTF-8.
void StartFieldCharacters(CsvParser& parser) {
    parser.trailNext = false;
    parser.fieldUtf8 = parser.utf8Fields;
    parser.utf8Wanted = 0;
    parser.utf8Low = 0x80;
    parser.utf8High = 0xBF;
}

// With two-byte characters, the first delimiter, CR or LF from `next` on that is not the second
// byte of a character, or `end`. A lead byte at the end leaves its second byte for the next
// read; one before a byte below 0x40 is a byte of its own, as a decoder takes it. With
// utf8Fields, a field that is well-formed UTF-8 up to the delimiter ends there whatever the
// byte before it, since such a field is read as UTF-8.
const char* DoubleByteRunEnd(CsvParser& parser, const char* next, const char* end) {
    for (; next < end; ++next) {
        unsigned char c = static_cast<unsigned char>(*next);
        bool second = parser.trailNext && IsSecondByte(*next);
        bool utf8SoFar = parser.fieldUtf8 && parser.utf8Wanted == 0;
        if (EndsUnquotedRun(parser, *next) && (!second || utf8SoFar)) {
            parser.trailNext = false;
            return next;
        }
        CheckUtf8Byte(parser, c);
        parser.trailNext = !second && parser.leadBytes[c];
    }
    return end;
}

bool Wanted(const CsvParser& parser) {
    return parser.everyField || parser.field == parser.wantedField;
}

// Past the wanted field, and once a record is known to have at least `countedFields`, only its
// end matters; not so with two-byte characters, whose second byte may look like the delimiter
// before a quote.
bool PastCountedFields(const CsvParser& parser) {
    return parser.field > parser.wantedField && parser.field + 1 >= parser.countedFields &&
           parser.leadBytes == nullptr;
}

void EndField(const CsvParser& parser) {
    if (Wanted(parser)) {
        parser.handler->fieldEnd(parser.context);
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

// Whole records read from the masks of a scan, without a look at each byte, and as the handler
// gets them.
CsvScan Scan;
CsvRecord Records[CsvScanRecords];

// The records of the scan from `next` as the handler gets them, up to the first whose wanted
// field has "" inside, which is left to the reading by bytes. Returns how many there are.
std::size_t GatherRecords(const char* next, const char* copied, std::size_t wanted) {
    std::size_t count = 0;
    for (; count < Scan.recordCount; ++count) {
        const CsvScannedRecord& record = Scan.records[count];
        CsvRecord& whole = Records[count];
        const char* recordEnd = next + record.end;
        whole.bytes = std::string_view(copied, static_cast<std::size_t>(recordEnd - copied));
        whole.text = {};
        whole.plain = true;
        whole.hasField = record.fields > wanted;
        whole.fields = record.fields;
        copied = recordEnd;
        if (!whole.hasField) {
            continue;
        }
        std::size_t textBegin = record.textBegin;
        std::size_t textEnd = record.textEnd;
        if (textEnd > textBegin && next[textBegin] == '"') {
            // The field's last byte is the quote that closes it.
            ++textBegin;
            --textEnd;
            if (textEnd > textBegin && AnyBit(Scan, Scan.quotes, textBegin, textEnd)) {
                break;
            }
        }
        if (textEnd > textBegin) {
            whole.plain =
                tarvido::IsPlainAscii(std::string_view(next + textBegin, textEnd - textBegin));
            whole.text = std::string_view(next + textBegin, textEnd - textBegin);
        }
    }
    return count;
}

// Reports a whole record through the four calls: to a handler without `records`, and for a
// record that it declines.
bool ReportRecordInPieces(const CsvHandler& handler, void* context, const CsvRecord& record) {
    if (record.hasField) {
        if (!record.text.empty()) {
            handler.text(context, record.text, record.plain);
        }
        handler.fieldEnd(context);
    }
    handler.copy(context, record.bytes);
    return handler.recordEnd(context, record.fields);
}

// Counts the lines of the scan's records from `first` up to `last`, which start at `at`, and
// moves `at` past them. Only the last one's start line is kept, as the byte reading keeps it.
void PassRecords(CsvParser& parser, std::size_t first, std::size_t last, std::size_t& at) {
    std::size_t lastStart = last - first > 1 ? Scan.records[last - 2].next : at;
    parser.line += last - first - 1;
    if (Scan.anyInnerBreaks) {
        parser.line += CountInnerLines(Scan, at, lastStart);
    }
    parser.recordLine = parser.line;
    parser.line += 1;
    if (Scan.anyInnerBreaks) {
        parser.line += CountInnerLines(Scan, lastStart, Scan.records[last - 1].end);
    }
    at = Scan.records[last - 1].next;
}

// Reads whole records from `next`, a record start, while the scan can split them, and returns
// where the reading by bytes is to take over, at a record start. Sets `resume` to where the
// scan is to be tried again.
const char* ReadScannedRecords(CsvParser& parser, const char* next, const char* end,
                               const char*& copied, const char*& resume) {
    const CsvHandler& handler = *parser.handler;
    void* context = parser.context;
    const std::size_t wanted = parser.wantedField;
    while (next < end) {
        std::size_t asked = std::min(static_cast<std::size_t>(end - next), CsvScanBytes);
        ScanCsv(Scan, next, asked, parser.delimiter, wanted);
        std::size_t count = GatherRecords(next, copied, wanted);
        std::size_t at = 0;  // the start of the next record, from `next`
        std::size_t done = 0;
        while (done < count) {
            // The handler takes what it can at once; the next record goes through its four
            // calls.
            std::size_t taken = handler.records != nullptr
                                    ? handler.records(context, Records + done, count - done)
                                    : 0;
            std::size_t passed = std::min(done + taken + 1, count);
            PassRecords(parser, done, passed, at);
            copied = next + Scan.records[passed - 1].end;
            if (done + taken == count) {
                break;
            }
            parser.stopped = !ReportRecordInPieces(handler, context, Records[done + taken]);
            done = passed;
            if (parser.stopped || parser.everyField || parser.wantedField != wanted) {
                // Stopped, or the records that follow are to be split another way.
                resume = next + at;
                return next + at;
            }
        }
        if (count < Scan.recordCount) {
            // A field with "" inside.
            resume = next + at + 1;
            return next + at;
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

void StartCsv(CsvParser& parser, char delimiter, const CsvHandler& handler, void* context) {
    parser.delimiter = delimiter;
    parser.everyField = false;
    parser.wantedField = NoField;
    parser.countedFields = 0;
    parser.leadBytes = nullptr;
    parser.utf8Fields = false;
    parser.handler = &handler;
    parser.context = context;
    parser.state = CsvState::RecordStart;
    parser.stopped = false;
    StartFieldCharacters(parser);
    parser.crBefore = false;
    parser.field = 0;
    parser.line = 1;
    parser.recordLine = 1;
}

bool FeedCsv(CsvParser& parser, std::string_view bytes) {
    if (parser.stopped) {
        return false;
    }
    const CsvHandler handler = *parser.handler;
    void* context = parser.context;
    const char* next = bytes.data();
    const char* end = next + bytes.size();  // moved to `next` when a handler stops the reading
    const char* copied = next;              // the bytes before this have been copied
    // Kept here, not in the parser, while the bytes are read: the handlers never look at it.
    CsvState state = parser.state;
    // Records of one wanted field are split from masks where they can be; not the header, nor
    // two-byte characters, whose second byte may look like the delimiter.
    const char* resume = next;  // where the masks may be tried
    // A record ends at the CR or LF at `next`: its line end follows the record end.
    auto endRecord = [&](std::size_t fields) {
        handler.copy(context, std::string_view(copied, static_cast<std::size_t>(next - copied)));
        parser.stopped = !handler.recordEnd(context, fields);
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
        if (parser.stopped) {
            end = next;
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
                if (next >= resume && !parser.everyField && parser.wantedField != NoField &&
                    parser.leadBytes == nullptr) {
                    next = ReadScannedRecords(parser, next, end, copied, resume);
                    if (parser.stopped) {
                        end = next;
                    }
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
                    EndField(parser);
                    ++parser.field;
                    ++next;
                    break;
                }
                if (*next == '\r' || *next == '\n') {
                    EndField(parser);
                    endRecord(parser.field + 1);
                    break;
                }
                StartFieldCharacters(parser);
                state = CsvState::Unquoted;
                [[fallthrough]];
            case CsvState::Unquoted: {
                const char* stop = parser.leadBytes == nullptr
                                       ? RunEnd(next, end, parser.delimiter)
                                       : DoubleByteRunEnd(parser, next, end);
                if (stop > next && Wanted(parser)) {
                    handler.text(context,
                                 std::string_view(next, static_cast<std::size_t>(stop - next)),
                                 false);
                }
                next = stop;
                if (next == end) {
                    break;
                }
                EndField(parser);
                if (*next != parser.delimiter) {
                    endRecord(parser.field + 1);
                    break;
                }
                ++parser.field;
                ++next;
                StartFieldCharacters(parser);
                // Most fields are unquoted: the next one stays in this state when it starts
                // with a byte that is plain text here.
                if (next == end || *next == '"' || EndsUnquotedRun(parser, *next)) {
                    state = CsvState::FieldStart;
                } else if (PastCountedFields(parser)) {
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
                    handler.text(context,
                                 std::string_view(next, static_cast<std::size_t>(quote - next)),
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
                        handler.text(context, std::string_view(next, 1), false);
                    }
                    ++next;
                } else if (*next == parser.delimiter) {
                    EndField(parser);
                    ++parser.field;
                    state = CsvState::FieldStart;
                    ++next;
                } else if (*next == '\r' || *next == '\n') {
                    EndField(parser);
                    endRecord(parser.field + 1);
                } else {
                    // Text after the closing quote belongs to the field.
                    StartFieldCharacters(parser);
                    state = CsvState::Unquoted;
                }
                break;
        }
    }
    parser.state = state;
    if (parser.stopped) {
        return false;
    }
    handler.copy(context, std::string_view(copied, static_cast<std::size_t>(end - copied)));
    return true;
}

bool FinishCsv(CsvParser& parser) {
    if (parser.stopped) {
        return true;
    }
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
    EndField(parser);
    parser.stopped = !parser.handler->recordEnd(parser.context, parser.field + 1);
    parser.state = CsvState::RecordStart;
    return true;
}
