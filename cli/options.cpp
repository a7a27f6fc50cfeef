/*
 * Turns the argument list into one CliOptions in two stages: a loop that reads each argument by
 * its form and checks its value, then a row of tests on which options may stand together. The
 * tests wait for the loop to end, so options can come in any order. A mistake in either stage
 * leaves through ExitWithUsageError and ends the process, so no error value reaches the caller.
 * The entries and the column in the result are views into the argument strings, which must outlive
 * it.
 */
#include "options.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>

#include "exit_status.hpp"
#include "output.hpp"
#include "platform_io.hpp"
#include "version.hpp"

namespace {

// The rules stated here are enforced elsewhere, such as the delimiters in DelimiterOption and the
// pairings at the end of ParseOptions, so a change to either side needs the other changed too.
constexpr char Usage[] =
    "usage: tarvido-cli [--raw | --encoding=E] [--] [ENTRY...]\n"
    "       tarvido-cli --check [--strict] [--raw | --encoding=E] [--] [ID...]\n"
    "       tarvido-cli --check --column=COL [--delimiter=C] [--no-header] [--strict]\n"
    "                   [--raw | --encoding=E]\n"
    "       tarvido-cli --generate=N [--kind=dni|nie|klm|entity] [--seed=S]\n"
    "Prints, for each ENTRY, what Tarvido's output box shows after \"NIF\": the entry and its\n"
    "check letter, or a message. With no ENTRY, reads entries from standard input, one a line.\n"
    "An argument that starts with a single \"-\" is an entry, since negative numbers are.\n"
    "\n"
    "  --raw         entries and output are Windows-1252 bytes, passed unchanged\n"
    "                (by default they are in the locale's character set, or on Windows\n"
    "                the ANSI code page; a UTF-8 or UTF-16LE byte-order mark at the start\n"
    "                of standard input switches it to that, with UTF-8 output)\n"
    "  --encoding=E  entries and output are in E: ansi (the system's own: the locale's\n"
    "                character set, or the ANSI code page), utf-8, utf-16le (output in\n"
    "                UTF-8) or cp1252 (the same as --raw). A console is Unicode always\n"
    "  --check       instead, check each ID: a whole DNI, NIE, K, L or M NIF, or company NIF,\n"
    "                read like entries. Blanks, \"-\", \".\", no-break spaces, en and em dashes\n"
    "                and a leading \"ES\" are dropped, a-z read as A-Z, and 7 digits and one\n"
    "                more character get a leading 0. Prints one line each, TAB-separated:\n"
    "                \"valid KIND NORMALISED -\" with KIND dni, nie, klm or entity, or\n"
    "                \"invalid - - REASON\" with REASON empty, bad-characters, wrong-length,\n"
    "                bad-first-character, wrong-check-character or wrong-control-type\n"
    "  --strict      with --check, a company's control must be a letter for the classes\n"
    "                N P Q R S W and a digit for A B E H\n"
    "  --column=COL  with --check, read CSV on standard input and check the field COL of\n"
    "                each record, a header name or a field number from 1. Writes every\n"
    "                record unchanged with four fields added: valid or invalid, the KIND,\n"
    "                the normal form and the REASON (or missing-field), left empty when\n"
    "                they do not apply; the header gets check, kind, normal and reason\n"
    "  --delimiter=C with --column, the delimiter: a blank, ASCII punctuation other than\n"
    "                '\"' and '-', or \\t or tab for TAB (by default the one of \";\", \",\"\n"
    "                and TAB that splits the header, and the most of the next records into\n"
    "                as many fields, guessed from the first MiB)\n"
    "  --no-header   with --column, the first record is data, and COL must be a number\n"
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
    "error (with --column: also a quoted field that the input leaves open).\n";

// Never returns, so the callers need no error path after it, and DelimiterOption can end with this
// call instead of a return.
[[noreturn]] void ExitWithUsageError(const std::string& message) {
    PrintError(message + " (try --help)");
    std::exit(UsageError);
}

// The value of "--name=VALUE", a whole number in 64 bits: digits only, no sign.
std::uint64_t NumberOption(std::string_view argument, std::string_view name) {
    // `name` includes the "=", so cutting its length leaves just the value: "--seed=42" with
    // "--seed=" gives "42".
    std::string_view value = argument.substr(name.size());
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 and only the
    // test on `end` rejects it. 18446744073709551616, one too many for 64 bits, sets `error`. The
    // empty test comes first because value[0] must not be read from an empty view.
    if (value.empty() || value[0] < '0' || value[0] > '9' || error != std::errc() ||
        end != value.data() + value.size()) {
        ExitWithUsageError(std::string(name) +
                           " takes a whole number from 0 to 18446744073709551615");
    }
    return number;
}

// COL of --column=COL: a field number when it is all digits, else a header name.
void ParseColumn(std::string_view value, CliOptions& options) {
    if (value.empty()) {
        ExitWithUsageError("--column= takes a header name or a field number");
    }
    // The text is kept even when it turns out to be a field number; ParseOptions tests this member
    // to see whether the option was given at all.
    options.column = value;
    // With --column=3 followed by --column=name, the last one wins, and the 3 must not survive
    // beside the name.
    options.columnNumber.reset();
    if (value.find_first_not_of("0123456789") != std::string_view::npos) {
        return;
    }
    std::size_t number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // Only digits get this far, so what can still fail is a number too large for size_t, or zero,
    // since fields count from 1. Leading zeros are harmless: "007" is field 7.
    if (error != std::errc() || number == 0) {
        ExitWithUsageError("--column= takes a field number from 1");
    }
    options.columnNumber = number;
}

// One character that can never be part of the fields that --column adds: a TAB, a blank, or
// ASCII punctuation other than the quote and "-".
char DelimiterOption(std::string_view value) {
    // The first form is two characters, a backslash and a "t", as a shell passes them on when
    // quoted. A backslash alone has length 1 and is taken below as punctuation.
    if (value == "\\t" || value == "tab") {
        return '\t';
    }
    // The cast matters: ispunct is undefined for a negative value, which a byte above 127 becomes
    // where char is signed.
    if (value.size() == 1 &&
        (value[0] == ' ' || (std::ispunct(static_cast<unsigned char>(value[0])) &&
                             value[0] != '"' && value[0] != '-'))) {
        return value[0];
    }
    ExitWithUsageError(
        "--delimiter= takes \\t or tab for TAB, a blank, or one ASCII punctuation "
        "character other than '\"' and '-'");
}

}  // namespace

