// What tarvido-cli does differently on each system: its command line, its standard streams
// and its messages. posix_io.cpp and windows_io.cpp implement it; the build picks one.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "text_encoding.hpp"

// Sets up the process before anything else runs.
void StartPlatform();

// The arguments, in the character set that ArgumentEncoding names. May replace argv.
char** CommandLineArguments(int& argc, char** argv);

// The character set of the arguments, given what --encoding chose, if anything.
TextEncoding ArgumentEncoding(std::optional<TextEncoding> chosen);

// The character set of standard input when neither a byte-order mark nor an option names one.
TextEncoding UnmarkedInputEncoding();

// A console shows and reads Unicode text, whatever --encoding says: its text is UTF-8 here.
bool StandardInputIsConsole();
bool StandardOutputIsConsole();

// Reads up to `size` bytes (at least 16) of standard input; returns 0 at its end. A console
// gives what is typed, in UTF-8. Exits with IoError when reading fails.
std::size_t ReadStandardInput(char* buffer, std::size_t size);

// Writes output lines, which end in LF, in the system's convention. Exits with IoError when
// writing fails.
void WriteStandardOutput(const char* bytes, std::size_t size);

// From now on the output's bytes go out as they are, each line end as it was written, for a
// mode that copies its input's own lines. `copied` is the character set of those lines (ASCII
// aside, all that the mode writes), in which a console shows them.
void KeepOutputLineEnds(TextEncoding copied);

// Writes out what the output still holds back: on a console, the start of a character that no
// later write completes.
void EndStandardOutput();

// Reports what failed with the system's reason, and exits with IoError.
[[noreturn]] void ExitWithIoError(const char* what);

// Writes "tarvido-cli: MESSAGE" as one line on standard error. The message is ASCII, or in
// the character set of the arguments where it quotes one.
void PrintError(std::string_view message);
