#include <cstring>

#include "check_letter.hpp"
#include "main_window.hpp"

std::string ResultText;

void HandleNifCommand() {
    int length = GetWindowTextLengthA(InputBox);
    std::string entry(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(InputBox, entry.data(), length + 1);
    entry.resize(std::strlen(entry.c_str()));  // the entry ends at the first NUL

    EntryOutcome outcome = EvaluateEntry(entry);
    ResultText = std::string_view(outcome.outputText);
    SetWindowTextA(OutputBox, ResultText.c_str());
    if (outcome.clearInput) {
        SetWindowTextA(InputBox, "");
    }
}
