// The --generate mode of tarvido-cli: random valid identifiers for test data.
#pragma once

#include <cstdint>

#include "identifier_generation.hpp"

// Prints `count` random valid identifiers of the kind, one a line, drawn from `seed`.
// Returns the exit status, AllAccepted.
int RunGenerateMode(std::uint64_t count, tarvido::IdKind kind, std::uint64_t seed);

// A seed that differs from run to run.
std::uint64_t FreshSeed();
