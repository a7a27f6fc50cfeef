/*
 * Turns the input box's text into the output box's answer: it is converted to Windows-1252,
 * judged, converted back and kept in ResultText.
 */
#include "nif_command.hpp"

#include <cstring>

#include "check_letter.hpp"
#include "code_page.hpp"
#include "controls.hpp"

using namespace tarvido;

HeapText ResultText;

namespace {

bool ReadInputBox(HeapText& entry) {
    int length = GetWindowTextLengthA(InputBox);
    if (!AllocateText(entry, static_cast<std::size_t>(length))) {
        return false;
    }
    // The size counts the terminating NUL: for 8 characters it is 9.
    GetWindowTextA(InputBox, entry.bytes, length + 1);
    entry.length = std::strlen(entry.bytes);  // the entry ends at the first NUL
    return true;
}

}  // namespace

bool HandleNifCommand() {
    HeapText entry;
    if (!ReadInputBox(entry)) {
        return false;
    }
    // The boxes speak the system's ANSI code page, the logic Windows-1252.
    HeapText converted;
    bool read = AnsiToWindows1252(ViewOf(entry), converted);
    ReleaseText(entry);
    if (!read) {
        return false;
    }
    EntryOutcome outcome = EvaluateEntry(ViewOf(converted));
    // outcome.outputText is read after this release, so it must not point into converted.
    ReleaseText(converted);

    HeapText shown;
    if (!Windows1252ToAnsi(outcome.outputText, shown)) {
        return false;
    }
    // The old text goes only once its replacement exists. ResultText then owns shown's buffer, so
    // shown is not released here.
    ReleaseText(ResultText);
    ResultText = shown;
    SetWindowTextA(OutputBox, ResultText.bytes);
    if (outcome.clearInput) {
        SetWindowTextA(InputBox, "");
    }
    return true;
}
