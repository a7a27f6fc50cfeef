#include "csv_mode.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "csv_parser.hpp"
#include "encoding.hpp"
#include "exit_status.hpp"
#include "identifier_text.hpp"
#include "line_input.hpp"
#include "output.hpp"
#include "platform_io.hpp"

namespace {

// The start of the input is held until the first record has ended for every delimiter that
// could be chosen, or until this much has come, so that it decides the delimiter.
constexpr std::size_t HoldBytes = 1 << 20;
// Header names are compared and listed up to this length; a longer one never matches.
constexpr std::size_t HeaderNameBytes = 1024;
// The list of header names in a usage error stops at about this length.
constexpr std::size_t NameListBytes = 2000;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool Strict = false;
bool AllValid = true;
CsvParser Parser;
std::string_view ColumnText;        // COL as given
std::size_t ColumnIndex = NoField;  // the field checked, from 0, once known

// The header, while its first record is read and COL is a name.
bool InHeader = false;
std::string ColumnName;  // in Windows-1252, without surrounding blanks
std::string HeaderField;
bool HeaderFieldCut = false;
std::size_t HeaderFieldIndex = 0;
std::size_t FoundField = NoField;
std::string HeaderNames;  // for the usage error, in the locale's character set
std::string Shown;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view WithoutBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// A header name for the usage error: in the character set of the messages, with "?" for control
// characters, so that a file cannot send the terminal commands.
void ListHeaderName(std::string_view name) {
    if (HeaderNames.size() > NameListBytes) {
        return;
    }
    if (!HeaderNames.empty()) {
        HeaderNames += ", ";
    }
    EncodeArgumentFromWindows1252(name, Shown);
    for (char& c : Shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    HeaderNames += "\"" + Shown + (HeaderFieldCut ? "...\"" : "\"");
    if (HeaderNames.size() > NameListBytes) {
        HeaderNames += ", ...";
    }
}

void HeaderText(std::string_view text) {
    std::size_t room = HeaderNameBytes - HeaderField.size();
    if (text.size() > room) {
        HeaderFieldCut = true;
        text = text.substr(0, room);
    }
    HeaderField += text;
}

void HeaderFieldEnd() {
    std::string_view name = WithoutBlanks(InWindows1252(HeaderField, false));
    if (!HeaderFieldCut && FoundField == NoField && SameIgnoringAsciiCase(name, ColumnName)) {
        FoundField = HeaderFieldIndex;
    }
    ListHeaderName(name);
    HeaderField.clear();
    HeaderFieldCut = false;
    ++HeaderFieldIndex;
}

void HeaderEnd(std::size_t fields) {
    InHeader = false;
    if (Parser.everyField) {
        Parser.everyField = false;
        if (FoundField == NoField) {
            PrintError("--column=" + std::string(ColumnText) +
                       ": no such name in the header, whose names are " +
                       (fields == 0 ? std::string("none") : HeaderNames) + " (try --help)");
            // Nothing has been written: the output is held back while the header is read.
            std::exit(UsageError);
        }
        ColumnIndex = FoundField;
    }
    Parser.wantedField = ColumnIndex;
    char* place = OutputRoom(AppendedFieldsRoom);
    OutputAdded(WriteHeaderFields(place, Parser.delimiter, fields == 0));
}

// The wanted field's text while it is one piece in the current read: checked from there, with
// no copy, when the record ends in the same read, as most do.
std::string_view OnePiece;
bool OnePiecePlain = false;
bool PiecesGathered = false;  // some of the field is with AddIdentifierPiece

void GatherOnePiece() {
    if (!OnePiece.empty()) {
        AddIdentifierPiece(OnePiece, OnePiecePlain);
        OnePiece = {};
    }
}

// A field is decoded unless it is ASCII, which the reader may know, and InWindows1252 finds
// out from the field itself otherwise.
void Text(std::string_view text, bool plain) {
    if (InHeader) {
        HeaderText(text);
    } else if (OnePiece.empty() && !PiecesGathered) {
        OnePiece = text;
        OnePiecePlain = plain;
    } else {
        GatherOnePiece();
        AddIdentifierPiece(text, plain);
        PiecesGathered = true;
    }
}

void FieldEnd() {
    if (InHeader) {
        HeaderFieldEnd();
    }
}

void RecordEnd(std::size_t fields) {
    if (InHeader) {
        HeaderEnd(fields);
        return;
    }
    char* place = OutputRoom(AppendedFieldsRoom);
    std::size_t size;
    if (fields > Parser.wantedField) {
        IdVerdict verdict = PiecesGathered
                                ? FinishPieces(Strict)
                                : CheckIdentifier(InWindows1252(OnePiece, OnePiecePlain), Strict);
        AllValid = AllValid && verdict.reason == IdReason::None;
        size = WriteVerdictFields(place, Parser.delimiter, fields == 0, &verdict);
    } else {
        DropPieces();
        AllValid = false;
        size = WriteVerdictFields(place, Parser.delimiter, fields == 0, nullptr);
    }
    OutputAdded(size);
    OnePiece = {};
    PiecesGathered = false;
}

constexpr CsvHandler Handler = {PrintBytes, Text, FieldEnd, RecordEnd};

// Feeds one read; what it leaves of the wanted field is copied before the next read.
void FeedRead(std::string_view bytes) {
    FeedCsv(Parser, bytes, Handler);
    if (!OnePiece.empty()) {
        GatherOnePiece();
        PiecesGathered = true;
    }
}

// Sniffing: how many delimiters the first record has with each candidate.
void Ignore(std::string_view) {}
void IgnoreText(std::string_view, bool) {}
void IgnoreEnd() {}
std::size_t FirstRecordFields = 0;
bool FirstRecordEnded = false;
void NoteRecordEnd(std::size_t fields) {
    if (!FirstRecordEnded) {
        FirstRecordFields = fields;
        FirstRecordEnded = true;
    }
}
constexpr CsvHandler SniffHandler = {Ignore, IgnoreText, IgnoreEnd, NoteRecordEnd};

// The delimiters in the first record with `delimiter`, and whether that record ended.
std::size_t DelimitersInFirstRecord(std::string_view start, char delimiter, bool& ended) {
    CsvParser sniffer;
    StartCsv(sniffer, delimiter);
    FirstRecordEnded = false;
    // A piece at a time, to stop soon after the first record.
    constexpr std::size_t SniffPieceBytes = 512;
    for (std::size_t at = 0; at < start.size() && !FirstRecordEnded; at += SniffPieceBytes) {
        FeedCsv(sniffer, start.substr(at, SniffPieceBytes), SniffHandler);
    }
    ended = FirstRecordEnded;
    if (ended) {
        return FirstRecordFields == 0 ? 0 : FirstRecordFields - 1;
    }
    return sniffer.field;
}

// The candidate with the most delimiters outside quotes in the first record; ties go to the
// earlier one. Sets `decided` when the first record has ended for every candidate.
char SniffDelimiter(std::string_view start, bool& decided) {
    char best = ',';
    std::size_t bestCount = 0;
    decided = true;
    for (char candidate : {',', ';', '\t'}) {
        bool ended = false;
        std::size_t count = DelimitersInFirstRecord(start, candidate, ended);
        decided = decided && ended;
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

std::string_view WithoutByteOrderMark(std::string_view bytes) {
    return bytes.starts_with(ByteOrderMark) ? bytes.substr(ByteOrderMark.size()) : bytes;
}

// Reads the start of the input: until the delimiter is known, or the input ends, or HoldBytes
// have come, and at least until a byte-order mark would be complete.
void HoldStart(std::string& held, std::optional<char> delimiter) {
    for (;;) {
        bool markDecided = held.size() >= ByteOrderMark.size() || !ByteOrderMark.starts_with(held);
        bool delimiterDecided = delimiter.has_value();
        if (!delimiterDecided && markDecided) {
            SniffDelimiter(WithoutByteOrderMark(held), delimiterDecided);
        }
        if ((markDecided && delimiterDecided) || held.size() >= HoldBytes) {
            return;
        }
        std::string_view block = ReadBlock(false);
        if (block.empty()) {
            return;
        }
        held += block;
    }
}

}  // namespace

int RunCsvMode(const CliOptions& options, bool markedInput) {
    Strict = options.strict;
    ColumnText = *options.column;
    std::string converted;
    ColumnName = WithoutBlanks(DecodeArgumentToWindows1252(ColumnText, converted));
    // Standard input took the mark, and the output is UTF-8 then: it begins with the mark too,
    // so that a spreadsheet reads it as UTF-8.
    if (markedInput) {
        PrintBytes(ByteOrderMark);
    }
    // The output keeps each record's own line end, on every system.
    KeepOutputLineEnds();

    std::string held;
    HoldStart(held, options.delimiter);
    std::string_view body = WithoutByteOrderMark(held);
    if (body.size() < held.size()) {
        // A mark that standard input kept, as with --raw: it stays in the output, and out of
        // the first name.
        PrintBytes(ByteOrderMark);
    }
    bool decided = false;  // all the same here: what has come decides
    StartCsv(Parser, options.delimiter ? *options.delimiter : SniffDelimiter(body, decided));
    InHeader = !options.noHeader;
    if (options.columnNumber) {
        ColumnIndex = *options.columnNumber - 1;
    }
    if (!InHeader) {
        Parser.wantedField = ColumnIndex;
    } else if (!options.columnNumber) {
        Parser.everyField = true;  // to find the name
    }
    FeedRead(body);
    for (;;) {
        // The header is held back until it is known to name the column.
        std::string_view block = ReadBlock(!InHeader);
        if (block.empty()) {
            break;
        }
        FeedRead(block);
    }
    if (!FinishCsv(Parser, Handler)) {
        // Everything before the open record first, then why it ends there.
        Flush();
        PrintError("line " + std::to_string(Parser.recordLine) +
                   ": the input ends inside a quoted field of the record that starts here");
        return IoError;
    }
    return AllValid ? AllAccepted : SomeRejected;
}