// A single-valued option given twice keeps its last value, while entries add up in the order
// given. The loop starts at 1 because argv[0] is the program's name.
CliOptions ParseOptions(int argc, char** argv) {
    CliOptions options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Only two dashes make an option, so "-5" and "-" are entries. Once "--" has been seen
        // everything is an entry, even "--raw" or a second "--".
        if (optionsEnded || argument.substr(0, 2) != "--") {
            options.entries.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--raw") {
            options.raw = true;
        } else if (argument == "--check") {
            options.check = true;
        } else if (argument == "--strict") {
            options.strict = true;
        } else if (argument.starts_with("--column=")) {
            // The number is the length of the prefix with its "=", here 9, and must change with
            // the name; the same holds for the other substr calls below.
            ParseColumn(argument.substr(9), options);
        } else if (argument.starts_with("--delimiter=")) {
            options.delimiter = DelimiterOption(argument.substr(12));
        } else if (argument == "--no-header") {
            options.noHeader = true;
        } else if (argument.starts_with("--generate=")) {
            options.generateCount = NumberOption(argument, "--generate=");
        } else if (argument.starts_with("--seed=")) {
            options.seed = NumberOption(argument, "--seed=");
        } else if (argument.starts_with("--kind=")) {
            options.kind = KindFromName(argument.substr(7));
            if (!options.kind) {
                ExitWithUsageError("--kind= takes dni, nie, klm or entity");
            }
        } else if (argument.starts_with("--encoding=")) {
            options.encoding = EncodingFromName(argument.substr(11));
            if (!options.encoding) {
                ExitWithUsageError("--encoding= takes ansi, utf-8, utf-16le or cp1252");
            }
        } else if (argument == "--generate" || argument == "--seed" || argument == "--kind" ||
                   argument == "--column" || argument == "--delimiter" ||
                   argument == "--encoding") {
            // Without this branch "--seed 5" would be reported as an unknown option, which hides
            // that only the "=" is lacking.
            ExitWithUsageError(std::string(argument) + " takes its value after \"=\"");
        } else if (argument == "--help") {
            // Returns at once, so later arguments are not read and the pairing tests are skipped:
            // "--strict --help" shows the text. A mistake in an earlier argument still exits
            // first.
            options.text = Usage;
            return options;
        } else if (argument == "--version") {
            // The pieces join into one literal at compile time, so TARVIDO_VERSION must itself be
            // a string literal. Being static, the text stays valid after the return.
            options.text = "Tarvido " TARVIDO_VERSION "\n";
            return options;
        } else {
            ExitWithUsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    if (options.strict && !options.check) {
        ExitWithUsageError("--strict goes with --check");
    }
    if (options.column && !options.check) {
        ExitWithUsageError("--column=COL goes with --check");
    }
    if (options.column && !options.entries.empty()) {
        ExitWithUsageError("--column=COL reads standard input and takes no IDs");
    }
    // An optional counts as given whatever it holds, so this asks whether --delimiter was used,
    // not which character it set.
    if ((options.delimiter || options.noHeader) && !options.column) {
        ExitWithUsageError("--delimiter and --no-header go with --column=COL");
    }
    // Without a header record there are no names to look COL up in.
    if (options.noHeader && options.column && !options.columnNumber) {
        ExitWithUsageError("with --no-header, --column takes a field number");
    }
    // --seed=0 is a given seed like any other, and --generate=0 a given count, since presence is
    // tested and not the value.
    if ((options.kind || options.seed) && !options.generateCount) {
        ExitWithUsageError("--kind and --seed go with --generate=N");
    }
    if (options.raw && options.encoding) {
        ExitWithUsageError("--raw is --encoding=cp1252: give one of them");
    }
    // --strict and --column need no mention: the tests above let them through only with --check,
    // which is refused here.
    if (options.generateCount &&
        (options.check || options.raw || options.encoding || !options.entries.empty())) {
        ExitWithUsageError("--generate=N takes no entries, nor --check, --raw or --encoding");
    }
    return options;
}
