#include "identifier_generation.hpp"

#include "dni_letter.hpp"
#include "identifier_rules.hpp"

namespace tarvido {

namespace {

void WriteDigits(std::uint32_t value, char* out, std::size_t count) {
    for (std::size_t i = count; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// One draw over thirty million: which of the three letters comes first, and the seven digits
// after it. Returns the number drawn.
std::uint32_t DrawLetterAndDigits(std::mt19937_64& engine, std::string_view letters, char* out) {
    auto drawn = static_cast<std::uint32_t>(UniformBelow(engine, 3 * TenMillion));
    out[0] = letters[drawn / TenMillion];
    WriteDigits(drawn % TenMillion, out + 1, 7);
    return drawn;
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
            out[8] = DniLetter(number);
            return;
        }
        case IdKind::Nie: {
            // X, Y and Z stand for 0, 1 and 2 in front of seven digits: the draw is the number.
            std::uint32_t number = DrawLetterAndDigits(engine, NieLetters, out);
            out[8] = DniLetter(number);
            return;
        }
        case IdKind::Klm: {
            // The letter does not count: the number is the seven digits alone.
            std::uint32_t drawn = DrawLetterAndDigits(engine, PersonalLetters, out);
            out[8] = DniLetter(drawn % TenMillion);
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
        case IdKind::None:
            return;
    }
}

}  // namespace tarvido
