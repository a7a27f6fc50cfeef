#include "csv_mode.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "csv_parser.hpp"
#include "exit_status.hpp"
#include "identifier_text.hpp"
#include "line_input.hpp"
#include "locale_charset.hpp"
#include "output.hpp"
#include "platform_io.hpp"
#include "text_encoding.hpp"
#include "unicode.hpp"
#include "verdict_text.hpp"
#include "windows1252.hpp"

using namespace tarvido;

namespace {

// Without --delimiter, the start of the input is held until the guess has seen the header and
// GuessRecords records after it for every delimiter that could be chosen, or until this much
// has come: the guess reads no further, so that the same bytes always give the same answer.
constexpr std::size_t HoldBytes = 1 << 20;
constexpr std::size_t GuessRecords = 20;
// Header names are compared and listed up to this length; a longer one never matches.
constexpr std::size_t HeaderNameBytes = 1024;
// The list of header names in a usage error stops at about this length.
constexpr std::size_t NameListBytes = 2000;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Text in UTF-8, from a character set that is never UTF-16LE here. With AnsiOrUtf8 the text
// decides for itself, as every field does: well-formed UTF-8 stays as it is.
void ToUtf8(TextEncoding from, std::string_view bytes, std::string& utf8) {
    utf8.clear();
    std::size_t cut = 0;
    if (from == TextEncoding::AnsiOrUtf8 && IsUtf8(bytes, true, cut)) {
        from = TextEncoding::Utf8;
    }
    if (from == TextEncoding::Windows1252) {
        Windows1252ToUtf8(bytes, utf8);
    } else if (from != TextEncoding::Utf8 && !IsAscii(bytes)) {
        LocaleToUtf8(bytes, utf8);
    } else {
        utf8.assign(bytes);
    }
}

void FromUtf8(TextEncoding to, std::string_view utf8, std::string& bytes) {
    bytes.clear();
    if (to == TextEncoding::Windows1252) {
        Utf8ToWindows1252(utf8, bytes);
    } else if (to == TextEncoding::Ansi && !IsAscii(utf8)) {
        Utf8ToLocale(utf8, bytes);
    } else {
        bytes.assign(utf8);
    }
}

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

// A run of the mode: its settings, the reader and what it has found so far.
struct CsvRun {
    const CsvSettings* settings;
    CsvParser parser;
    VerdictTexts verdicts;
    bool leadBytes[256];
    bool allValid = true;
    int failure = AllAccepted;          // a usage error that the header showed
    std::size_t columnIndex = NoField;  // the field checked, from 0, once known
    std::size_t width = NoField;        // the fields of the first record, once it has ended
    bool inHeader = false;              // the header is being read

    // The header, while COL is a name.
    std::string columnName;  // in UTF-8, without surrounding blanks
    std::string headerField;
    bool headerFieldCut = false;
    std::size_t headerFieldIndex = 0;
    std::size_t foundField = NoField;
    std::string headerNames;  // for the usage error, in the character set of the messages
    std::string utf8;
    std::string shown;

