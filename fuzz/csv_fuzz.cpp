// libFuzzer target for the CSV reader: fed in pieces of any size, the output with the appended
// fields taken out is the input byte for byte (empty lines get none, short records are filled
// up to the first record's width), and the records, their fields and their verdicts
// are those of a plain reading of the whole input that follows Python's csv module line by
// line (its reader's states, with the end of each line as an event of its own), with --check's
// verdict on each field.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "csv_parser.hpp"
#include "identifier.hpp"
#include "identifier_text.hpp"
#include "text.hpp"
#include "text_encoding.hpp"
#include "verdict_text.hpp"
#include "windows1252.hpp"

using namespace tarvido;

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The plain reading.
struct Record {
    std::vector<std::string> fields;
    std::size_t textEnd;  // where its last line's line end begins
};

enum class State { StartRecord, StartField, InField, InQuoted, QuoteInQuoted, EatCrnl };
constexpr int EndOfLine = -1;

struct Reading {
    char delimiter;
    State state = State::StartRecord;
    std::vector<std::string> fields;
    std::string field;
    std::string run;  // the field's bytes since it started or since its closing quote
};

void SaveField(Reading& r) {
    r.fields.push_back(r.field);
    r.field.clear();
    r.run.clear();
}

void EndRecordAt(Reading& r, int c) {
    SaveField(r);
    r.state = c == EndOfLine ? State::StartRecord : State::EatCrnl;
}

// `c` is the second byte of a two-byte character: text, whatever it looks like.
void ProcessSecondByte(Reading& r, int c) {
    r.field += static_cast<char>(c);
    if (r.state != State::InQuoted) {
        r.run += static_cast<char>(c);
        r.state = State::InField;
    }
}

void ProcessChar(Reading& r, int c) {
    bool lineBreak = c == '\n' || c == '\r';
    switch (r.state) {
        case State::StartRecord:
            if (c == EndOfLine) {
                return;
            }
            if (lineBreak) {
                r.state = State::EatCrnl;
                return;
            }
            r.state = State::StartField;
            [[fallthrough]];
        case State::StartField:
            if (lineBreak || c == EndOfLine) {
                EndRecordAt(r, c);
            } else if (c == '"') {
                r.state = State::InQuoted;
            } else if (c == r.delimiter) {
                SaveField(r);
            } else {
                r.field += static_cast<char>(c);
                r.run = static_cast<char>(c);
                r.state = State::InField;
            }
            return;
        case State::InField:
            if (lineBreak || c == EndOfLine) {
                EndRecordAt(r, c);
            } else if (c == r.delimiter) {
                SaveField(r);
                r.state = State::StartField;
            } else {
                r.field += static_cast<char>(c);
                r.run += static_cast<char>(c);
            }
            return;
        case State::InQuoted:
            if (c == '"') {
                r.state = State::QuoteInQuoted;
            } else if (c != EndOfLine) {
                r.field += static_cast<char>(c);
            }
            return;
        case State::QuoteInQuoted:
            if (c == '"') {
                r.field += '"';
                r.state = State::InQuoted;
            } else if (c == r.delimiter) {
                SaveField(r);
                r.state = State::StartField;
            } else if (lineBreak || c == EndOfLine) {
                EndRecordAt(r, c);
            } else {
                r.field += static_cast<char>(c);
                r.run = static_cast<char>(c);
                r.state = State::InField;
            }
            return;
        case State::EatCrnl:
            if (c == EndOfLine) {
                r.state = State::StartRecord;
            }
            return;
    }
}

// With `utf8Fields`, a delimiter after a lead byte still ends an unquoted field that is
// well-formed UTF-8 up to it, as a reader that decodes each field as UTF-8 where it can splits.
bool EndsUtf8Field(const Reading& r, bool utf8Fields, unsigned char next) {
    std::size_t cut = 0;
    return utf8Fields && r.state == State::InField &&
           next == static_cast<unsigned char>(r.delimiter) && IsUtf8(r.run, true, cut);
}

