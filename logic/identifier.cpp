#include "identifier.hpp"

#include <cstring>

#include "decimal_digits.hpp"
#include "dni_letter.hpp"
#include "identifier_rules.hpp"

namespace tarvido {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The byte's character in the normal form, or -1 where the byte is dropped: a blank, hyphen,
// full stop, no-break space, en dash or em dash (in Windows-1252). a-z become upper case.
int NormalOf(char raw) {
    unsigned char c = static_cast<unsigned char>(raw);
    switch (c) {
        case ' ':
        case '-':
        case '.':
        case 0xA0:
        case 0x96:
        case 0x97:
            return -1;
        default:
            return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    }
}

// Appends one character to the normal form, kept as its start and its shape. The fields come
// one by one, so that a loop can hold them in registers: a store into `kept` might otherwise
// overwrite any of them, as far as the compiler knows.
void PushNormal(char* kept, std::size_t& length, std::size_t& innerNonDigits, char& last, char c) {
    // The previous last character now lies between the first and the new last.
    if (length >= 2 && !IsDigit(last)) {
        ++innerNonDigits;
    }
    if (length < IdKeptChars) {
        kept[length] = c;
    }
    last = c;
    ++length;
}

void ReleaseHead(IdNormalisation& id) {
    id.headDecided = true;
    for (std::size_t i = 0; i < id.headSize; ++i) {
        PushNormal(id.kept, id.length, id.innerNonDigits, id.last, id.head[i]);
    }
}

// Passes the two held characters on to the normal form, unless they are the VAT prefix "ES".
// Every leading "ES" goes, so that normalising a normal form changes nothing.
void DecideHead(IdNormalisation& id) {
    if (id.head[0] == 'E' && id.head[1] == 'S') {
        id.headSize = 0;
        return;
    }
    ReleaseHead(id);
}

IdVerdict Invalid(IdReason reason) {
    IdVerdict verdict;
    verdict.reason = reason;
    verdict.kind = IdKind::None;
    return verdict;
}

// Whether the check character is the letter of the number.
IdReason LetterReason(std::uint32_t number, char check) {
    return check == DniLetter(number) ? IdReason::None : IdReason::WrongCheckCharacter;
}

// Why nine characters of the kind, the middle seven digits, are invalid; None if they are not.
// Only the personal kinds read the value of the seven, so companies never pay for it.
IdReason ReasonForNine(const char* id, IdKind kind, bool strict) {
    char check = id[8];
    switch (kind) {
        case IdKind::Dni:
            return LetterReason(
                static_cast<std::uint32_t>(id[0] - '0') * TenMillion + SevenDigitsAfterOne(id),
                check);
        case IdKind::Nie:
            // X, Y and Z stand for a leading 0, 1 and 2.
            return LetterReason(
                static_cast<std::uint32_t>(id[0] - 'X') * TenMillion + SevenDigitsAfterOne(id),
                check);
        case IdKind::Klm:
            return LetterReason(SevenDigitsAfterOne(id), check);
        case IdKind::None:
            return IdReason::BadFirstCharacter;  // no kind starts so
        case IdKind::Entity: {
            int control = EntityControlDigit(id + 1);
            bool asDigit = check == '0' + control;
            bool asLetter = check == EntityControlLetters[control];
            if (!asDigit && !asLetter) {
                return IdReason::WrongCheckCharacter;
            }
            ControlType type = RuleOfFirst(id[0]).control;
            if (strict && ((asDigit && type == ControlType::Letter) ||
                           (asLetter && type == ControlType::Digit))) {
                return IdReason::WrongControlType;
            }
            return IdReason::None;
        }
    }
    return IdReason::None;
}

// Nine characters whose middle seven are digits. One record, filled in place and returned on
// one path, so that it is built where the caller wants it and never copied.
IdVerdict CheckNine(const char* id, bool strict) {
    IdVerdict verdict;
    std::memcpy(verdict.normalised, id, IdLength);
    const FirstCharacterRule& rule = RuleOfFirst(id[0]);
    verdict.reason =
        rule.starts ? ReasonForNine(id, rule.kind, strict) : IdReason::BadFirstCharacter;
    verdict.kind = verdict.reason == IdReason::None ? rule.kind : IdKind::None;
    return verdict;
}

// True when the text is its own normal form and nine characters long: upper-case letters or
// digits at both ends and seven digits between, so nothing to drop, no prefix, no zero to add.
// The seven are tested as one word, since nearly every identifier comes this way.
bool IsNormalNine(std::string_view text) {
    auto isDigitOrCapital = [](char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z'); };
    return text.size() == IdLength && isDigitOrCapital(text[0]) && isDigitOrCapital(text[8]) &&
           AreSevenDigitsAfterOne(text.data());
}

}  // namespace

void StartIdentifier(IdNormalisation& id) noexcept {
    id = {};
}

void FeedIdentifier(IdNormalisation& id, std::string_view piece) noexcept {
    std::size_t i = 0;
    // The first characters wait in the head until the "ES" prefix is decided.
    for (; i < piece.size() && !id.headDecided; ++i) {
        int normal = NormalOf(piece[i]);
        if (normal < 0) {
            continue;
        }
        id.head[id.headSize++] = static_cast<char>(normal);
        if (id.headSize == 2) {
            DecideHead(id);
        }
    }
    std::size_t length = id.length;
    std::size_t innerNonDigits = id.innerNonDigits;
    char last = id.last;
    for (; i < piece.size(); ++i) {
        int normal = NormalOf(piece[i]);
        if (normal >= 0) {
            PushNormal(id.kept, length, innerNonDigits, last, static_cast<char>(normal));
        }
    }
    id.length = length;
    id.innerNonDigits = innerNonDigits;
    id.last = last;
}

void FinishIdentifier(IdNormalisation& id) noexcept {
    if (id.finished) {
        return;
    }
    id.finished = true;
    if (!id.headDecided) {
        ReleaseHead(id);
    }
    if (id.length != 8 || IsDigit(id.kept[7])) {
        return;
    }
    for (std::size_t i = 0; i < 7; ++i) {
        if (!IsDigit(id.kept[i])) {
            return;
        }
    }
    // An old DNI of seven digits. Its former first character, a digit, is now an inner one.
    std::memmove(id.kept + 1, id.kept, 8);
    id.kept[0] = '0';
    ++id.length;
}

std::optional<std::string_view> NormalisedText(const IdNormalisation& id) noexcept {
    if (id.length > IdKeptChars) {
        return std::nullopt;
    }
    return std::string_view(id.kept, id.length);
}

IdVerdict CheckNormalised(const IdNormalisation& id, bool strict) noexcept {
    if (id.length == 0) {
        return Invalid(IdReason::Empty);
    }
    if (id.innerNonDigits > 0) {
        return Invalid(IdReason::BadCharacters);
    }
    if (id.length != IdLength) {
        return Invalid(IdReason::WrongLength);
    }
    return CheckNine(id.kept, strict);
}

IdVerdict CheckIdentifier(std::string_view text, bool strict) noexcept {
    // Most identifiers arrive in normal form already.
    if (IsNormalNine(text)) {
        return CheckNine(text.data(), strict);
    }
    IdNormalisation id;
    StartIdentifier(id);
    FeedIdentifier(id, text);
    FinishIdentifier(id);
    return CheckNormalised(id, strict);
}

std::string_view KindName(IdKind kind) noexcept {
    switch (kind) {
        case IdKind::Dni:
            return "dni";
        case IdKind::Nie:
            return "nie";
        case IdKind::Klm:
            return "klm";
        case IdKind::Entity:
            return "entity";
        case IdKind::None:
            break;
    }
    return "-";
}

std::string_view ReasonName(IdReason reason) noexcept {
    switch (reason) {
        case IdReason::None:
            return "-";
        case IdReason::Empty:
            return "empty";
        case IdReason::BadCharacters:
            return "bad-characters";
        case IdReason::WrongLength:
            return "wrong-length";
        case IdReason::BadFirstCharacter:
            return "bad-first-character";
        case IdReason::WrongCheckCharacter:
            return "wrong-check-character";
        case IdReason::WrongControlType:
            return "wrong-control-type";
    }
    return "-";
}

std::optional<IdKind> KindFromName(std::string_view name) noexcept {
    for (IdKind kind : {IdKind::Dni, IdKind::Nie, IdKind::Klm, IdKind::Entity}) {
        if (name == KindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace tarvido