    // The checked field's text while it is one piece in the current read: checked from there,
    // with no copy, when the record ends in the same read, as most do.
    std::string_view onePiece;
    bool onePiecePlain = false;
    bool piecesGathered = false;  // some of the field is with AddIdentifierPiece
};

// A header name for the usage error, in the character set of the messages, with "?" for
// control characters, so that a file cannot send the terminal commands.
void ListHeaderName(CsvRun& run, std::string_view utf8Name) {
    if (run.headerNames.size() > NameListBytes) {
        return;
    }
    if (!run.headerNames.empty()) {
        run.headerNames += ", ";
    }
    std::string masked;
    Utf8WithoutControls(utf8Name, masked);
    FromUtf8(run.settings->names, masked, run.shown);
    run.headerNames += "\"" + run.shown + (run.headerFieldCut ? "...\"" : "\"");
    if (run.headerNames.size() > NameListBytes) {
        run.headerNames += ", ...";
    }
}

void HeaderText(CsvRun& run, std::string_view text) {
    std::size_t room = HeaderNameBytes - run.headerField.size();
    if (text.size() > room) {
        run.headerFieldCut = true;
        text = text.substr(0, room);
    }
    run.headerField += text;
}

// Names are compared as the characters they are: each in its own character set, turned into
// UTF-8.
void HeaderFieldEnd(CsvRun& run) {
    ToUtf8(run.settings->fields, run.headerField, run.utf8);
    std::string_view name = WithoutBlanks(run.utf8);
    if (!run.headerFieldCut && run.foundField == NoField &&
        SameIgnoringAsciiCase(name, run.columnName)) {
        run.foundField = run.headerFieldIndex;
    }
    ListHeaderName(run, name);
    run.headerField.clear();
    run.headerFieldCut = false;
    ++run.headerFieldIndex;
}

// Queues `count` delimiters, for the fields that a short record lacks.
void PrintDelimiters(char delimiter, std::size_t count) {
    while (count > 0) {
        std::size_t some = std::min<std::size_t>(count, 4096);
        std::memset(OutputRoom(some), delimiter, some);
        OutputAdded(some);
        count -= some;
    }
}

bool HeaderEnd(CsvRun& run) {
    run.inHeader = false;
    if (run.parser.everyField) {
        run.parser.everyField = false;
        if (run.foundField == NoField) {
            PrintError("--column=" + std::string(run.settings->column) +
                       ": no such name in the header, whose names are " + run.headerNames +
                       " (try --help)");
            run.failure = UsageError;
            return false;
        }
        run.columnIndex = run.foundField;
    }
    run.parser.wantedField = run.columnIndex;
    char delimiter = run.parser.delimiter;
    char* place = OutputRoom(32);
    std::size_t size = 0;
    for (std::string_view name : {"check", "kind", "normal", "reason"}) {
        place[size++] = delimiter;
        std::memcpy(place + size, name.data(), name.size());
        size += name.size();
    }
    OutputAdded(size);
    return true;
}

void GatherOnePiece(CsvRun& run) {
    if (!run.onePiece.empty()) {
        AddIdentifierPiece(run.onePiece, run.onePiecePlain);
        run.onePiece = {};
    }
}

void Copy(void*, std::string_view bytes) {
    PrintBytes(bytes);
}

// A field is decoded unless it is ASCII, which the reader may know, and InWindows1252 finds
// out from the field itself otherwise.
void Text(void* context, std::string_view text, bool plain) {
    CsvRun& run = *static_cast<CsvRun*>(context);
    if (run.inHeader) {
        HeaderText(run, text);
    } else if (run.onePiece.empty() && !run.piecesGathered) {
        run.onePiece = text;
        run.onePiecePlain = plain;
    } else {
        GatherOnePiece(run);
        AddIdentifierPiece(text, plain);
        run.piecesGathered = true;
    }
}

void FieldEnd(void* context) {
    CsvRun& run = *static_cast<CsvRun*>(context);
    if (run.inHeader) {
        HeaderFieldEnd(run);
    }
}

// Puts the delimiter and the verdict on the record's field, or with none, that of a missing
// field, at `place`, which has room for 1 + VerdictRoom bytes; returns their size.
std::size_t PutVerdict(CsvRun& run, char* place, const IdVerdict* verdict) {
    run.allValid = run.allValid && verdict != nullptr && verdict->reason == IdReason::None;
    *place = run.parser.delimiter;
    return 1 + WriteVerdict(run.verdicts, place + 1, verdict);
}

// An empty line is written as it came, with nothing added: it is no record to check. The first
// record that is not empty sets how many fields a record has; a shorter one gets the fields it
// lacks, empty, so that the added ones stand under the header's.
bool RecordEnd(void* context, std::size_t fields) {
    CsvRun& run = *static_cast<CsvRun*>(context);
    if (fields == 0) {
        return true;
    }
    if (run.width == NoField) {
        run.width = fields;
        run.parser.countedFields = fields;
    }
    if (run.inHeader) {
        return HeaderEnd(run);
    }
    if (fields < run.width) {
        PrintDelimiters(run.parser.delimiter, run.width - fields);
    }
    char* place = OutputRoom(1 + VerdictRoom);
    if (fields > run.parser.wantedField) {
        const bool strict = run.settings->strict;
        IdVerdict verdict =
            run.piecesGathered
                ? FinishPieces(strict)
                : CheckIdentifier(InWindows1252(run.onePiece, run.onePiecePlain), strict);
        OutputAdded(PutVerdict(run, place, &verdict));
    } else {
        DropPieces();
        OutputAdded(PutVerdict(run, place, nullptr));
    }
    run.onePiece = {};
    run.piecesGathered = false;
    return true;
}

// Records split at once, in the common case: for each, one copy, the check and the verdict,
// with no state kept between the calls above. The first record, which sets the width, and a
// short record take those calls. The reader splits no header so, and a record that it splits
// starts in the current read, so that no piece of a field is pending.
std::size_t Records(void* context, const CsvRecord* records, std::size_t count) {
    CsvRun& run = *static_cast<CsvRun*>(context);
    if (run.width == NoField) {
        return 0;
    }
    const std::size_t width = run.width;
    const bool strict = run.settings->strict;
    for (std::size_t r = 0; r < count; ++r) {
        const CsvRecord& record = records[r];
        if (record.fields < width) {
            return r;
        }
        std::size_t size = record.bytes.size();
        char* place = OutputRoom(size + 1 + VerdictRoom);
        std::memcpy(place, record.bytes.data(), size);
        if (record.hasField) {
            IdVerdict verdict = CheckIdentifier(
                record.plain ? record.text : InWindows1252(record.text, false), strict);
            OutputAdded(size + PutVerdict(run, place + size, &verdict));
        } else {
            OutputAdded(size + PutVerdict(run, place + size, nullptr));
        }
    }
    return count;
}

constexpr CsvHandler Handler = {Copy, Text, FieldEnd, RecordEnd, Records};

// Feeds one read; what it leaves of the checked field is copied before the next read.
bool FeedRead(CsvRun& run, std::string_view bytes) {
    bool goesOn = FeedCsv(run.parser, bytes);
    if (!run.onePiece.empty()) {
        GatherOnePiece(run);
        run.piecesGathered = true;
    }
    return goesOn;
}

// The guess of the delimiter: for each candidate, the fields of the header (the first record
// that is not empty) and how many of the next records have as many.
struct DelimiterGuess {
    CsvParser parser;
    std::size_t headerFields = 0;
    std::size_t records = 0;
    std::size_t matching = 0;
};

void Ignore(void*, std::string_view) {}
void IgnoreText(void*, std::string_view, bool) {}
void IgnoreEnd(void*) {}
bool CountRecord(void* context, std::size_t fields) {
    DelimiterGuess& guess = *static_cast<DelimiterGuess*>(context);
    if (fields == 0) {
        return true;
    }
    if (guess.headerFields == 0) {
        guess.headerFields = fields;
        return true;
    }
    ++guess.records;
    guess.matching += fields == guess.headerFields;
    return guess.records < GuessRecords;
}
constexpr CsvHandler GuessHandler = {Ignore, IgnoreText, IgnoreEnd, CountRecord, nullptr};

// ";" first: this tool's files come from Spanish spreadsheets.
constexpr char Candidates[] = {';', ',', '\t'};
constexpr std::size_t CandidateCount = sizeof Candidates;

// Feeds every guess that still reads; returns true when none does.
bool FeedGuesses(DelimiterGuess (&guesses)[CandidateCount], std::string_view bytes) {
    bool decided = true;
    for (DelimiterGuess& guess : guesses) {
        decided = !FeedCsv(guess.parser, bytes) && decided;
    }
    return decided;
}

// The candidate that splits the header into more than one field and the most of the next
// records into as many; then the one with more fields in the header; then the first. A file of
// one column gets ",". A header that the held bytes cut counts the fields that it has so far.
char ChosenDelimiter(DelimiterGuess (&guesses)[CandidateCount]) {
    char best = ',';
    const DelimiterGuess* bestGuess = nullptr;
    for (std::size_t i = 0; i < CandidateCount; ++i) {
        DelimiterGuess& guess = guesses[i];
        if (guess.headerFields == 0 && guess.parser.state != CsvState::RecordStart &&
            guess.parser.state != CsvState::AfterCr) {
            guess.headerFields = guess.parser.field + 1;
        }
        if (guess.headerFields < 2) {
            continue;
        }
        if (bestGuess == nullptr || guess.matching > bestGuess->matching ||
            (guess.matching == bestGuess->matching &&
             guess.headerFields > bestGuess->headerFields)) {
            best = Candidates[i];
            bestGuess = &guess;
        }
    }
    return best;
}

// Reads the start of the input into `held`: at least until a byte-order mark would be
// complete, and without a delimiter until the guess is decided. Returns the delimiter.
char HoldStart(std::string& held, const CsvSettings& settings) {
    while (held.size() < ByteOrderMark.size() && ByteOrderMark.starts_with(held)) {
        std::string_view block = ReadBlock(false);
        if (block.empty()) {
            break;
        }
        held += block;
    }
    if (settings.delimiter) {
        return *settings.delimiter;
    }
    DelimiterGuess guesses[CandidateCount];
    for (std::size_t i = 0; i < CandidateCount; ++i) {
        StartCsv(guesses[i].parser, Candidates[i], GuessHandler, &guesses[i]);
        guesses[i].parser.countedFields = NoField;
    }
    std::size_t markSize = held.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
    std::size_t fed = std::min(held.size() - markSize, HoldBytes);
    bool decided = FeedGuesses(guesses, std::string_view(held).substr(markSize, fed));
    while (!decided && fed < HoldBytes) {
        std::string_view block = ReadBlock(false);
        if (block.empty()) {
            for (DelimiterGuess& guess : guesses) {
                FinishCsv(guess.parser);
            }
            break;
        }
        held += block;
        block = block.substr(0, HoldBytes - fed);
        fed += block.size();
        decided = FeedGuesses(guesses, block);
    }
    return ChosenDelimiter(guesses);
}

}  // namespace

