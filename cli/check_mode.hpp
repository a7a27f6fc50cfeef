// The --check mode of tarvido-cli: whole identifiers, each with its own rule.
#pragma once

#include <string_view>
#include <vector>

// Checks each identifier, or each line of standard input when there are none, and prints one
// verdict a line, decoding each as text_encoding.hpp says. Returns the exit status: AllAccepted
// when every identifier is valid, else SomeRejected.
int RunCheckMode(const std::vector<std::string_view>& ids, bool strict);
