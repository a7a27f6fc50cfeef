// The default mode of tarvido-cli: the window's rule, one entry at a time.
#pragma once

#include <string_view>
#include <vector>

// Prints, for each entry, or for each line of standard input when there are none, what the
// window's output box would show. Without `raw` the text is in the locale's character set,
// whose conversion must be open. Returns the exit status: AllAccepted or SomeRejected.
int RunEntryMode(const std::vector<std::string_view>& entries, bool raw);
