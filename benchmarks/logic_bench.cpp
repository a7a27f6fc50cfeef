#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "check_letter.hpp"

// Counted by the replaced operator new in counting_new.cpp.
extern long Allocations;

namespace {

// Entries as a batch of real input would hold them: mostly valid numbers, some typos.
std::vector<std::string> RealisticMix() {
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
                std::snprintf(hex, sizeof hex, "$%X", sevenDigits(random) * 2);
                entries.push_back(hex);
                break;
            }
            case 8:
                entries.push_back(std::to_string(sevenDigits(random)) + "x");  // not a number
                break;
            default:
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
    long before = Allocations;
    for (auto _ : state) {
        EntryOutcome outcome = EvaluateEntry(entries[i++ & 4095]);
        benchmark::DoNotOptimize(outcome);
    }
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
    EvaluateEach(state, std::vector<std::string>(4096, "123456789"));
}
BENCHMARK(EvaluateEntryLengthMessage);

void EvaluateEntryNumberMessage(benchmark::State& state) {
    EvaluateEach(state, std::vector<std::string>(4096, "1234567x"));
}
BENCHMARK(EvaluateEntryNumberMessage);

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

BENCHMARK_MAIN();
