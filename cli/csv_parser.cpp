#include "csv_parser.hpp"

#include <cstring>

namespace {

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
    std::memset(parser.stops, 0, sizeof parser.stops);
    for (char c : {delimiter, '\r', '\n'}) {
        parser.stops[static_cast<unsigned char>(c)] = true;
    }
}

void FeedCsv(CsvParser& parser, std::string_view bytes, bool plain, const CsvHandler& handler) {
    const char* next = bytes.data();
    const char* end = next + bytes.size();
    const char* copied = next;  // the bytes before this have been copied
    // A record ends at the CR or LF at `next`: its line end follows the record end.
    auto endRecord = [&](std::size_t fields) {
        handler.copy(std::string_view(copied, static_cast<std::size_t>(next - copied)));
        handler.recordEnd(fields);
        copied = next;
        ++parser.line;
        parser.state = *next == '\r' ? CsvState::AfterCr : CsvState::RecordStart;
        ++next;
    };
    while (next < end) {
        switch (parser.state) {
            case CsvState::RecordStart:
                parser.recordLine = parser.line;
                parser.field = 0;
                parser.crBefore = false;
                if (*next == '\r' || *next == '\n') {
                    // An empty line: a record of no fields.
                    endRecord(0);
                    break;
                }
                parser.state = CsvState::FieldStart;
                break;
            case CsvState::FieldStart:
                if (*next == '"') {
                    parser.state = CsvState::Quoted;
                    ++next;
                } else if (*next == parser.delimiter) {
                    EndField(parser, handler);
                    ++parser.field;
                    ++next;
                } else if (*next == '\r' || *next == '\n') {
                    EndField(parser, handler);
                    endRecord(parser.field + 1);
                } else {
                    parser.state = CsvState::Unquoted;
                }
                break;
            case CsvState::Unquoted: {
                const char* stop = next;
                while (stop < end && !parser.stops[static_cast<unsigned char>(*stop)]) {
                    ++stop;
                }
                if (stop > next && Wanted(parser)) {
                    handler.text(std::string_view(next, static_cast<std::size_t>(stop - next)),
                                 plain);
                }
                next = stop;
                if (next == end) {
                    break;
                }
                EndField(parser, handler);
                if (*next == parser.delimiter) {
                    ++parser.field;
                    parser.state = CsvState::FieldStart;
                    ++next;
                } else {
                    endRecord(parser.field + 1);
                }
                break;
            }
            case CsvState::Quoted: {
                const void* found = std::memchr(next, '"', static_cast<std::size_t>(end - next));
                const char* quote = found ? static_cast<const char*>(found) : end;
                CountLines(parser, next, quote);
                if (quote > next && Wanted(parser)) {
                    handler.text(std::string_view(next, static_cast<std::size_t>(quote - next)),
                                 plain);
                }
                next = quote;
                if (next < end) {
                    parser.crBefore = false;
                    parser.state = CsvState::QuoteInQuoted;
                    ++next;
                }
                break;
            }
            case CsvState::QuoteInQuoted:
                if (*next == '"') {
                    // "" inside quotes: the second is the text.
                    parser.state = CsvState::Quoted;
                    if (Wanted(parser)) {
                        handler.text(std::string_view(next, 1), plain);
                    }
                    ++next;
                } else if (*next == parser.delimiter) {
                    EndField(parser, handler);
                    ++parser.field;
                    parser.state = CsvState::FieldStart;
                    ++next;
                } else if (*next == '\r' || *next == '\n') {
                    EndField(parser, handler);
                    endRecord(parser.field + 1);
                } else {
                    // Text after the closing quote belongs to the field.
                    parser.state = CsvState::Unquoted;
                }
                break;
            case CsvState::AfterCr:
                if (*next == '\n') {
                    ++next;
                }
                parser.state = CsvState::RecordStart;
                break;
        }
    }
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
        case CsvState::QuoteInQuoted:
            break;
    }
    EndField(parser, handler);
    handler.recordEnd(parser.field + 1);
    parser.state = CsvState::RecordStart;
    return true;
}

std::size_t WriteVerdictFields(char* place, char delimiter, bool first, const IdVerdict* verdict) {
    std::size_t size = 0;
    if (!first) {
        place[size++] = delimiter;
    }
    if (verdict == nullptr || verdict->reason != IdReason::None) {
        size += Put(place + size, "invalid");
        place[size++] = delimiter;
        place[size++] = delimiter;
        place[size++] = delimiter;
        size +=
            Put(place + size, verdict == nullptr ? "missing-field" : ReasonName(verdict->reason));
        return size;
    }
    size += Put(place + size, "valid");
    place[size++] = delimiter;
    size += Put(place + size, KindName(verdict->kind));
    place[size++] = delimiter;
    size += Put(place + size, std::string_view(verdict->normalised, IdLength));
    place[size++] = delimiter;
    return size;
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
