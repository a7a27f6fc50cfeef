// The default mode of tarvido-cli: the window's rule, one entry at a time.
#pragma once

#include <string_view>
#include <vector>

// Prints, for each entry, or for each line of standard input when there are none, what the
// window's output box would show, in the character sets that text_encoding.hpp holds. Returns the
// exit status: AllAccepted or SomeRejected.
int RunEntryMode(const std::vector<std::string_view>& entries);
