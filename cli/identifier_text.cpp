#include "identifier_text.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "encoding.hpp"

using namespace tarvido;

namespace {

// Pieces are gathered here and converted a block at a time.
constexpr std::size_t BlockBytes = 4096;

std::string Converted;

IdNormalisation Pieces;
bool PiecesStarted = false;
char Block[BlockBytes];
std::size_t BlockSize = 0;
bool BlockPlain = true;

// Converts the block and feeds it on. Unless the text ends with it, a character that the
// block's end cuts is kept, to be converted with the bytes that follow. Once a text has had a
// byte that is not plain ASCII, its later blocks all go through the conversion, which may hold
// a character back until it sees the next byte or the end.
void FeedBlock(bool endsText) {
    if (!PiecesStarted) {
        StartIdentifier(Pieces);
        PiecesStarted = true;
    }
    std::string_view bytes(Block, BlockSize);
    std::size_t keep = 0;
    if (!BlockPlain && !EntriesAreWindows1252()) {
        if (endsText) {
            bytes = DecodeToWindows1252(bytes, Converted);
        } else {
            keep = DecodePartToWindows1252(bytes, Converted);
            bytes = Converted;
        }
    }
    FeedIdentifier(Pieces, bytes);
    std::memmove(Block, Block + BlockSize - keep, keep);
    BlockSize = keep;
}

}  // namespace

std::string_view InWindows1252(std::string_view bytes, bool plain) {
    return plain ? bytes : DecodeToWindows1252(bytes, Converted);
}

void AddIdentifierPiece(std::string_view piece, bool plain) {
    BlockPlain = BlockPlain && plain;
    while (!piece.empty()) {
        if (BlockSize == BlockBytes) {
            FeedBlock(false);
        }
        std::size_t taken = std::min(piece.size(), BlockBytes - BlockSize);
        std::memcpy(Block + BlockSize, piece.data(), taken);
        BlockSize += taken;
        piece.remove_prefix(taken);
    }
}

IdVerdict FinishPieces(bool strict) {
    IdVerdict verdict;
    if (!PiecesStarted) {
        // The whole identifier fits in the block: checked at once.
        verdict =
            CheckIdentifier(InWindows1252(std::string_view(Block, BlockSize), BlockPlain), strict);
    } else {
        FeedBlock(true);
        FinishIdentifier(Pieces);
        verdict = CheckNormalised(Pieces, strict);
    }
    DropPieces();
    return verdict;
}

void DropPieces() {
    BlockSize = 0;
    BlockPlain = true;
    PiecesStarted = false;
}
