#include "check_mode.hpp"

#include <cstdio>
#include <cstring>

#include "exit_status.hpp"
#include "identifier.hpp"
#include "identifier_text.hpp"
#include "line_input.hpp"
#include "output.hpp"

using namespace tarvido;

namespace {

bool Strict = false;
bool AllValid = true;
bool LineStarted = false;  // some of the current line has come in an earlier piece

// The start of each valid line ("valid", the kind, TABs) and each whole invalid line, composed
// once and padded, so that printing a verdict takes copies of fixed size only.
constexpr std::size_t HeadBytes = 16;
constexpr std::size_t InvalidLineBytes = 40;
char ValidHeads[IdKindCount][HeadBytes];
std::size_t ValidHeadSizes[IdKindCount];
char InvalidLines[IdReasonCount][InvalidLineBytes];
std::size_t InvalidLineSizes[IdReasonCount];

void ComposeVerdictLines() {
    for (int k = 0; k < IdKindCount; ++k) {
        std::string_view name = KindName(static_cast<IdKind>(k));
        ValidHeadSizes[k] = static_cast<std::size_t>(std::snprintf(
            ValidHeads[k], HeadBytes, "valid\t%.*s\t", static_cast<int>(name.size()), name.data()));
    }
    for (int r = 0; r < IdReasonCount; ++r) {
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

void CheckWhole(std::string_view text, bool plain) {
    PrintVerdict(CheckIdentifier(InWindows1252(text, plain), Strict));
}

// A NUL is a character like any other here: it makes the identifier invalid.
void HandlePiece(std::string_view piece, bool endsLine, bool plain) {
    if (endsLine && !LineStarted) {
        // The whole line lies in one read: no copy.
        CheckWhole(piece, plain);
        return;
    }
    AddIdentifierPiece(piece, plain);
    LineStarted = !endsLine;
    if (endsLine) {
        PrintVerdict(FinishPieces(Strict));
    }
}

}  // namespace

int RunCheckMode(const std::vector<std::string_view>& ids, bool strict) {
    Strict = strict;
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
