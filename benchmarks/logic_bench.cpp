/*
 * Times the evaluation of entries, the checking and generating of identifiers and the parsing of
 * numbers, both by direct calls and through the tarvido_ functions. A benchmark that reads input
 * first builds 4096 strings from a fixed seed or one literal, then walks them in a ring inside the
 * timed loop. Several also read the shared Allocations counter before and after the loop and
 * report the difference per item. That counter is global, so input has to be built before the
 * first reading, or its allocations would count as the measured code's.
 */
#include <benchmark/benchmark.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "check_letter.hpp"
#include "identifier.hpp"
#include "identifier_generation.hpp"
#include "tarvido.h"
#include "text_to_integer.hpp"

using namespace tarvido;

// Counted by the replaced operator new in counting_new.cpp.
extern long Allocations;

namespace {

// Entries as a batch of real input would hold them: mostly valid numbers, some typos.
std::vector<std::string> RealisticMix() {
    // The seed is fixed because the library may call a benchmark function several times with
    // growing iteration counts, and each call must time the same entries.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> eightDigits(10000000, 99999999);
    std::uniform_int_distribution<int> sevenDigits(1000000, 9999999);
    std::vector<std::string> entries;
    for (int i = 0; i < 4096; ++i) {
        switch (i % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                entries.push_back(std::to_string(eightDigits(random)));
                break;
            case 5:
            case 6:
                entries.push_back(std::to_string(sevenDigits(random)));
                break;
            case 7: {
                char hex[16];
                // Doubling gives even values from 2000000 to 19999998, so "$1E8480" to "$1312CFE":
                // at most eight characters and the NUL, well within the buffer.
                std::snprintf(hex, sizeof hex, "$%X", sevenDigits(random) * 2);
                entries.push_back(hex);
                break;
            }
            case 8:
                entries.push_back(std::to_string(sevenDigits(random)) + "x");  // not a number
                break;
            default:
                // An eight-digit number with a digit appended has nine digits, as 12345678 becomes
                // "123456789".
                entries.push_back(std::to_string(eightDigits(random)) + "9");  // too long
                break;
        }
    }
    return entries;
}

std::vector<std::string> EightDigitNumbers() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> eightDigits(10000000, 99999999);
    std::vector<std::string> numbers;
    for (int i = 0; i < 4096; ++i) {
        numbers.push_back(std::to_string(eightDigits(random)));
    }
    return numbers;
}

