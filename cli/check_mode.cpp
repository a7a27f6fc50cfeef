#include "check_mode.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "encoding.hpp"
#include "exit_status.hpp"
#include "identifier.hpp"
#include "line_input.hpp"
#include "output.hpp"

namespace {

// A line that spans reads is gathered here and converted a block at a time, so that a line of
// any length takes constant memory.
constexpr std::size_t BlockBytes = 4096;

bool Strict = false;
bool Raw = false;  // the input is Windows-1252 already
bool AllValid = true;
std::string Converted;

IdNormalisation Line;
char Block[BlockBytes];
std::size_t BlockSize = 0;
bool BlockPlain = true;
bool LineStarted = false;  // some of the current line has come in an earlier piece

// The start of each valid line ("valid", the kind, TABs) and each whole invalid line, composed
// once and padded, so that printing a verdict takes copies of fixed size only.
constexpr std::size_t HeadBytes = 16;
constexpr std::size_t InvalidLineBytes = 40;
constexpr int KindCount = static_cast<int>(IdKind::Entity) + 1;
constexpr int ReasonCount = static_cast<int>(IdReason::WrongControlType) + 1;
char ValidHeads[KindCount][HeadBytes];
std::size_t ValidHeadSizes[KindCount];
char InvalidLines[ReasonCount][InvalidLineBytes];
std::size_t InvalidLineSizes[ReasonCount];

void ComposeVerdictLines() {
    for (int k = 0; k < KindCount; ++k) {
        std::string_view name = KindName(static_cast<IdKind>(k));
        ValidHeadSizes[k] = static_cast<std::size_t>(std::snprintf(
            ValidHeads[k], HeadBytes, "valid\t%.*s\t", static_cast<int>(name.size()), name.data()));
    }
    for (int r = 0; r < ReasonCount; ++r) {
        std::string_view name = ReasonName(static_cast<IdReason>(r));
        InvalidLineSizes[r] = static_cast<std::size_t>(
            std::snprintf(InvalidLines[r], InvalidLineBytes, "invalid\t-\t-\t%.*s\n",
                          static_cast<int>(name.size()), name.data()));
    }
}

void PrintVerdict(const IdVerdict& verdict) {
    char* place = OutputRoom(InvalidLineBytes);
    if (verdict.reason != IdReason::None) {
        AllValid = false;
        auto r = static_cast<std::size_t>(verdict.reason);
        std::memcpy(place, InvalidLines[r], InvalidLineBytes);
        OutputAdded(InvalidLineSizes[r]);
        return;
    }
    auto k = static_cast<std::size_t>(verdict.kind);
    std::size_t size = ValidHeadSizes[k];
    std::memcpy(place, ValidHeads[k], HeadBytes);
    std::memcpy(place + size, verdict.normalised, IdLength);
    std::memcpy(place + size + IdLength, "\t-\n", 3);
    OutputAdded(size + IdLength + 3);
}

// Input bytes in Windows-1252. Plain bytes, only ASCII, are the same in every character set.
std::string_view InWindows1252(std::string_view bytes, bool plain) {
    return plain ? bytes : DecodeToWindows1252(bytes, Converted);
}

void CheckWhole(std::string_view text, bool plain) {
    PrintVerdict(CheckIdentifier(InWindows1252(text, plain), Strict));
}

// Converts the block and feeds it on. Unless the line ends with it, a character that the
// block's end cuts is kept, to be converted with the bytes that follow.
void FeedBlock(bool endsLine) {
    std::string_view bytes(Block, BlockSize);
    std::size_t keep = 0;
    if (endsLine || Raw || BlockPlain) {
        bytes = InWindows1252(bytes, BlockPlain);
    } else {
        keep = DecodePartToWindows1252(bytes, Converted);
        bytes = Converted;
    }
    FeedIdentifier(Line, bytes);
    std::memmove(Block, Block + BlockSize - keep, keep);
    BlockSize = keep;
}

void GatherPiece(std::string_view piece, bool plain) {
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

// A NUL is a character like any other here: it makes the identifier invalid.
void HandlePiece(std::string_view piece, bool endsLine, bool plain) {
    if (endsLine && !LineStarted) {
        // The whole line lies in one read: no copy.
        CheckWhole(piece, plain);
        return;
    }
    if (!LineStarted) {
        StartIdentifier(Line);
        LineStarted = true;
    }
    GatherPiece(piece, plain);
    if (endsLine) {
        FeedBlock(true);
        FinishIdentifier(Line);
        PrintVerdict(CheckNormalised(Line, Strict));
        BlockPlain = true;
        LineStarted = false;
    }
}

}  // namespace

int RunCheckMode(const std::vector<std::string_view>& ids, bool strict) {
    Strict = strict;
    Raw = EntriesAreWindows1252();
    ComposeVerdictLines();
    if (ids.empty()) {
        ReadLines(HandlePiece);
    } else {
        for (std::string_view id : ids) {
            CheckWhole(id, false);
        }
    }
    return AllValid ? AllAccepted : SomeRejected;
}
