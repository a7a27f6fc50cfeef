#include "check_mode.hpp"

#include "exit_status.hpp"
#include "identifier.hpp"
#include "identifier_text.hpp"
#include "line_input.hpp"
#include "output.hpp"
#include "verdict_text.hpp"

namespace {

// The line handler takes no context: the run's settings and state live here.
bool Strict = false;
bool AllValid = true;
bool LineStarted = false;  // some of the current line has come in an earlier piece
VerdictTexts Lines;

void PrintVerdict(const IdVerdict& verdict) {
    AllValid = AllValid && verdict.reason == IdReason::None;
    OutputAdded(WriteVerdict(Lines, OutputRoom(VerdictRoom), &verdict));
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
    ComposeVerdictTexts(Lines, '\t', "-", "\n");
    if (ids.empty()) {
        ReadLines(HandlePiece);
    } else {
        for (std::string_view id : ids) {
            CheckWhole(id, false);
        }
    }
    return AllValid ? AllAccepted : SomeRejected;
}
