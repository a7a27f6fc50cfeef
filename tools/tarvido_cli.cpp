// tarvido-cli: the window's rule for scripts and batch jobs. For each entry it prints what the
// output box would show.
#include <algorithm>
#include <charconv>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_letter.hpp"
#include "encoding.hpp"
#include "identifier_modes.hpp"
#include "line_input.hpp"
#include "output.hpp"
#include "version.hpp"

namespace {

constexpr char Usage[] =
    "usage: tarvido-cli [--raw] [--] [ENTRY...]\n"
    "       tarvido-cli --check [--strict] [--raw] [--] [ID...]\n"
    "       tarvido-cli --generate=N [--kind=dni|nie|klm|entity] [--seed=S]\n"
    "Prints, for each ENTRY, what Tarvido's output box shows after \"NIF\": the entry and its\n"
    "check letter, or a message. With no ENTRY, reads entries from standard input, one a line.\n"
    "An argument that starts with a single \"-\" is an entry, since negative numbers are.\n"
    "\n"
    "  --raw         entries and output are Windows-1252 bytes, passed unchanged\n"
    "                (by default they are in the locale's character set)\n"
    "  --check       instead, check each ID: a whole DNI, NIE, K, L or M NIF, or company NIF,\n"
    "                read like entries. Blanks, \"-\", \".\", no-break spaces, en and em dashes\n"
    "                and a leading \"ES\" are dropped, a-z read as A-Z, and 7 digits and one\n"
    "                more character get a leading 0. Prints one line each, TAB-separated:\n"
    "                \"valid KIND NORMALISED -\" with KIND dni, nie, klm or entity, or\n"
    "                \"invalid - - REASON\" with REASON empty, bad-characters, wrong-length,\n"
    "                bad-first-character, wrong-check-character or wrong-control-type\n"
    "  --strict      with --check, a company's control must be a letter for the classes\n"
    "                N P Q R S W and a digit for A B E H\n"
    "  --generate=N  instead, print N random valid IDs, one a line, every number of the\n"
    "                kind equally likely\n"
    "  --kind=KIND   what --generate prints: dni (the default), nie, klm or entity\n"
    "  --seed=S      a whole number; the same S gives the same IDs on every machine,\n"
    "                and without it every run differs\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "Exit status: 0 every entry got a letter (with --check: every ID is valid), 1 some\n"
    "entry got a message (some ID is invalid), 2 usage error, 3 read, write or conversion\n"
    "error.\n";

constexpr int ExitAllLetters = 0;
constexpr int ExitSomeMessage = 1;
constexpr int ExitUsage = 2;

// Past this many bytes a line can only get the length message, so the rest is not kept.
constexpr std::size_t KeptLineBytes = 64;

bool Raw = false;
bool SawMessage = false;
std::string Converted;
std::string Shown;
// The two messages in the locale's character set, converted once.
std::string LocaleLengthMessage;
std::string LocaleNumberMessage;

// A line that spans reads, kept up to KeptLineBytes.
char Kept[KeptLineBytes];
std::size_t KeptSize = 0;
bool KeptCut = false;
bool KeptPlain = true;

bool IsMessage(const EntryOutcome& outcome) {
    return outcome.clearInput || std::string_view(outcome.outputText) == LengthMessage;
}

// The message in the locale's character set.
std::string_view LocaleMessage(const EntryOutcome& outcome) {
    return outcome.clearInput ? LocaleNumberMessage : LocaleLengthMessage;
}

// An entry in the locale's character set that is not plain ASCII: converted both ways.
void EvaluateConverted(std::string_view entry) {
    LocaleToWindows1252(entry, Converted);
    EntryOutcome outcome = EvaluateEntry(Converted);
    if (IsMessage(outcome)) {
        SawMessage = true;
        PrintLine(LocaleMessage(outcome));
        return;
    }
    Windows1252ToLocale(outcome.outputText, Shown);
    PrintLine(Shown);
}

// The outcome's text is the first bytes of its record.
static_assert(offsetof(EntryOutcome, outputText) == 0 && offsetof(OutcomeText, bytes) == 0);

// Prints the outcome of one entry. A plain entry is the same in the locale and in
// Windows-1252, and so is every echo of a plain entry: only the messages differ.
void Evaluate(std::string_view entry, bool plain) {
    if (!Raw && !plain) {
        EvaluateConverted(entry);
        return;
    }
    // The outcome is built straight into the output queue, where its text is already the line
    // to print: nothing is copied, and nothing waits for the bytes just written.
    char* place = OutputRoom(sizeof(EntryOutcome));
    EntryOutcome* outcome = new (place) EntryOutcome(EvaluateEntry(entry));
    if (IsMessage(*outcome)) {
        SawMessage = true;
        if (!Raw) {
            PrintLine(LocaleMessage(*outcome));  // written over the record
            return;
        }
    }
    std::size_t size = outcome->outputText.size();
    place[size] = '\n';
    OutputAdded(size + 1);
}

// An entry is what comes before the line's first NUL.
void EvaluateLine(std::string_view line, bool plain) {
    if (!plain) {
        line = line.substr(0, line.find('\0'));
    }
    Evaluate(line, plain);
}

void HandlePiece(std::string_view piece, bool endsLine, bool plain) {
    if (endsLine && KeptSize == 0 && !KeptCut) {
        // The whole line lies in one read: no copy.
        EvaluateLine(piece, plain);
        return;
    }
    std::size_t taken = std::min(piece.size(), KeptLineBytes - KeptSize);
    if (taken > 0) {
        std::memcpy(Kept + KeptSize, piece.data(), taken);
    }
    KeptSize += taken;
    KeptCut = KeptCut || taken < piece.size();
    KeptPlain = KeptPlain && plain;
    if (endsLine) {
        EvaluateLine(std::string_view(Kept, KeptSize), KeptPlain);
        KeptSize = 0;
        KeptCut = false;
        KeptPlain = true;
    }
}

// --help and --version: a failed write is reported like any other.
int PrintAndExit(const char* text) {
    if (std::fputs(text, stdout) == EOF || std::fflush(stdout) != 0) {
        Fail("write error");
    }
    return 0;
}

[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "tarvido-cli: %s (try --help)\n", message.c_str());
    std::exit(ExitUsage);
}

