#include <cstring>

#include "check_letter.hpp"
#include "code_page.hpp"
#include "main_window.hpp"

std::string ResultText;

void HandleNifCommand() {
    int length = GetWindowTextLengthA(InputBox);
    std::string entry(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(InputBox, entry.data(), length + 1);
    entry.resize(std::strlen(entry.c_str()));  // the entry ends at the first NUL

    // The boxes speak the system's ANSI code page, the logic Windows-1252.
    EntryOutcome outcome = EvaluateEntry(AnsiToWindows1252(entry));
    std::string_view shown = outcome.outputText;
    ResultText = Windows1252ToAnsi(shown);
    SetWindowTextA(OutputBox, ResultText.c_str());
    if (outcome.clearInput) {
        SetWindowTextA(InputBox, "");
    }
}
