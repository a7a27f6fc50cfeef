// Random valid identifiers, for test data. The same engine state gives the same identifiers on
// every machine.
#pragma once

#include <cstdint>
#include <random>

#include "identifier.hpp"

namespace tarvido {

// A uniform value in [0, bound), bound > 0: the draws below 2^64 mod bound are rejected, so
// that every remainder is equally likely.
std::uint64_t UniformBelow(std::mt19937_64& engine, std::uint64_t bound) noexcept;

// A random valid identifier of the kind, in normal form. Every number of the kind is equally
// likely. For companies the class letter is uniform, and the control character is of the type
// the strict rule asks for the class; where the class allows both, either is equally likely.
// For IdKind::None nothing is written.
void GenerateIdentifier(std::mt19937_64& engine, IdKind kind, char (&out)[IdLength]) noexcept;

}  // namespace tarvido
