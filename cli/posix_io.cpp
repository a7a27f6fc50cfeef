// The platform layer on POSIX systems: bytes in and out as they are, in the locale.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exit_status.hpp"
#include "platform_io.hpp"

void StartPlatform() {
    std::setlocale(LC_ALL, "");
    // A closed pipe is reported as a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

char** CommandLineArguments(int&, char** argv) {
    return argv;
}

// --encoding replaces the locale for the arguments too. A command line cannot hold UTF-16.
TextEncoding ArgumentEncoding(std::optional<TextEncoding> chosen) {
    TextEncoding encoding = chosen.value_or(TextEncoding::Ansi);
    return encoding == TextEncoding::Utf16Le ? TextEncoding::Utf8 : encoding;
}

// The locale says what its users' files hold.
TextEncoding UnmarkedInputEncoding() {
    return TextEncoding::Ansi;
}

bool StandardInputIsConsole() {
    return false;
}

bool StandardOutputIsConsole() {
    return false;
}

std::size_t ReadStandardInput(char* buffer, std::size_t size) {
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ExitWithIoError("read error");
        }
    }
}

void WriteStandardOutput(const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ExitWithIoError("write error");
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void KeepOutputLineEnds(TextEncoding) {
    // Lines end in LF here, and nothing is ever added to them; bytes are never converted.
}

void EndStandardOutput() {}

void PrintError(std::string_view message) {
    std::fprintf(stderr, "tarvido-cli: %.*s\n", static_cast<int>(message.size()), message.data());
}

void ExitWithIoError(const char* what) {
    int reason = errno;
    PrintError(std::string(what) + ": " + std::strerror(reason));
    std::exit(IoError);
}
