// The --check --column mode of tarvido-cli: one field of every CSV record checked, and each
// record written out as it came in, with the verdict appended.
#pragma once

#include "options.hpp"

// Reads CSV on standard input and writes it to standard output, each record with four fields
// added. Without `raw` the field is in the locale's character set (in UTF-8 after a UTF-8
// byte-order mark), whose conversion must be open. Returns the exit status: AllAccepted when
// every record's field is valid, SomeRejected when some is not or is missing, IoError when the
// input ends inside a quoted field; exits with UsageError when the header lacks the column.
int RunCsvMode(const CliOptions& options);
