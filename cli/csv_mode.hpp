// The --check --column mode of tarvido-cli: one field of every CSV record checked, and each
// record written out as it came in, with the verdict appended.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "encoding.hpp"

struct CsvSettings {
    std::string_view column;                  // COL as given
    std::optional<std::size_t> columnNumber;  // its value when it is a field number, from 1
    std::optional<char> delimiter;            // else guessed from the first records
    bool header = true;                       // the first record that is not empty names the fields
    bool strict = false;
    // The records' character set (never UTF-16LE, which standard input turns into UTF-8), and
    // that of COL and of the messages, in which the header's names are shown.
    TextEncoding fields = TextEncoding::Ansi;
    TextEncoding names = TextEncoding::Ansi;
    // Standard input began with a byte-order mark, which it dropped; the output is UTF-8 then,
    // and begins with the UTF-8 mark, so that a spreadsheet reads it as UTF-8.
    bool marked = false;
};

// Reads CSV on standard input and writes it to standard output, each record with four fields
// added. The field is decoded as encoding.hpp says. Returns the exit status: AllAccepted when
// every record's field is valid, SomeRejected when some is not or is missing, UsageError, with
// nothing written, when the header lacks the column, IoError when the input ends inside a
// quoted field.
int RunCsvMode(const CsvSettings& settings);
