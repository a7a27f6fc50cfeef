// The identifier modes of tarvido-cli: --check and --generate.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "identifier.hpp"

// Checks each identifier, or each line of standard input when there are none, and queues one
// verdict a line. Without `raw` the input is in the locale's character set, whose conversion
// must be open. Returns true when every identifier was valid.
bool CheckIdentifiers(const std::vector<std::string_view>& ids, bool strict, bool raw);

// Queues `count` random valid identifiers of the kind, one a line, drawn from `seed`.
void GenerateIdentifiers(std::uint64_t count, IdKind kind, std::uint64_t seed);

// A seed that differs from run to run.
std::uint64_t FreshSeed();
