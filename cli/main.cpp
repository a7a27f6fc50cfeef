// tarvido-cli: the window's rule for scripts and batch jobs, and modes of its own for whole
// identifiers, also as a column of a CSV file, and for test data. This file only reads the options,
// settles the character sets and hands over to a mode.
#include <optional>
#include <string>

#include "check_mode.hpp"
#include "csv_mode.hpp"
#include "encoding.hpp"
#include "entry_mode.hpp"
#include "exit_status.hpp"
#include "generate_mode.hpp"
#include "options.hpp"
#include "output.hpp"
#include "platform_io.hpp"
#include "text_input.hpp"

using namespace tarvido;

namespace {

// The entries come from the arguments or from standard input. The output is UTF-8 on a
// console, in what --raw or --encoding chose (UTF-8 for UTF-16LE), in UTF-8 after a
// byte-order mark, and else in the system's character set. Returns how standard input starts,
// or nothing when the system cannot convert.
std::optional<InputStart> SettleEncodings(const CliOptions& options) {
    std::optional<TextEncoding> chosen = options.encoding;
    if (options.raw) {
        chosen = TextEncoding::Windows1252;
    }
    TextEncoding arguments = ArgumentEncoding(chosen);
    InputStart input{arguments, false};
    if (options.entries.empty()) {
        input = StartInput(chosen);
    }
    TextEncoding output = chosen.value_or(input.marked ? TextEncoding::Utf8 : TextEncoding::Ansi);
    if (output == TextEncoding::Utf16Le || StandardOutputIsConsole()) {
        output = TextEncoding::Utf8;
    }
    std::string error;
    if (!UseEncodings(input.lines, output, arguments, error)) {
        PrintError(error);
        return std::nullopt;
    }
    return input;
}

int RunMode(const CliOptions& options) {
    if (options.generateCount) {
        return RunGenerateMode(*options.generateCount, options.kind.value_or(IdKind::Dni),
                               options.seed ? *options.seed : FreshSeed());
    }
    std::optional<InputStart> input = SettleEncodings(options);
    if (!input) {
        return IoError;
    }
    if (options.column) {
        return RunCsvMode(options, input->marked);
    }
    if (options.check) {
        return RunCheckMode(options.entries, options.strict);
    }
    return RunEntryMode(options.entries);
}

}  // namespace

int main(int argc, char** argv) {
    StartPlatform();
    argv = CommandLineArguments(argc, argv);
    CliOptions options = ParseOptions(argc, argv);
    if (options.text) {
        // --help and --version: a failed write is reported like any other.
        PrintBytes(options.text);
        Flush();
        return AllAccepted;
    }
    int status = RunMode(options);
    Flush();
    return status;
}