// The records of the whole input, read line by line; false when it ends inside quotes.
// With `leadBytes`, a lead byte and a byte from 0x40 up after it are one character.
bool ReadWhole(std::string_view input, char delimiter, const bool* leadBytes, bool utf8Fields,
               std::vector<Record>& records) {
    Reading r;
    r.delimiter = delimiter;
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t textEnd = input.find_first_of("\r\n", at);
        std::size_t lineEnd = textEnd == std::string_view::npos ? input.size() : textEnd + 1;
        if (textEnd == std::string_view::npos) {
            textEnd = input.size();
        } else if (input[textEnd] == '\r' && lineEnd < input.size() && input[lineEnd] == '\n') {
            ++lineEnd;
        }
        for (std::size_t i = at; i < lineEnd; ++i) {
            auto c = static_cast<unsigned char>(input[i]);
            ProcessChar(r, c);
            if (leadBytes != nullptr && leadBytes[c] && i + 1 < lineEnd &&
                static_cast<unsigned char>(input[i + 1]) >= 0x40 &&
                !EndsUtf8Field(r, utf8Fields, static_cast<unsigned char>(input[i + 1]))) {
                ProcessSecondByte(r, static_cast<unsigned char>(input[++i]));
            }
        }
        ProcessChar(r, EndOfLine);
        if (r.state == State::StartRecord) {
            records.push_back({r.fields, textEnd});
            r.fields.clear();
        }
        at = lineEnd;
    }
    return r.state != State::InQuoted;
}

// The streamed reading, with the fields appended as the CSV mode appends them: nothing on an
// empty line, and a short record filled up to the first record's width.
struct Streamed {
    CsvParser parser;
    VerdictTexts verdicts;
    std::size_t width = NoField;
    std::string output;
    std::string wantedText;
    std::vector<std::string> texts;
    std::vector<std::size_t> fieldCounts;
    std::size_t taken = 0;  // how many records it takes whole from each offer
};

std::string AppendedFields(const VerdictTexts& verdicts, char delimiter, std::size_t fields,
                           std::size_t width, const IdVerdict* verdict) {
    if (fields == 0) {
        return {};
    }
    char place[VerdictRoom];
    std::string added(fields < width ? width - fields : 0, delimiter);
    added += delimiter;
    return added.append(place, WriteVerdict(verdicts, place, verdict));
}

void Copy(void* context, std::string_view bytes) {
    static_cast<Streamed*>(context)->output += bytes;
}

void Text(void* context, std::string_view text, bool plain) {
    for (char c : text) {
        Require(!plain || (c != '\0' && static_cast<unsigned char>(c) < 0x80),
                "a plain piece is ASCII without NUL");
    }
    static_cast<Streamed*>(context)->wantedText += text;
    AddIdentifierPiece(text, plain);
}

void FieldEnd(void*) {}

bool RecordEnd(void* context, std::size_t fields) {
    Streamed& s = *static_cast<Streamed*>(context);
    if (fields > 0 && s.width == NoField) {
        s.width = fields;
        s.parser.countedFields = fields;
    }
    if (fields > s.parser.wantedField) {
        IdVerdict verdict = FinishPieces(false);
        s.output += AppendedFields(s.verdicts, s.parser.delimiter, fields, s.width, &verdict);
    } else {
        DropPieces();
        s.output += AppendedFields(s.verdicts, s.parser.delimiter, fields, s.width, nullptr);
    }
    s.texts.push_back(s.wantedText);
    s.fieldCounts.push_back(fields);
    s.wantedText.clear();
    return true;
}

// Whole records, as the CSV mode takes them once the width is known; the record after the
// last one taken gets the four calls.
std::size_t Records(void* context, const CsvRecord* records, std::size_t count) {
    Streamed& s = *static_cast<Streamed*>(context);
    Require(s.wantedText.empty(), "no piece of the field before a record taken whole");
    if (s.width == NoField) {
        return 0;
    }
    std::size_t taken = std::min(count, s.taken);
    for (std::size_t r = 0; r < taken; ++r) {
        const CsvRecord& record = records[r];
        Require(record.hasField == (record.fields > s.parser.wantedField), "the field is there");
        Require(record.hasField || record.text.empty(), "no text without the field");
        for (char c : record.text) {
            Require(!record.plain || (c != '\0' && static_cast<unsigned char>(c) < 0x80),
                    "a plain field is ASCII without NUL");
        }
        s.output += record.bytes;
        if (record.hasField) {
            IdVerdict verdict = CheckIdentifier(InWindows1252(record.text, record.plain), false);
            s.output +=
                AppendedFields(s.verdicts, s.parser.delimiter, record.fields, s.width, &verdict);
        } else {
            s.output +=
                AppendedFields(s.verdicts, s.parser.delimiter, record.fields, s.width, nullptr);
        }
        s.texts.emplace_back(record.text);
        s.fieldCounts.push_back(record.fields);
    }
    return taken;
}

