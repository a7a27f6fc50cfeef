// CSV read as Python's csv module reads it with its default dialect (doublequote, strict off),
// from a file opened with newline="", a block at a time in constant memory. Platform-free.
//
// A record ends at LF, CR or CRLF outside quotes, or at the end of the input. A field that
// starts with a quote is quoted: up to the next lone quote, with "" for a quote and line breaks
// and delimiters as text. Whatever follows the closing quote, up to the next delimiter or line
// end, is text too, and a quote inside a field that did not start with one is a plain character.
// An empty line is a record with no fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class CsvState : unsigned char {
    RecordStart,    // before a record
    FieldStart,     // after a delimiter
    Unquoted,       // in a field that did not start with a quote
    Rest,           // unquoted, past the fields that matter: only line ends and quotes that
                    // start a field matter, and fields are no longer counted
    Quoted,         // inside quotes
    QuoteInQuoted,  // after a quote inside quotes: the closing one, or the first of ""
    AfterCr,        // after the CR that ended a record: an LF here ends the same line
};

inline constexpr std::size_t NoField = static_cast<std::size_t>(-1);

// A whole record that the reader split at once.
struct CsvRecord {
    std::string_view bytes;  // the input not yet copied, up to the record's line end
    std::string_view text;   // the wanted field's text, unquoted, in one piece
    bool plain;              // as for text pieces
    bool hasField;           // it has the wanted field, whose text may be empty
    std::size_t fields;      // as for recordEnd
};

// What the parser reports, in the order of the input, each with the parser's context.
struct CsvHandler {
    // Input bytes, every one exactly once and in order.
    void (*copy)(void* context, std::string_view bytes);
    // A piece of the text of a wanted field, unquoted. `plain` says that it is ASCII with no
    // NUL, so that no decoding can change it; without it, nothing is known.
    void (*text)(void* context, std::string_view text, bool plain);
    // A wanted field ends; it may have had no text at all.
    void (*fieldEnd)(void* context);
    // A record of `fields` fields ends, before its line end, whose bytes come next. The count is
    // exact up to the wanted field and up to `countedFields`; past both, a record is only known
    // to have more than the wanted field and at least `countedFields`. Returning false stops
    // the reading: nothing more is reported.
    bool (*recordEnd)(void* context, std::size_t fields);
    // Optional: records that the reader split at once, in one call rather than four for each
    // (text and fieldEnd when it has the wanted field, copy of its bytes, recordEnd). Returns
    // how many it took, from the first; the reader gives the next one the four calls.
    std::size_t (*records)(void* context, const CsvRecord* records, std::size_t count);
};

struct CsvParser {
    char delimiter;
    bool everyField;            // report the text of every field (a header being read)
    std::size_t wantedField;    // else report the text of this field only, counted from 0
    std::size_t countedFields;  // records are counted exactly up to this many fields
    // With a character set of two-byte characters whose second byte may be ASCII (Shift_JIS,
    // GBK, Big5), the bytes that start one; null for every other character set.
    const bool* leadBytes;
    // With leadBytes, the records may be UTF-8 too, field by field: a field that is
    // well-formed UTF-8 up to a delimiter ends there, as a UTF-8 reader splits it.
    bool utf8Fields;
    const CsvHandler* handler;
    void* context;
    CsvState state;
    bool stopped;    // a handler stopped the reading
    bool trailNext;  // the last byte began a two-byte character: the next ends it
    // With utf8Fields: the current field's unquoted bytes are well-formed UTF-8 so far, the
    // last sequence still wanting `utf8Wanted` bytes, the next from `utf8Low` to `utf8High`.
    bool fieldUtf8;
    unsigned char utf8Wanted;
    unsigned char utf8Low;
    unsigned char utf8High;
    bool crBefore;             // the last byte inside quotes was a CR: an LF next ends no line
    std::size_t field;         // the current field of the record, counted from 0
    std::uint64_t line;        // the line of the next byte, from 1; CR, LF and CRLF end a line
    std::uint64_t recordLine;  // the line where the current record starts
};

void StartCsv(CsvParser& parser, char delimiter, const CsvHandler& handler, void* context);

// Reads the next bytes of the input. Returns false once a handler has stopped the reading.
bool FeedCsv(CsvParser& parser, std::string_view bytes);

// Ends the input: the last record may lack a line end. Returns false when the input ends inside
// a quoted field, whose record then gets no recordEnd; its record starts at `recordLine`.
bool FinishCsv(CsvParser& parser);