// The value of "--name=VALUE", a whole number in 64 bits: digits only, no sign.
std::uint64_t NumberOption(std::string_view argument, std::string_view name) {
    std::string_view value = argument.substr(name.size());
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || value[0] < '0' || value[0] > '9' || error != std::errc() ||
        end != value.data() + value.size()) {
        UsageError(std::string(name) + " takes a whole number from 0 to 18446744073709551615");
    }
    return number;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A closed pipe is reported as a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string_view> entries;
    bool optionsEnded = false;
    bool check = false;
    bool strict = false;
    std::optional<std::uint64_t> generateCount;
    std::optional<IdKind> kind;
    std::optional<std::uint64_t> seed;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (optionsEnded || argument.substr(0, 2) != "--") {
            entries.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--raw") {
            Raw = true;
        } else if (argument == "--check") {
            check = true;
        } else if (argument == "--strict") {
            strict = true;
        } else if (argument.starts_with("--generate=")) {
            generateCount = NumberOption(argument, "--generate=");
        } else if (argument.starts_with("--seed=")) {
            seed = NumberOption(argument, "--seed=");
        } else if (argument.starts_with("--kind=")) {
            kind = KindFromName(argument.substr(7));
            if (!kind) {
                UsageError("--kind= takes dni, nie, klm or entity");
            }
        } else if (argument == "--generate" || argument == "--seed" || argument == "--kind") {
            UsageError(std::string(argument) + " takes its value after \"=\"");
        } else if (argument == "--help") {
            return PrintAndExit(Usage);
        } else if (argument == "--version") {
            return PrintAndExit("Tarvido " TARVIDO_VERSION "\n");
        } else {
            UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    if (strict && !check) {
        UsageError("--strict goes with --check");
    }
    if ((kind || seed) && !generateCount) {
        UsageError("--kind and --seed go with --generate=N");
    }
    if (generateCount) {
        if (check || Raw || !entries.empty()) {
            UsageError("--generate=N takes no entries, nor --check or --raw");
        }
        GenerateIdentifiers(*generateCount, kind.value_or(IdKind::Dni), seed ? *seed : FreshSeed());
        Flush();
        return 0;
    }

    if (!Raw) {
        std::string error;
        if (!OpenLocaleConversion(error)) {
            std::fprintf(stderr, "tarvido-cli: %s\n", error.c_str());
            return ExitFailure;
        }
        Windows1252ToLocale(LengthMessage, LocaleLengthMessage);
        Windows1252ToLocale(NumberMessage, LocaleNumberMessage);
    }
    if (check) {
        bool allValid = CheckIdentifiers(entries, strict, Raw);
        Flush();
        return allValid ? ExitAllLetters : ExitSomeMessage;
    }
    if (entries.empty()) {
        ReadLines(HandlePiece);
    } else {
        for (std::string_view entry : entries) {
            Evaluate(entry, false);
        }
    }
    Flush();
    return SawMessage ? ExitSomeMessage : ExitAllLetters;
}
