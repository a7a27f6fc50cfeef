#include "identifier_generation.hpp"

#include "check_letter.hpp"
#include "identifier_rules.hpp"

namespace {

void WriteDigits(std::uint32_t value, char* out, std::size_t count) {
    for (std::size_t i = count; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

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
            ControlType type = RuleOfFirst(first).control;
            bool asLetter = type == ControlType::Letter ||
                            (type == ControlType::Either && UniformBelow(engine, 2) == 1);
            out[8] = asLetter ? EntityControlLetters[control] : static_cast<char>('0' + control);
            return;
        }
    }
}
