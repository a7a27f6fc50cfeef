// A small check recorder in the manner of Wine's conformance tests: every failed check prints
// what was expected and what came back.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "../support/printable.hpp"

inline int PassedChecks = 0;
inline int FailedChecks = 0;

// The compiler checks the arguments of every message against its format.
[[gnu::format(printf, 4, 5)]] inline void RecordCheck(bool passed, const char* file, int line,
                                                      const char* format, ...) {
    if (passed) {
        ++PassedChecks;
        return;
    }
    ++FailedChecks;
    std::printf("%s:%d: Test failed: ", file, line);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

#define ok(condition, ...) RecordCheck((condition), __FILE__, __LINE__, __VA_ARGS__)

// Prints the closing line and gives the process exit code.
inline int CheckSummary(const char* name) {
    std::printf("%s: %d passed, %d failed\n", name, PassedChecks, FailedChecks);
    std::fflush(stdout);
    return FailedChecks == 0 ? 0 : 1;
}
