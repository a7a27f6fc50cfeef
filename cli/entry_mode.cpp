#include "entry_mode.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "check_letter.hpp"
#include "encoding.hpp"
#include "exit_status.hpp"
#include "line_input.hpp"
#include "output.hpp"

using namespace tarvido;

namespace {

// Past this many bytes a line can only get the length message, so the rest is not kept.
constexpr std::size_t KeptLineBytes = 64;

bool Raw = false;        // the entries are Windows-1252 already
bool RawOutput = false;  // the messages are the same bytes in the output
bool SawMessage = false;
std::string Converted;
std::string Shown;
// The two messages in the output's character set, converted once.
std::string LocaleLengthMessage;
std::string LocaleNumberMessage;

// A line that spans reads, kept up to KeptLineBytes.
char Kept[KeptLineBytes];
std::size_t KeptSize = 0;
bool KeptCut = false;
bool KeptPlain = true;

// The message in the output's character set.
std::string_view LocaleMessage(std::string_view message) {
    return message == NumberMessage ? LocaleNumberMessage : LocaleLengthMessage;
}

// An entry that is not plain ASCII: converted both ways.
void EvaluateConverted(std::string_view entry) {
    EntryOutcome outcome = EvaluateEntry(DecodeToWindows1252(entry, Converted));
    if (IsMessage(outcome.outputText)) {
        SawMessage = true;
        PrintLine(LocaleMessage(outcome.outputText));
        return;
    }
    EncodeFromWindows1252(outcome.outputText, Shown);
    PrintLine(Shown);
}

// Prints the outcome of one entry. A plain entry is the same in every character set, and so is
// every echo of a plain entry: only the messages differ.
void Evaluate(std::string_view entry, bool plain) {
    if (!Raw && !plain) {
        EvaluateConverted(entry);
        return;
    }
    // The text is written straight into the output queue, where it is already the line to
    // print: nothing is copied, and nothing waits for the bytes just written.
    char* place = OutputRoom(EntryOutcomeRoom);
    std::size_t size = WriteEntryOutcome(entry, place);
    std::string_view shown(place, size);
    if (IsMessage(shown)) {
        SawMessage = true;
        if (!RawOutput) {
            PrintLine(LocaleMessage(shown));  // written over the Windows-1252 text
            return;
        }
    }
    place[size] = '\n';
    OutputAdded(size + 1);
}

// An entry is what comes before the line's first NUL.
void EvaluateLine(std::string_view line, bool plain) {
    if (!plain) {
        line = line.substr(0, line.find('\0'));
    }
    Evaluate(line, plain);
}

void HandlePiece(std::string_view piece, bool endsLine, bool plain) {
    if (endsLine && KeptSize == 0 && !KeptCut) {
        // The whole line lies in one read: no copy.
        EvaluateLine(piece, plain);
        return;
    }
    std::size_t taken = std::min(piece.size(), KeptLineBytes - KeptSize);
    if (taken > 0) {
        std::memcpy(Kept + KeptSize, piece.data(), taken);
    }
    KeptSize += taken;
    KeptCut = KeptCut || taken < piece.size();
    KeptPlain = KeptPlain && plain;
    if (endsLine) {
        EvaluateLine(std::string_view(Kept, KeptSize), KeptPlain);
        KeptSize = 0;
        KeptCut = false;
        KeptPlain = true;
    }
}

}  // namespace

int RunEntryMode(const std::vector<std::string_view>& entries) {
    Raw = EntriesAreWindows1252();
    EncodeFromWindows1252(LengthMessage, LocaleLengthMessage);
    EncodeFromWindows1252(NumberMessage, LocaleNumberMessage);
    RawOutput = LocaleLengthMessage == LengthMessage && LocaleNumberMessage == NumberMessage;
    if (entries.empty()) {
        ReadLines(HandlePiece);
    } else {
        for (std::string_view entry : entries) {
            Evaluate(entry, false);
        }
    }
    return SawMessage ? SomeRejected : AllAccepted;
}
