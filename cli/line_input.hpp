// Standard input split into lines, or read a block at a time, streamed in constant memory.
#pragma once

#include <string_view>

// Receives a line as one or more pieces in order; the last piece has endsLine set. A line that
// lies whole inside one read arrives as a single piece. Pieces never hold the LF, nor the CR
// just before it; a CR at the very end of the input is dropped too (a CRLF file cut short).
// `plain` says that the piece holds only ASCII bytes and no NUL, so it needs no conversion.
using LinePieceHandler = void (*)(std::string_view piece, bool endsLine, bool plain);

// Reads standard input to its end and hands every line to `handle`. A final line without LF
// counts; nothing follows a final LF. Before each read, writes out the output that is waiting,
// so that a user who types one line at a time gets each answer at once.
void ReadLines(LinePieceHandler handle);

// One read of standard input, at most 64 KiB; empty at its end. The bytes stay valid until the
// next read. Without `flushFirst`, the waiting output is held back.
std::string_view ReadBlock(bool flushFirst);
