// Complete Spanish identifiers: the DNI, the foreigner's NIE, the K, L and M personal NIFs and
// the company NIF: their normal form and whether they are valid. This rule is separate from
// the window's: a number alone never passes here.
//
// Texts are byte strings in Windows-1252. Nothing here allocates, so an identifier of any
// length is checked in constant memory, fed in pieces as it arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvido {

// None: an invalid identifier has no kind.
enum class IdKind { None, Dni, Nie, Klm, Entity };
inline constexpr int IdKindCount = static_cast<int>(IdKind::Entity) + 1;

// Why an identifier is invalid, in the order the checks run. None: it is valid.
enum class IdReason {
    None,
    Empty,
    BadCharacters,
    WrongLength,
    BadFirstCharacter,
    WrongCheckCharacter,
    WrongControlType,
};
inline constexpr int IdReasonCount = static_cast<int>(IdReason::WrongControlType) + 1;

inline constexpr std::size_t IdLength = 9;

// How much of the normal form is kept. Past IdLength the form can only be too long, but a few
// more characters let a short-enough form be shown whole, for tests and diagnosis.
inline constexpr std::size_t IdKeptChars = 16;

// An identifier being normalised. Start it, feed it pieces, finish it, then check it.
struct IdNormalisation {
    char head[2];  // the first two characters, held until the "ES" prefix is decided
    std::size_t headSize;
    bool headDecided;
    bool finished;
    char kept[IdKeptChars];      // the start of the normal form
    std::size_t length;          // characters in the whole normal form
    std::size_t innerNonDigits;  // non-digits strictly between its first and last character
    char last;                   // its last character
};

struct IdVerdict {
    char normalised[IdLength];  // when valid
    IdReason reason;
    IdKind kind;  // None unless valid
};

void StartIdentifier(IdNormalisation& id) noexcept;

// Drops blanks, '-', '.', the no-break space and the en and em dashes, and upper-cases a-z.
void FeedIdentifier(IdNormalisation& id, std::string_view piece) noexcept;

// Drops every leading "ES", and gives an old 7-digit DNI (7 digits and a non-digit) its leading 0.
void FinishIdentifier(IdNormalisation& id) noexcept;

// The normal form of a finished identifier, when it is short enough to be kept whole.
std::optional<std::string_view> NormalisedText(const IdNormalisation& id) noexcept;

// The verdict on a finished identifier; `strict` adds the company control type rule.
IdVerdict CheckNormalised(const IdNormalisation& id, bool strict) noexcept;

// Normalises and checks a whole identifier at once.
IdVerdict CheckIdentifier(std::string_view text, bool strict) noexcept;

// The ASCII names used in the command line's output and options; "-" for None.
std::string_view KindName(IdKind kind) noexcept;
std::string_view ReasonName(IdReason reason) noexcept;
std::optional<IdKind> KindFromName(std::string_view name) noexcept;

}  // namespace tarvido
