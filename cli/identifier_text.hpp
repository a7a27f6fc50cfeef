// An identifier's text in Windows-1252, checked whole or gathered from pieces of any length.
#pragma once

#include <string_view>

#include "identifier.hpp"

// Bytes in Windows-1252, decoded as encoding.hpp says. Plain bytes, only ASCII, are the same in
// every character set. The result stays valid until the next call.
std::string_view InWindows1252(std::string_view bytes, bool plain);

// An identifier that arrives in pieces: each piece is added, then the verdict is taken, which
// starts the next identifier. Memory stays constant however long the identifier is.
void AddIdentifierPiece(std::string_view piece, bool plain);
tarvido::IdVerdict FinishPieces(bool strict);
// Drops what has been added, as when the identifier turns out to be missing.
void DropPieces();