// Evaluates the entries in turn, and reports heap allocations per entry beside the time.
void EvaluateEach(benchmark::State& state, const std::vector<std::string>& entries) {
    std::size_t i = 0;
    // Read after the caller has built the entries, so only allocations made from here on are
    // counted.
    long before = Allocations;
    for (auto _ : state) {
        // The mask wraps the index without a division: 4095 is followed by 4096 & 4095 = 0. It
        // needs a list of at least 4096 entries, which is why every caller passes exactly that
        // many.
        EntryOutcome outcome = EvaluateEntry(entries[i++ & 4095]);
        benchmark::DoNotOptimize(outcome);
    }
    // The right side of an assignment is evaluated first, so an allocation for the new counter's
    // own map node is not in the difference.
    state.counters["allocs/entry"] =
        benchmark::Counter(double(Allocations - before) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

void EvaluateEntryMix(benchmark::State& state) {
    EvaluateEach(state, RealisticMix());
}
BENCHMARK(EvaluateEntryMix);

// Every outcome's text lives inside the outcome: no shape may touch the heap.
void EvaluateEntrySuccess(benchmark::State& state) {
    EvaluateEach(state, EightDigitNumbers());
}
BENCHMARK(EvaluateEntrySuccess);

void EvaluateEntryLengthMessage(benchmark::State& state) {
    // Identical entries keep every iteration on one path; the list still needs 4096 of them for
    // the index mask.
    EvaluateEach(state, std::vector<std::string>(4096, "123456789"));
}
BENCHMARK(EvaluateEntryLengthMessage);

void EvaluateEntryNumberMessage(benchmark::State& state) {
    // The only character that is not a digit comes last, after seven digits.
    EvaluateEach(state, std::vector<std::string>(4096, "1234567x"));
}
BENCHMARK(EvaluateEntryNumberMessage);

// Identifiers as a batch to check would hold them: every kind, some written with separators,
// in lower case or with the VAT prefix, some wrong, and a few very long lines.
std::vector<std::string> IdentifierMix() {
    std::mt19937_64 engine(3);
    const IdKind kinds[] = {IdKind::Dni, IdKind::Nie, IdKind::Klm, IdKind::Entity};
    std::vector<std::string> ids;
    for (int i = 0; i < 4096; ++i) {
        char id[IdLength];
        GenerateIdentifier(engine, kinds[i % 4], id);
        // The length is passed because the array has no room set aside for a closing NUL.
        std::string text(id, IdLength);
        // Five of every 16 identifiers are altered and the rest stay as generated. As 16 is a
        // multiple of the four kinds, each alteration always meets the same kind: case 2 has i % 4
        // == 2, so it lowers the first character of a Klm only.
        switch (i % 16) {
            case 1:
                text = text.substr(0, 8) + "-" + text.substr(8);
                break;
            case 2:
                // The cast to unsigned char is needed because tolower is undefined for negative
                // values other than EOF.
                text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
                break;
            case 3:
                text = "ES " + text;
                break;
            case 4:
                text[8] = '_';
                break;
            case 5:
                text = std::string(200, ' ') + text;
                break;
        }
        ids.push_back(text);
    }
    return ids;
}

// Checks the identifiers in turn; checking never touches the heap.
void CheckEach(benchmark::State& state, const std::vector<std::string>& ids) {
    std::size_t i = 0;
    long before = Allocations;
    for (auto _ : state) {
        IdVerdict verdict = CheckIdentifier(ids[i++ & 4095], true);
        benchmark::DoNotOptimize(verdict);
    }
    state.counters["allocs/id"] =
        benchmark::Counter(double(Allocations - before) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

void CheckIdentifierMix(benchmark::State& state) {
    CheckEach(state, IdentifierMix());
}
BENCHMARK(CheckIdentifierMix);

// Valid identifiers of one kind, already in normal form: the common case in an export.
void CheckIdentifierNormalNine(benchmark::State& state) {
    // The argument is the enumerator's number, as registered with Arg below, turned back into the
    // kind.
    IdKind kind = static_cast<IdKind>(state.range(0));
    std::mt19937_64 engine(5);
    std::vector<std::string> ids;
    for (int i = 0; i < 4096; ++i) {
        char id[IdLength];
        GenerateIdentifier(engine, kind, id);
        ids.emplace_back(id, IdLength);
    }
    state.SetLabel(std::string(KindName(kind)));
    CheckEach(state, ids);
}
BENCHMARK(CheckIdentifierNormalNine)
    ->Arg(static_cast<int>(IdKind::Dni))
    ->Arg(static_cast<int>(IdKind::Nie))
    ->Arg(static_cast<int>(IdKind::Klm))
    ->Arg(static_cast<int>(IdKind::Entity));

// The same identifiers through the library, as one Arrow string array in UTF-8.
void LibraryCheckIdsMix(benchmark::State& state) {
    std::vector<std::string> ids = IdentifierMix();
    std::string data;
    // Text k lies between offsets k and k + 1, so there is one offset more than there are texts:
    // lengths 9 and 10 give 0, 9, 19.
    std::vector<std::int64_t> offsets = {0};
    for (const std::string& id : ids) {
        data += id;
        offsets.push_back(static_cast<std::int64_t>(data.size()));
    }
    // Sized before the counter is read, so the room for the results is not counted as the
    // library's allocation.
    std::vector<tarvido_verdict> verdicts(ids.size());
    long before = Allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvido_check_ids(data.data(), offsets.data(), ids.size(),
                                                   TARVIDO_STRICT, verdicts.data()));
    }
    // One iteration checks the whole array, so the divisor is iterations times 4096; the result is
    // then per identifier, as in CheckEach.
    double checked = double(state.iterations()) * double(ids.size());
    state.counters["allocs/id"] = benchmark::Counter(double(Allocations - before) / checked);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(LibraryCheckIdsMix);

// The window's text for each entry through the library, in UTF-8.
void LibraryEntryTextMix(benchmark::State& state) {
    std::vector<std::string> entries = RealisticMix();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& entry = entries[i++ & 4095];
        char shown[TARVIDO_ENTRY_TEXT_MAX];
        benchmark::DoNotOptimize(
            tarvido_entry_text(entry.data(), entry.size(), 0, shown, sizeof shown));
        // Marks the buffer's contents as used as well as the returned value, so that the compiler
        // cannot drop the writes to it.
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LibraryEntryTextMix);

void GenerateIdentifierEntity(benchmark::State& state) {
    // Seeded once outside the loop, so the engine's state moves on and successive iterations draw
    // fresh random values.
    std::mt19937_64 engine(5);
    for (auto _ : state) {
        char id[IdLength];
        GenerateIdentifier(engine, IdKind::Entity, id);
        benchmark::DoNotOptimize(id);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GenerateIdentifierEntity);

void TextToIntegerEightDigits(benchmark::State& state) {
    std::vector<std::string> numbers = EightDigitNumbers();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextToInteger(numbers[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TextToIntegerEightDigits);

void FromCharsEightDigits(benchmark::State& state) {
    // The same seed gives the same numbers as in TextToIntegerEightDigits, so the two times
    // compare directly. The largest, 99999999, fits in 32 bits.
    std::vector<std::string> numbers = EightDigitNumbers();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = numbers[i++ & 4095];
        std::int32_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FromCharsEightDigits);

}  // namespace

// Defines main, which runs the benchmarks that the BENCHMARK lines registered during static
// initialization.
BENCHMARK_MAIN();
