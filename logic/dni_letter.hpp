// The letter of a Spanish identity number: the one rule that the window's entries, the DNI,
// the NIE and the K, L and M NIFs all share.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvido {

// The 23 letters, indexed by the number modulo 23.
inline constexpr std::string_view LetterTable = "TRWAGMYFPDXBNJZSQVHLCKE";

inline constexpr char DniLetter(std::uint64_t number) noexcept {
    return LetterTable[number % 23];
}

}  // namespace tarvido