int RunCsvMode(const CsvSettings& settings) {
    CsvRun run;
    run.settings = &settings;
    ToUtf8(settings.names, settings.column, run.utf8);
    run.columnName = WithoutBlanks(run.utf8);
    if (settings.marked) {
        PrintBytes(ByteOrderMark);
    }

    std::string held;
    char delimiter = HoldStart(held, settings);
    std::string_view body = held;
    if (body.starts_with(ByteOrderMark)) {
        // A mark that standard input kept, as with --raw: it stays in the output, and out of
        // the first name.
        PrintBytes(ByteOrderMark);
        body.remove_prefix(ByteOrderMark.size());
    }
    StartCsv(run.parser, delimiter, Handler, &run);
    ComposeVerdictTexts(run.verdicts, delimiter, "", "");
    // The first record is counted whole, for the width of the rest.
    run.parser.countedFields = NoField;
    // Only a delimiter from "@" up can be the second byte of a two-byte character.
    bool mayBeAnsi =
        settings.fields == TextEncoding::Ansi || settings.fields == TextEncoding::AnsiOrUtf8;
    if (mayBeAnsi && static_cast<unsigned char>(delimiter) >= 0x40) {
        bool any = false;
        for (int b = 0; b < 256; ++b) {
            run.leadBytes[b] = IsLocaleLeadByte(static_cast<unsigned char>(b));
            any = any || run.leadBytes[b];
        }
        if (any) {
            run.parser.leadBytes = run.leadBytes;
            run.parser.utf8Fields = settings.fields == TextEncoding::AnsiOrUtf8;
        }
    }
    run.inHeader = settings.header;
    if (settings.columnNumber) {
        run.columnIndex = *settings.columnNumber - 1;
    }
    if (!run.inHeader) {
        run.parser.wantedField = run.columnIndex;
    } else if (!settings.columnNumber) {
        run.parser.everyField = true;  // to find the name
    }
    bool goesOn = FeedRead(run, body);
    while (goesOn) {
        // The header is held back until it is known to name the column.
        std::string_view block = ReadBlock(!run.inHeader);
        if (block.empty()) {
            break;
        }
        goesOn = FeedRead(run, block);
    }
    if (run.failure != AllAccepted) {
        // Nothing is written: the output is held back while the header is read.
        DropOutput();
        return run.failure;
    }
    if (!FinishCsv(run.parser)) {
        // Everything before the open record first, then why it ends there.
        Flush();
        PrintError("line " + std::to_string(run.parser.recordLine) +
                   ": the input ends inside a quoted field of the record that starts here");
        return IoError;
    }
    if (run.failure != AllAccepted) {
        DropOutput();
        return run.failure;
    }
    return run.allValid ? AllAccepted : SomeRejected;
}
