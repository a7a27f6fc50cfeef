#include "identifier.hpp"

#include <cstring>

#include "check_letter.hpp"

namespace {

constexpr std::string_view EntityClasses = "ABCDEFGHJNPQRSUVW";
constexpr std::string_view EntityControlLetters = "JABCDEFGHI";
constexpr std::string_view NieLetters = "XYZ";
constexpr std::string_view PersonalLetters = "KLM";
// Classes whose control character must be a letter, and those where it must be a digit.
constexpr std::string_view LetterControlClasses = "NPQRSW";
constexpr std::string_view DigitControlClasses = "ABEH";

constexpr std::uint32_t TenMillion = 10000000;
constexpr std::uint32_t HundredMillion = 100000000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsOneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

bool IsSeparator(unsigned char c) {
    // Blank, hyphen, full stop, no-break space, en dash and em dash in Windows-1252.
    return c == ' ' || c == '-' || c == '.' || c == 0xA0 || c == 0x96 || c == 0x97;
}

// Appends one character to the normal form, keeping only its start and its shape.
void PushNormal(IdNormalisation& id, char c) {
    // The previous last character now lies between the first and the new last.
    if (id.length >= 2 && !IsDigit(id.last)) {
        ++id.innerNonDigits;
    }
    if (id.length < IdKeptChars) {
        id.kept[id.length] = c;
    }
    id.last = c;
    ++id.length;
}

void ReleaseHead(IdNormalisation& id) {
    id.headDecided = true;
    for (std::size_t i = 0; i < id.headSize; ++i) {
        PushNormal(id, id.head[i]);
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
    return {reason, IdKind::Dni, {}};
}

IdVerdict CheckNine(const char* id, bool strict) {
    char first = id[0];
    char check = id[8];
    IdKind kind;
    bool checkMatches;
    if (IsDigit(first)) {
        kind = IdKind::Dni;
        checkMatches = check == LetterTable[DigitsValue(id, 8) % 23];
    } else if (IsOneOf(first, NieLetters)) {
        kind = IdKind::Nie;
        std::uint32_t number = static_cast<std::uint32_t>(NieLetters.find(first)) * TenMillion +
                               DigitsValue(id + 1, 7);
        checkMatches = check == LetterTable[number % 23];
    } else if (IsOneOf(first, PersonalLetters)) {
        kind = IdKind::Klm;
        checkMatches = check == LetterTable[DigitsValue(id + 1, 7) % 23];
    } else if (IsOneOf(first, EntityClasses)) {
        kind = IdKind::Entity;
        int control = EntityControlDigit(id + 1);
        bool asDigit = check == '0' + control;
        bool asLetter = check == EntityControlLetters[control];
        checkMatches = asDigit || asLetter;
        if (checkMatches && strict) {
            if ((asDigit && IsOneOf(first, LetterControlClasses)) ||
                (asLetter && IsOneOf(first, DigitControlClasses))) {
                return Invalid(IdReason::WrongControlType);
            }
        }
    } else {
        return Invalid(IdReason::BadFirstCharacter);
    }
    if (!checkMatches) {
        return Invalid(IdReason::WrongCheckCharacter);
    }
    IdVerdict verdict{IdReason::None, kind, {}};
    std::memcpy(verdict.normalised, id, IdLength);
    return verdict;
}

}  // namespace

void StartIdentifier(IdNormalisation& id) noexcept {
    id = {};
}

void FeedIdentifier(IdNormalisation& id, std::string_view piece) noexcept {
    for (char raw : piece) {
        unsigned char c = static_cast<unsigned char>(raw);
        if (IsSeparator(c)) {
            continue;
        }
        char normal = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : raw;
        if (id.headDecided) {
            PushNormal(id, normal);
            continue;
        }
        id.head[id.headSize++] = normal;
        if (id.headSize == 2) {
            DecideHead(id);
        }
    }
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
            bool asLetter = IsOneOf(first, LetterControlClasses) ||
                            (!IsOneOf(first, DigitControlClasses) && UniformBelow(engine, 2) == 1);
            out[8] = asLetter ? EntityControlLetters[control] : static_cast<char>('0' + control);
            return;
        }
    }
}
