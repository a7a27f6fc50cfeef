// The command line of tarvido-cli.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "encoding.hpp"
#include "identifier.hpp"

struct CliOptions {
    std::vector<std::string_view> entries;  // entries or identifiers; none: read standard input
    bool raw = false;
    std::optional<TextEncoding> encoding;
    bool check = false;
    bool strict = false;
    // --check --column=COL: COL's text, and its value when it is a field number (from 1).
    std::optional<std::string_view> column;
    std::optional<std::size_t> columnNumber;
    std::optional<char> delimiter;
    bool noHeader = false;
    std::optional<std::uint64_t> generateCount;
    std::optional<tarvido::IdKind> kind;
    std::optional<std::uint64_t> seed;
    const char* text = nullptr;  // --help or --version: the text to print, and nothing else
};

// Reads the arguments. A usage error is reported on standard error and exits with UsageError.
CliOptions ParseOptions(int argc, char** argv);
