// The --check --column mode of tarvido-cli: one field of every CSV record checked, and each
// record written out as it came in, with the verdict appended.
#pragma once

#include "options.hpp"

// Reads CSV on standard input and writes it to standard output, each record with four fields
// added. The field is decoded as text_encoding.hpp says; `markedInput` says that standard input
// began with a byte-order mark, which it dropped, and which the output is to begin with too.
// Returns the exit status: AllAccepted when every record's field is valid, SomeRejected when some
// is not or is missing, IoError when the input ends inside a quoted field; exits with UsageError
// when the header lacks the column.
int RunCsvMode(const CliOptions& options, bool markedInput);
