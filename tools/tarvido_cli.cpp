// tarvido-cli: the window's rule for scripts and batch jobs. For each entry it prints what the
// output box would show.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check_letter.hpp"
#include "encoding.hpp"

namespace {

constexpr char Usage[] =
    "usage: tarvido-cli [--raw] [--] [ENTRY...]\n"
    "Prints, for each ENTRY, what Tarvido's output box shows after \"NIF\": the entry and its\n"
    "check letter, or a message. With no ENTRY, reads entries from standard input, one a line.\n"
    "An argument that starts with a single \"-\" is an entry, since negative numbers are.\n"
    "\n"
    "  --raw      entries and output are Windows-1252 bytes, passed unchanged\n"
    "             (by default they are in the locale's character set)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 every entry got a letter, 1 some entry got a message,\n"
    "2 usage error, 3 read, write or conversion error.\n";

constexpr int ExitAllLetters = 0;
constexpr int ExitSomeMessage = 1;
constexpr int ExitUsage = 2;
constexpr int ExitFailure = 3;

// Past this many bytes a line can only get the length message, so the rest is not kept.
constexpr std::size_t KeptLineBytes = 64;
constexpr std::size_t BufferBytes = 1 << 16;

bool Raw = false;
bool SawMessage = false;
char Output[BufferBytes];  // bytes waiting to be written
std::size_t OutputSize = 0;
std::string Converted;
std::string Shown;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "tarvido-cli: %s: %s\n", what, std::strerror(errno));
    std::exit(ExitFailure);
}

void WriteAll(const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("write error");
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Flush() {
    WriteAll(Output, OutputSize);
    OutputSize = 0;
}

// Queues one outcome and its LF. An outcome is a few dozen bytes at most, so it always fits.
void Print(std::string_view text) {
    if (OutputSize + text.size() + 1 > sizeof Output) {
        Flush();
    }
    std::memcpy(Output + OutputSize, text.data(), text.size());
    OutputSize += text.size();
    Output[OutputSize++] = '\n';
}

void Evaluate(std::string_view entry) {
    if (!Raw) {
        LocaleToWindows1252(entry, Converted);
        entry = Converted;
    }
    EntryOutcome outcome = EvaluateEntry(entry);
    if (outcome.clearInput || outcome.outputText == LengthMessage) {
        SawMessage = true;
    }
    if (Raw) {
        Print(outcome.outputText);
    } else {
        Windows1252ToLocale(outcome.outputText, Shown);
        Print(Shown);
    }
}

// A line as read: the entry is what comes before its first NUL, and a CR before the LF is
// part of the line end. NUL is rare, so the caller says whether the line may hold one.
void EvaluateLine(std::string_view line, bool complete, bool mayHoldNul) {
    if (complete && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (mayHoldNul) {
        line = line.substr(0, line.find('\0'));
    }
    Evaluate(line);
}

void EvaluateStandardInput() {
    static char buffer[BufferBytes];
    char kept[KeptLineBytes];
    std::size_t keptSize = 0;
    bool inLine = false;  // bytes of a line not yet ended by LF
    bool cut = false;     // the line is longer than what is kept
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("read error");
        }
        if (got == 0) {
            break;
        }
        const char* next = buffer;
        const char* end = buffer + got;
        bool chunkHoldsNul = std::memchr(buffer, '\0', got) != nullptr;
        while (next < end) {
            const char* lf = static_cast<const char*>(std::memchr(next, '\n', end - next));
            const char* stop = lf ? lf : end;
            std::size_t length = static_cast<std::size_t>(stop - next);
            if (!inLine && lf) {
                // The whole line is in the buffer: no copy.
                EvaluateLine(std::string_view(next, length), true, chunkHoldsNul);
            } else {
                std::size_t room = KeptLineBytes - keptSize;
                std::size_t taken = length < room ? length : room;
                std::memcpy(kept + keptSize, next, taken);
                keptSize += taken;
                cut = cut || taken < length;
                inLine = true;
                if (lf) {
                    EvaluateLine(std::string_view(kept, keptSize), !cut, true);
                    keptSize = 0;
                    inLine = false;
                    cut = false;
                }
            }
            next = lf ? lf + 1 : end;
        }
    }
    if (inLine) {
        EvaluateLine(std::string_view(kept, keptSize), !cut, true);
    }
}

[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "tarvido-cli: %s (try --help)\n", message.c_str());
    std::exit(ExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A closed pipe is reported as a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string_view> entries;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (optionsEnded || argument.substr(0, 2) != "--") {
            entries.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--raw") {
            Raw = true;
        } else if (argument == "--help") {
            std::fputs(Usage, stdout);
            return std::fflush(stdout) == 0 ? 0 : ExitFailure;
        } else if (argument == "--version") {
            std::puts("Tarvido 3.0");
            return std::fflush(stdout) == 0 ? 0 : ExitFailure;
        } else {
            UsageError("unknown option '" + std::string(argument) + "'");
        }
    }

    if (!Raw) {
        std::string error;
        if (!OpenLocaleConversion(error)) {
            std::fprintf(stderr, "tarvido-cli: %s\n", error.c_str());
            return ExitFailure;
        }
    }
    if (entries.empty()) {
        EvaluateStandardInput();
    } else {
        for (std::string_view entry : entries) {
            Evaluate(entry);
        }
    }
    Flush();
    return SawMessage ? ExitSomeMessage : ExitAllLetters;
}