constexpr CsvHandler Handler = {Copy, Text, FieldEnd, RecordEnd, Records};

// What --check says of the field, as the appended fields.
std::string ExpectedFields(const VerdictTexts& verdicts, const Record& record, std::size_t wanted,
                           char delimiter, std::size_t width) {
    std::size_t fields = record.fields.size();
    if (fields <= wanted) {
        return AppendedFields(verdicts, delimiter, fields, width, nullptr);
    }
    IdVerdict verdict = CheckIdentifier(InWindows1252(record.fields[wanted], false), false);
    return AppendedFields(verdicts, delimiter, fields, width, &verdict);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const char delimiters[] = {',', ';', '\t', '|'};
    char delimiter = delimiters[data[0] & 3];
    // Two-byte characters as in GBK, with a delimiter that can be their second byte.
    bool doubleBytes = (data[0] & 0x20) != 0;
    bool leadBytes[256] = {};
    for (int b = 0x81; b < 0xFF; ++b) {
        leadBytes[b] = doubleBytes;
    }
    if (doubleBytes) {
        delimiter = (data[0] & 0x40) ? '|' : '\\';
    }
    // The records may be UTF-8 too, field by field, as Windows reads a file without a mark.
    bool utf8Fields = doubleBytes && (data[0] & 0x80) != 0;
    std::size_t wanted = (data[0] >> 2) & 3;
    TextEncoding encoding = (data[0] & 0x10) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    std::string error;
    UseEncodings(encoding, encoding, encoding, error);
    // Small pieces, or the whole input at once, which the scan of 64-byte blocks reads.
    std::size_t pieceSize = data[1] < 128 ? 1 + data[1] % 64 : size;
    std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

    Streamed s;
    // None, some or all of the records that the scan splits are taken whole.
    constexpr std::size_t Takes[] = {0, 1, 3, NoField};
    s.taken = Takes[((data[1] >> 6) & 1) * 2 + (size & 1)];
    StartCsv(s.parser, delimiter, Handler, &s);
    ComposeVerdictTexts(s.verdicts, delimiter, "", "");
    s.parser.wantedField = wanted;
    s.parser.countedFields = NoField;
    if (doubleBytes) {
        s.parser.leadBytes = leadBytes;
        s.parser.utf8Fields = utf8Fields;
    }
    DropPieces();
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        FeedCsv(s.parser, input.substr(at, pieceSize));
    }
    bool closed = FinishCsv(s.parser);

    std::vector<Record> records;
    Require(ReadWhole(input, delimiter, doubleBytes ? leadBytes : nullptr, utf8Fields, records) ==
                closed,
            "the same inputs end inside quotes");
    Require(s.fieldCounts.size() == records.size(), "the same number of records");
    std::string expected;
    std::size_t copied = 0;
    std::size_t width = NoField;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        std::size_t fields = record.fields.size();
        if (fields > 0 && width == NoField) {
            width = fields;
        }
        // Past the wanted field and the first record's width, fields are not counted.
        std::size_t counted = std::max(wanted + 1, width);
        Require(s.fieldCounts[i] == fields ||
                    (s.fieldCounts[i] >= counted && s.fieldCounts[i] < fields),
                "the same number of fields");
        Require(s.texts[i] == (wanted < fields ? record.fields[wanted] : std::string()),
                "the same text of the wanted field");
        expected += input.substr(copied, record.textEnd - copied);
        expected += ExpectedFields(s.verdicts, record, wanted, delimiter, width);
        copied = record.textEnd;
    }
    expected += input.substr(copied);
    Require(s.output == expected, "the input, with the verdicts before each record's line end");
    return 0;
}
