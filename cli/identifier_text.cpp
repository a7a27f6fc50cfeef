#include "identifier_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "encoding.hpp"

namespace {

// Pieces are gathered here and converted a block at a time.
constexpr std::size_t BlockBytes = 4096;

TextDecoding Decoding = TextDecoding::Locale;
std::string Converted;

IdNormalisation Pieces;
bool PiecesStarted = false;
char Block[BlockBytes];
std::size_t BlockSize = 0;
bool BlockPlain = true;

// How many bytes at the end of a full block may begin a character that the next block ends.
// Held back, they are converted with the bytes that follow. In UTF-8 a character begins at any
// byte that is not 0x80-0xBF, and a character is at most four bytes long. In other multibyte
// character sets a character may still be cut where a block ends, in texts of over 4 KiB only.
std::size_t HeldBackBytes() {
    if (Decoding == TextDecoding::Windows1252 || BlockPlain) {
        return 0;
    }
    for (std::size_t back = 1; back <= 3 && back <= BlockSize; ++back) {
        unsigned char c = static_cast<unsigned char>(Block[BlockSize - back]);
        if (c < 0x80) {
            return 0;
        }
        if (c >= 0xC0) {
            return back;
        }
    }
    return 0;
}

void FeedBlock(std::size_t keep) {
    if (!PiecesStarted) {
        StartIdentifier(Pieces);
        PiecesStarted = true;
    }
    FeedIdentifier(Pieces, InWindows1252(std::string_view(Block, BlockSize - keep), BlockPlain));
    std::memmove(Block, Block + BlockSize - keep, keep);
    BlockSize = keep;
}

// A word at a time: no byte has its high bit set.
bool IsAscii(std::string_view bytes) {
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        seen |= word;
    }
    for (; i < bytes.size(); ++i) {
        seen |= static_cast<unsigned char>(bytes[i]);
    }
    return (seen & 0x8080808080808080) == 0;
}

}  // namespace

void SetTextDecoding(TextDecoding decoding) {
    Decoding = decoding;
}

std::string_view InWindows1252(std::string_view bytes, bool plain) {
    // A field of a CSV record is usually plain even when its read as a whole is not.
    if (plain || Decoding == TextDecoding::Windows1252 || IsAscii(bytes)) {
        return bytes;
    }
    if (Decoding == TextDecoding::Utf8) {
        DecodeUtf8ToWindows1252(bytes, Converted);
    } else {
        LocaleToWindows1252(bytes, Converted);
    }
    return Converted;
}

void AddIdentifierPiece(std::string_view piece, bool plain) {
    BlockPlain = BlockPlain && plain;
    while (!piece.empty()) {
        if (BlockSize == BlockBytes) {
            FeedBlock(HeldBackBytes());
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
        FeedBlock(0);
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
