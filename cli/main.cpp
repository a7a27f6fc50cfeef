// tarvido-cli: the window's rule for scripts and batch jobs, and two modes of its own for
// whole identifiers. This file only reads the options and hands over to a mode.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>

#include "check_mode.hpp"
#include "csv_mode.hpp"
#include "encoding.hpp"
#include "entry_mode.hpp"
#include "exit_status.hpp"
#include "generate_mode.hpp"
#include "options.hpp"
#include "output.hpp"

namespace {

// --help and --version: a failed write is reported like any other.
int PrintText(const char* text) {
    if (std::fputs(text, stdout) == EOF || std::fflush(stdout) != 0) {
        ExitWithIoError("write error");
    }
    return AllAccepted;
}

int RunMode(const CliOptions& options) {
    if (options.generateCount) {
        return RunGenerateMode(*options.generateCount, options.kind.value_or(IdKind::Dni),
                               options.seed ? *options.seed : FreshSeed());
    }
    if (!options.raw) {
        std::string error;
        if (!OpenLocaleConversion(error)) {
            std::fprintf(stderr, "tarvido-cli: %s\n", error.c_str());
            return IoError;
        }
    }
    if (options.column) {
        return RunCsvMode(options);
    }
    if (options.check) {
        return RunCheckMode(options.entries, options.strict, options.raw);
    }
    return RunEntryMode(options.entries, options.raw);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A closed pipe is reported as a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    CliOptions options = ParseOptions(argc, argv);
    if (options.text) {
        return PrintText(options.text);
    }
    int status = RunMode(options);
    Flush();
    return status;
}
