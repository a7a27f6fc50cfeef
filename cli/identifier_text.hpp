// An identifier's text in Windows-1252, checked whole or gathered from pieces of any length.
#pragma once

#include <string_view>

#include "identifier.hpp"

// How input bytes become Windows-1252.
enum class TextDecoding {
    Locale,       // the locale's character set, whose conversion must be open
    Utf8,         // UTF-8, as after a UTF-8 byte-order mark
    Windows1252,  // the bytes are Windows-1252 already (--raw)
};

void SetTextDecoding(TextDecoding decoding);

// Bytes in Windows-1252. Plain bytes, only ASCII, are the same in every character set. The
// result stays valid until the next call.
std::string_view InWindows1252(std::string_view bytes, bool plain);

// An identifier that arrives in pieces: each piece is added, then the verdict is taken, which
// starts the next identifier. Memory stays constant however long the identifier is.
void AddIdentifierPiece(std::string_view piece, bool plain);
IdVerdict FinishPieces(bool strict);
// Drops what has been added, as when the identifier turns out to be missing.
void DropPieces();
