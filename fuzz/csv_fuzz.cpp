// libFuzzer target for the CSV reader: fed in pieces of any size, the output with the appended
// fields taken out is the input byte for byte, and the records, their fields and their verdicts
// are those of a plain reading of the whole input that follows Python's csv module line by
// line (its reader's states, with the end of each line as an event of its own), with --check's
// verdict on each field.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "csv_parser.hpp"
#include "encoding.hpp"
#include "identifier.hpp"
#include "identifier_text.hpp"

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
};

void SaveField(Reading& r) {
    r.fields.push_back(r.field);
    r.field.clear();
}

void EndRecordAt(Reading& r, int c) {
    SaveField(r);
    r.state = c == EndOfLine ? State::StartRecord : State::EatCrnl;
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

// The records of the whole input, read line by line; false when it ends inside quotes.
bool ReadWhole(std::string_view input, char delimiter, std::vector<Record>& records) {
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
            ProcessChar(r, static_cast<unsigned char>(input[i]));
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

// The streamed reading.
CsvParser Parser;
std::string Output;
std::string WantedText;
std::vector<std::string> StreamedTexts;
std::vector<std::size_t> StreamedFieldCounts;

void Copy(std::string_view bytes) {
    Output += bytes;
}

void Text(std::string_view text, bool plain) {
    WantedText += text;
    AddIdentifierPiece(text, plain);
}

void FieldEnd() {}

void RecordEnd(std::size_t fields) {
    char place[AppendedFieldsRoom];
    std::size_t size;
    if (fields > Parser.wantedField) {
        IdVerdict verdict = FinishPieces(false);
        size = WriteVerdictFields(place, Parser.delimiter, fields == 0, &verdict);
    } else {
        DropPieces();
        size = WriteVerdictFields(place, Parser.delimiter, fields == 0, nullptr);
    }
    Output.append(place, size);
    StreamedTexts.push_back(WantedText);
    StreamedFieldCounts.push_back(fields);
    WantedText.clear();
}

constexpr CsvHandler Handler = {Copy, Text, FieldEnd, RecordEnd};

// What --check says of the field, as the appended fields.
std::string ExpectedFields(const Record& record, std::size_t wanted, char delimiter) {
    char place[AppendedFieldsRoom];
    bool first = record.fields.empty();
    if (record.fields.size() <= wanted) {
        return std::string(place, WriteVerdictFields(place, delimiter, first, nullptr));
    }
    IdVerdict verdict = CheckIdentifier(InWindows1252(record.fields[wanted], false), false);
    return std::string(place, WriteVerdictFields(place, delimiter, first, &verdict));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const char delimiters[] = {',', ';', '\t', '|'};
    char delimiter = delimiters[data[0] & 3];
    std::size_t wanted = (data[0] >> 2) & 3;
    TextEncoding encoding = (data[0] & 0x10) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    std::string error;
    UseEncodings(encoding, encoding, encoding, error);
    // Small pieces, or the whole input at once, which the scan of 64-byte blocks reads.
    std::size_t pieceSize = data[1] < 128 ? 1 + data[1] % 64 : size;
    std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

    StartCsv(Parser, delimiter);
    Parser.wantedField = wanted;
    Output.clear();
    WantedText.clear();
    StreamedTexts.clear();
    StreamedFieldCounts.clear();
    DropPieces();
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        FeedCsv(Parser, input.substr(at, pieceSize), Handler);
    }
    bool closed = FinishCsv(Parser, Handler);

    std::vector<Record> records;
    Require(ReadWhole(input, delimiter, records) == closed, "the same inputs end inside quotes");
    Require(StreamedFieldCounts.size() == records.size(), "the same number of records");
    std::string expected;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        // Past the wanted field, fields are not counted.
        Require(
            StreamedFieldCounts[i] == record.fields.size() ||
                (StreamedFieldCounts[i] > wanted && StreamedFieldCounts[i] < record.fields.size()),
            "the same number of fields");
        Require(StreamedTexts[i] ==
                    (wanted < record.fields.size() ? record.fields[wanted] : std::string()),
                "the same text of the wanted field");
        expected += input.substr(copied, record.textEnd - copied);
        expected += ExpectedFields(record, wanted, delimiter);
        copied = record.textEnd;
    }
    expected += input.substr(copied);
    Require(Output == expected, "the input, with the verdicts before each record's line end");
    return 0;
}
