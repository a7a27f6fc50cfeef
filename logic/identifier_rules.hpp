// The rules that checking and generating identifiers share, each written once: which first
// characters start which kind, and which control type each company class asks for. Internal
// to the logic library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "identifier.hpp"

namespace tarvido {

inline constexpr std::string_view DniDigits = "0123456789";
inline constexpr std::string_view NieLetters = "XYZ";  // standing for a leading 0, 1 and 2
inline constexpr std::string_view PersonalLetters = "KLM";
inline constexpr std::string_view EntityClasses = "ABCDEFGHJNPQRSUVW";
// The classes whose control the strict rule asks to be a letter, and those it asks to be a
// digit; the others may end in either.
inline constexpr std::string_view LetterControlClasses = "NPQRSW";
inline constexpr std::string_view DigitControlClasses = "ABEH";
// The control letter for each control digit.
inline constexpr std::string_view EntityControlLetters = "JABCDEFGHI";

inline constexpr std::uint32_t TenMillion = 10000000;
inline constexpr std::uint32_t HundredMillion = 100000000;

enum class ControlType : std::uint8_t { Either, Letter, Digit };

// What a first character starts. `starts` is false where it starts no kind.
struct FirstCharacterRule {
    bool starts;
    IdKind kind;
    ControlType control;  // for companies
};

// Every byte's rule, made from the strings above when the program is compiled.
inline constexpr std::array<FirstCharacterRule, 256> FirstCharacterRules = [] {
    std::array<FirstCharacterRule, 256> rules{};
    auto mark = [&rules](std::string_view firsts, IdKind kind) {
        for (char c : firsts) {
            rules[static_cast<unsigned char>(c)] = {true, kind, ControlType::Either};
        }
    };
    mark(DniDigits, IdKind::Dni);
    mark(NieLetters, IdKind::Nie);
    mark(PersonalLetters, IdKind::Klm);
    mark(EntityClasses, IdKind::Entity);
    for (char c : LetterControlClasses) {
        rules[static_cast<unsigned char>(c)].control = ControlType::Letter;
    }
    for (char c : DigitControlClasses) {
        rules[static_cast<unsigned char>(c)].control = ControlType::Digit;
    }
    return rules;
}();

inline const FirstCharacterRule& RuleOfFirst(char first) {
    return FirstCharacterRules[static_cast<unsigned char>(first)];
}

// The company control digit of seven digits: digits in even places count as they are, and
// each digit in an odd place counts as the digit sum of its double.
inline int EntityControlDigit(const char* digits) {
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

}  // namespace tarvido
