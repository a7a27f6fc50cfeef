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

namespace {

// The entries come from the arguments or from standard input. The output is UTF-8 on a
// console, in what --raw or --encoding chose (UTF-8 for UTF-16LE), in UTF-8 after a
// byte-order mark, and else in the system's character set. A name that is not an entry (COL)
// and the messages are in the arguments' character set, but with --raw in the system's: no
// terminal types Windows-1252 bytes. Returns how standard input starts, and sets `names`, or
// nothing when the system cannot convert.
std::optional<InputStart> SettleEncodings(const CliOptions& options, TextEncoding& names) {
    std::optional<TextEncoding> chosen = options.encoding;
    if (options.raw) {
        chosen = TextEncoding::Windows1252;
    }
    TextEncoding arguments = ArgumentEncoding(chosen);
    names = arguments == TextEncoding::Windows1252 ? TextEncoding::Ansi : arguments;
    InputStart input{arguments, false, false};
    if (options.entries.empty()) {
        input = StartInput(chosen);
    }
    TextEncoding output = chosen.value_or(input.marked ? TextEncoding::Utf8 : TextEncoding::Ansi);
    if (output == TextEncoding::Utf16Le || StandardOutputIsConsole()) {
        output = TextEncoding::Utf8;
    }
    std::string error;
    if (!UseEncodings(input.lines, output, names, error)) {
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
    TextEncoding names = TextEncoding::Ansi;
    std::optional<InputStart> input = SettleEncodings(options, names);
    if (!input) {
        return IoError;
    }
    if (options.column) {
        CsvSettings settings;
        settings.column = *options.column;
        settings.columnNumber = options.columnNumber;
        settings.delimiter = options.delimiter;
        settings.header = !options.noHeader;
        settings.strict = options.strict;
        settings.fields = input->lines;
        settings.names = names;
        settings.marked = input->markDropped;
        return RunCsvMode(settings);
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
