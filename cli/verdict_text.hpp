// The four fields of a verdict as --check prints them and as --column appends them: "valid",
// the kind, the normal form and an absent reason; or "invalid", two absent fields and the
// reason. One layout for both modes; only the separator, the text of an absent field and what
// ends the verdict differ.
#pragma once

#include <cstddef>
#include <string_view>

#include "identifier.hpp"

inline constexpr int VerdictKinds = static_cast<int>(IdKind::Entity) + 1;
inline constexpr int VerdictReasons = static_cast<int>(IdReason::WrongControlType) + 1;

// The verdicts' texts, composed once, padded so that writing one takes copies of fixed size
// only: the start of each valid verdict ("valid" and the kind, with separators), what follows
// its normal form, and each whole invalid one, the last for a missing field.
struct VerdictTexts {
    char validHeads[VerdictKinds][16];
    std::size_t validHeadSizes[VerdictKinds];
    char validTail[8];
    std::size_t validTailSize;
    char invalids[VerdictReasons + 1][40];
    std::size_t invalidSizes[VerdictReasons + 1];
};

// `absent` and `ending` are at most 2 bytes each.
void ComposeVerdictTexts(VerdictTexts& texts, char separator, std::string_view absent,
                         std::string_view ending);

// Writes a verdict, or with none, that of a missing field ("missing-field"), to `place`, which
// has room for VerdictRoom bytes; returns how many it wrote.
inline constexpr std::size_t VerdictRoom = 48;
std::size_t WriteVerdict(const VerdictTexts& texts, char* place, const IdVerdict* verdict);
