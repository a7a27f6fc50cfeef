#include "identifier_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "encoding.hpp"
#include "windows1252.hpp"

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
    if (Decoding != TextDecoding::Windows1252 && !BlockPlain) {
        Converted.clear();
        if (Decoding == TextDecoding::Utf8) {
            keep = Utf8ToWindows1252(bytes, endsText, Converted);
        } else if (endsText) {
            LocaleToWindows1252(bytes, Converted);
        } else {
            keep = LinePartToWindows1252(bytes, Converted);
        }
        bytes = Converted;
    }
    FeedIdentifier(Pieces, bytes);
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
