#include "identifier.hpp"

#include <cstring>

#include "check_letter.hpp"

namespace {

// The first characters that generation draws from; checking takes them from KindOfFirst.
constexpr std::string_view EntityClasses = "ABCDEFGHJNPQRSUVW";
constexpr std::string_view NieLetters = "XYZ";
constexpr std::string_view PersonalLetters = "KLM";
constexpr std::string_view EntityControlLetters = "JABCDEFGHI";

constexpr std::uint32_t TenMillion = 10000000;
constexpr std::uint32_t HundredMillion = 100000000;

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

std::uint32_t DigitsValue(const char* digits, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(digits[i] - '0');
    }
    return value;
}

void WriteDigits(std::uint32_t value, char* out, std::size_t count) {
    for (std::size_t i = count; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The company control digit of seven digits: digits in even places count as they are, and
// each digit in an odd place counts as the digit sum of its double.
int EntityControlDigit(const char* digits) {
    int total = 0;
    for (int place = 1; place <= 7; ++place) {
        int digit = digits[place - 1] - '0';
        if (place % 2 == 0) {
            total += digit;
        } else {
            int doubled = 2 * digit;
            total += doubled / 10 + doubled % 10;
        }
    }
    return (10 - total % 10) % 10;
}

IdVerdict Invalid(IdReason reason) {
    IdVerdict verdict;
    verdict.reason = reason;
    verdict.kind = IdKind::Dni;
    return verdict;
}

enum class ControlType { Letter, Digit, Either };

// The type of control character the strict rule asks for, by company class.
ControlType EntityControlType(char first) {
    switch (first) {
        case 'N':
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
        case 'W':
            return ControlType::Letter;
        case 'A':
        case 'B':
        case 'E':
        case 'H':
            return ControlType::Digit;
        default:
            return ControlType::Either;
    }
}

// The kind a first character starts, if any.
std::optional<IdKind> KindOfFirst(char first) {
    switch (first) {
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return IdKind::Dni;
        case 'X':
        case 'Y':
        case 'Z':
            return IdKind::Nie;
        case 'K':
        case 'L':
        case 'M':
            return IdKind::Klm;
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G':
        case 'H':
        case 'J':
        case 'N':
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
        case 'U':
        case 'V':
        case 'W':
            return IdKind::Entity;
        default:
            return std::nullopt;
    }
}

// Whether the check character is the letter of the number.
IdReason LetterReason(std::uint32_t number, char check) {
    return check == LetterTable[number % 23] ? IdReason::None : IdReason::WrongCheckCharacter;
}

// Why nine characters of the kind, the middle seven digits, are invalid; None if they are not.
IdReason ReasonForNine(const char* id, IdKind kind, bool strict) {
    char check = id[8];
    std::uint32_t digits = DigitsValue(id + 1, 7);
    switch (kind) {
        case IdKind::Dni:
            return LetterReason(static_cast<std::uint32_t>(id[0] - '0') * TenMillion + digits,
                                check);
        case IdKind::Nie:
            // X, Y and Z stand for a leading 0, 1 and 2.
            return LetterReason(static_cast<std::uint32_t>(id[0] - 'X') * TenMillion + digits,
                                check);
        case IdKind::Klm:
            return LetterReason(digits, check);
        case IdKind::Entity: {
            int control = EntityControlDigit(id + 1);
            bool asDigit = check == '0' + control;
            bool asLetter = check == EntityControlLetters[control];
            if (!asDigit && !asLetter) {
                return IdReason::WrongCheckCharacter;
            }
            ControlType type = EntityControlType(id[0]);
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
    std::optional<IdKind> kind = KindOfFirst(id[0]);
    verdict.kind = kind.value_or(IdKind::Dni);
    verdict.reason = kind ? ReasonForNine(id, *kind, strict) : IdReason::BadFirstCharacter;
    return verdict;
}

// True when the text is its own normal form and nine characters long: upper-case letters or
// digits at both ends and seven digits between, so nothing to drop, no prefix, no zero to add.
bool IsNormalNine(std::string_view text) {
    auto isDigitOrCapital = [](char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z'); };
    if (text.size() != IdLength || !isDigitOrCapital(text[0]) || !isDigitOrCapital(text[8])) {
        return false;
    }
    for (std::size_t i = 1; i < 8; ++i) {
        if (!IsDigit(text[i])) {
            return false;
        }
    }
    return true;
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

std::uint64_t UniformBelow(std::mt19937_64& engine, std::uint64_t bound) noexcept {
    // 2^64 mod bound: the draws below it are the ones that would make small remainders more
    // likely than large ones.
    std::uint64_t rejected = (0 - bound) % bound;
    for (;;) {
        std::uint64_t draw = engine();
        if (draw >= rejected) {
            return draw % bound;
        }
    }
}

void GenerateIdentifier(std::mt19937_64& engine, IdKind kind, char (&out)[IdLength]) noexcept {
    switch (kind) {
        case IdKind::Dni: {
            auto number = static_cast<std::uint32_t>(UniformBelow(engine, HundredMillion));
            WriteDigits(number, out, 8);
            out[8] = LetterTable[number % 23];
            return;
        }
        case IdKind::Nie: {
            // X, Y and Z stand for 0, 1 and 2 in front of seven digits, so one draw over all
            // thirty million picks the letter and the digits, and is the number itself.
            auto number = static_cast<std::uint32_t>(UniformBelow(engine, 3 * TenMillion));
            out[0] = NieLetters[number / TenMillion];
            WriteDigits(number % TenMillion, out + 1, 7);
            out[8] = LetterTable[number % 23];
            return;
        }
        case IdKind::Klm: {
            auto drawn = static_cast<std::uint32_t>(UniformBelow(engine, 3 * TenMillion));
            out[0] = PersonalLetters[drawn / TenMillion];
            WriteDigits(drawn % TenMillion, out + 1, 7);
            out[8] = LetterTable[drawn % TenMillion % 23];
            return;
        }
        case IdKind::Entity: {
            // Drawn in this order: the class, the seven digits, then the control type where
            // the class leaves it open.
            char first = EntityClasses[UniformBelow(engine, EntityClasses.size())];
            out[0] = first;
            WriteDigits(static_cast<std::uint32_t>(UniformBelow(engine, TenMillion)), out + 1, 7);
            int control = EntityControlDigit(out + 1);
            ControlType type = EntityControlType(first);
            bool asLetter = type == ControlType::Letter ||
                            (type == ControlType::Either && UniformBelow(engine, 2) == 1);
            out[8] = asLetter ? EntityControlLetters[control] : static_cast<char>('0' + control);
            return;
        }
    }
}
