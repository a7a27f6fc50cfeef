// Runs the real tarvido-cli with arguments and standard input, and checks its bytes and status.
// The same cases run tarvido-cli.exe under Wine when the environment names it:
//   TARVIDO_CLI            the program (else the one this test was built with)
//   TARVIDO_CLI_RUNNER     a command that runs it, such as a Wine session's "run"
//   TARVIDO_CLI_CODE_PAGE  the ANSI code page of that Windows session
// A Windows program ends its lines in CRLF, which is checked and then read as LF, and writes
// the messages in the session's code page unless a byte-order mark or an option says UTF-8.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "version.hpp"

namespace {

const std::string Length = "ocho (o siete) d\xC3\xADgitos! :P";  // UTF-8
const std::string Number = "s\xC3\xB3lo n\xC3\xBAmeros :(";
const std::string RawLength = "ocho (o siete) d\xEDgitos! :P";  // Windows-1252
const std::string RawNumber = "s\xF3lo n\xFAmeros :(";

struct CliRun {
    std::string out;
    std::string err;
    int status;
};

const char* Environment(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}

const int CodePage = std::atoi(Environment("TARVIDO_CLI_CODE_PAGE", "0"));
const bool OnWindows = CodePage != 0;

// Windows output with CRLF line ends, read as LF; a bare LF there is a fault.
std::string WithLineFeeds(const std::string& text, const char* stream) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            ADD_FAILURE() << stream << ": LF without CR at byte " << i;
        }
        lines += text[i];
    }
    return lines;
}

CliRun FromWindows(CliRun run) {
    if (OnWindows) {
        run.out = WithLineFeeds(run.out, "standard output");
        run.err = WithLineFeeds(run.err, "standard error");
    }
    return run;
}

// The messages' UTF-8 text as the session's ANSI code page writes it.
std::string InCodePage(std::string text) {
    if (!OnWindows || CodePage == 65001) {
        return text;
    }
    bool latin = CodePage == 1252 || CodePage == 1250;
    for (auto [utf8, byte] :
         {std::pair{"\xC3\xAD", "\xED"}, {"\xC3\xB3", "\xF3"}, {"\xC3\xBA", "\xFA"}}) {
        for (std::size_t at; (at = text.find(utf8)) != std::string::npos;) {
            text.replace(at, 2, latin ? byte : "?");
        }
    }
    return text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (char c : argument) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The files of the runs live in a folder of this process's own, which main removes at the end.
std::string PrivateDir;

// The program with its runner, as a shell command.
const std::string Cli = std::string(Environment("TARVIDO_CLI_RUNNER", "")) + " " +
                        Quoted(Environment("TARVIDO_CLI", TARVIDO_CLI));

// The start of a command that runs the program in a locale, which may be one of those that the
// build compiles into TEST_LOCALES. A Windows session keeps its own locale.
std::string InLocale(const std::string& locale) {
    if (OnWindows) {
        return "LC_ALL=" + locale + " " + Cli;
    }
    return "LC_ALL=" + locale + " LOCPATH=" + Quoted(TEST_LOCALES) + " " + Cli;
}

// Runs the program in a locale, with the given arguments and bytes on standard input, and
// gives its output as it came.
CliRun RunCliAsIs(const std::string& locale, const std::vector<std::string>& arguments,
                  const std::string& input, const std::string& redirectOut = "") {
    std::string in = PrivateDir + "in", out = PrivateDir + "out", err = PrivateDir + "err";
    std::ofstream(in, std::ios::binary) << input;
    std::ostringstream command;
    command << InLocale(locale);
    for (const std::string& argument : arguments) {
        command << " " << Quoted(argument);
    }
    command << " <" << Quoted(in) << " >" << Quoted(redirectOut.empty() ? out : redirectOut)
            << " 2>" << Quoted(err);
    int status = std::system(command.str().c_str());
    return {ReadFile(out), ReadFile(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The same, with a Windows program's CRLF line ends checked and read as LF.
CliRun RunCli(const std::string& locale, const std::vector<std::string>& arguments,
              const std::string& input, const std::string& redirectOut = "") {
    return FromWindows(RunCliAsIs(locale, arguments, input, redirectOut));
}

// A CSV run: the output keeps each record's own line ends on every system, and only standard
// error has a Windows program's CRLF.
CliRun RunCsv(const std::string& locale, const std::vector<std::string>& arguments,
              const std::string& input) {
    CliRun run = RunCliAsIs(locale, arguments, input);
    if (OnWindows) {
        run.err = WithLineFeeds(run.err, "standard error");
    }
    return run;
}

std::string Repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += line;
    }
    return text;
}

// Text as UTF-16LE bytes.
std::string Utf16Le(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

const std::string Utf8Mark = "\xEF\xBB\xBF";
const std::string Utf16LeMark = "\xFF\xFE";

struct CliCase {
    const char* what;
    std::string locale;
    std::vector<std::string> arguments;
    std::string input;
    std::string out;
    int status;
};

bool StartsWithMark(const std::string& input) {
    return input.starts_with("\xEF\xBB\xBF") || input.starts_with("\xFF\xFE");
}

// A case written for a UTF-8 locale, as the Windows session runs it. Output in the system's
// character set is in its code page there; to read UTF-8 input, the program is told so.
CliCase ForSession(CliCase c) {
    if (!OnWindows) {
        return c;
    }
    bool systemOutput = !StartsWithMark(c.input);
    bool chosen = false;
    for (const std::string& argument : c.arguments) {
        if (argument == "--") {
            break;
        }
        if (argument == "--raw" || argument.starts_with("--encoding=")) {
            chosen = true;
            systemOutput = argument == "--encoding=ansi";
        }
    }
    bool asciiInput = std::all_of(c.input.begin(), c.input.end(),
                                  [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (systemOutput && !chosen && !asciiInput && CodePage != 65001) {
        c.arguments.insert(c.arguments.begin(), "--encoding=utf-8");
    } else if (systemOutput) {
        c.out = InCodePage(c.out);
    }
    return c;
}

// Runs one case and compares its output and status, as they are given.
void ExpectRunAsGiven(const CliCase& c, bool csv = false) {
    CliRun run =
        csv ? RunCsv(c.locale, c.arguments, c.input) : RunCli(c.locale, c.arguments, c.input);
    // Compared by hand: a diff of the long outputs would take gtest far too long.
    std::size_t differs =
        std::mismatch(run.out.begin(), run.out.end(), c.out.begin(), c.out.end()).first -
        run.out.begin();
    EXPECT_TRUE(run.out == c.out) << c.what << ": output differs at byte " << differs << " of "
                                  << run.out.size() << " (expected " << c.out.size() << "): got \""
                                  << run.out.substr(differs, 40) << "\", expected \""
                                  << c.out.substr(differs, 40) << "\"";
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
}

// Runs one case written for a UTF-8 locale.
void ExpectRun(const CliCase& c) {
    ExpectRunAsGiven(ForSession(c));
}

const CliCase Cases[] = {
    // Arguments.
    {"one letter", "C.UTF-8", {"12345678"}, "", "12345678 Z\n", 0},
    {"several",
     "C.UTF-8",
     {"1234567", "$BC614E", "-1234567"},
     "",
     "1234567 L\n$BC614E Z\n-1234567 L\n",
     0},
    {"a message", "C.UTF-8", {"12345678", "12345"}, "", "12345678 Z\n" + Length + "\n", 1},
    {"after --", "C.UTF-8", {"--", "--raw"}, "", Length + "\n", 1},
    {"single dash is an entry", "C.UTF-8", {"-"}, "", Length + "\n", 1},
    {"arguments win over input", "C.UTF-8", {"99999999"}, "12345\n", "99999999 R\n", 0},
    // Standard input: LF, CRLF, no final LF, empty lines, NUL.
    {"LF", "C.UTF-8", {}, "12345678\n1234567x\n", "12345678 Z\n" + Number + "\n", 1},
    {"CRLF", "C.UTF-8", {}, "12345678\r\n1234567\r\n", "12345678 Z\n1234567 L\n", 0},
    {"no final LF", "C.UTF-8", {}, "12345678\n1234567", "12345678 Z\n1234567 L\n", 0},
    {"empty lines", "C.UTF-8", {}, "\n\r\n", Length + "\n" + Length + "\n", 1},
    {"empty input", "C.UTF-8", {}, "", "", 0},
    {"lone CR is kept", "C.UTF-8", {}, "1234567\r\r\n", Number + "\n", 1},
    {"CR at the very end is dropped",
     "C.UTF-8",
     {},
     "12345678\n1234567\r",
     "12345678 Z\n1234567 L\n",
     0},
    {"NUL ends the entry", "C.UTF-8", {}, std::string("1234567\0xyz\n", 12), "1234567 L\n", 0},
    {"long line",
     "C.UTF-8",
     {},
     std::string(100000, '1') + "\n12345678\n",
     Length + "\n12345678 Z\n",
     1},
    {"blanks echoed", "C.UTF-8", {}, " 1234567\n", " 1234567 L\n", 0},
    // Enough lines that reads end in the middle of a line, and between a CR and its LF.
    {"lines across reads",
     "C.UTF-8",
     {},
     Repeated("12345678\n", 30000),
     Repeated("12345678 Z\n", 30000),
     0},
    {"CRLF across reads",
     "C.UTF-8",
     {},
     Repeated("1234567\r\n", 40000),
     Repeated("1234567 L\n", 40000),
     0},
    // Encodings: characters are counted after conversion to Windows-1252.
    {"UTF-8 letter counts once", "C.UTF-8", {}, "12345\xC3\xA9\n", Length + "\n", 1},
    {"raw byte counts", "C.UTF-8", {"--raw"}, "12345\xC3\xA9\n", RawNumber + "\n", 1},
    {"missing from 1252", "C.UTF-8", {}, "1234567\xE4\xB8\xAD\n", Number + "\n", 1},
    // The window on a single-byte code page gets these from Windows as ASCII digits.
    {"full-width digits are missing from 1252",
     "C.UTF-8",
     {},
     "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96\xEF\xBC\x97\xEF\xBC"
     "\x98\n",
     Number + "\n",
     1},
    {"each invalid byte", "C.UTF-8", {}, "12345\xE4\xB8\n", Number + "\n", 1},
    {"C locale is UTF-8", "C", {"12345"}, "", Length + "\n", 1},
    // Byte sequences that UTF-8 does not allow are a "?" for each byte: seven characters here.
    {"above U+10FFFF",
     "C.UTF-8",
     {},
     "\xF4\x90\x80\x80"
     "123\n",
     Number + "\n",
     1},
    {"lead byte F5",
     "C.UTF-8",
     {},
     "\xF5\x80\x80\x80"
     "123\n",
     Number + "\n",
     1},
    {"lead byte FF",
     "C.UTF-8",
     {},
     "\xFF\x80\x80\x80"
     "123\n",
     Number + "\n",
     1},
    {"old five-byte form",
     "C.UTF-8",
     {},
     "\xF8\x88\x80\x80\x80"
     "12\n",
     Number + "\n",
     1},
    {"old six-byte form",
     "C.UTF-8",
     {},
     "\xFC\x84\x80\x80\x80\x80"
     "1\n",
     Number + "\n",
     1},
    {"surrogate",
     "C.UTF-8",
     {},
     "\xED\xA0\x80"
     "1234\n",
     Number + "\n",
     1},
    {"overlong",
     "C.UTF-8",
     {},
     "\xC0\xAF"
     "12345\n",
     Number + "\n",
     1},
    {"largest character",
     "C.UTF-8",
     {},
     "\xF4\x8F\xBF\xBF"
     "123456\n",
     Number + "\n",
     1},
    {"raw output",
     "C.UTF-8",
     {"--raw"},
     "1234567x\n12345\n",
     RawNumber + "\n" + RawLength + "\n",
     1},
    // A byte-order mark at the start switches the input to its character set, and the output
    // to UTF-8; it is not part of the first entry. --encoding overrides it.
    {"UTF-8 mark",
     "C.UTF-8",
     {},
     Utf8Mark + "12345678\n12345\xC3\xA9\n",
     "12345678 Z\n" + Length + "\n",
     1},
    {"mark only at the start",
     "C.UTF-8",
     {},
     "12345678\n" + Utf8Mark + "1234567\n",
     "12345678 Z\n" + Number + "\n",
     1},
    {"UTF-16LE mark",
     "C.UTF-8",
     {},
     Utf16LeMark + Utf16Le(u"12345678\r\n\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18\n12345"),
     "12345678 Z\n" + Number + "\n" + Length + "\n",
     1},
    // U+1F600 is one character; a surrogate without its partner and half a code unit are one.
    {"UTF-16LE surrogate pair",
     "C.UTF-8",
     {},
     Utf16LeMark + Utf16Le(u"1234567\U0001F600\n"),
     Number + "\n",
     1},
    {"UTF-16LE lone surrogate",
     "C.UTF-8",
     {},
     Utf16LeMark + Utf16Le(u"1234567\xD800"),
     Number + "\n",
     1},
    {"UTF-16LE odd byte at the end",
     "C.UTF-8",
     {},
     Utf16LeMark + Utf16Le(u"1234567") + "8",
     Number + "\n",
     1},
    {"UTF-16LE lone surrogate and odd byte",
     "C.UTF-8",
     {},
     Utf16LeMark + Utf16Le(u"12345\xD800") + "7",
     Number + "\n",
     1},
    {"UTF-16LE across reads",
     "C.UTF-8",
     {},
     Utf16LeMark + Repeated(Utf16Le(u"1234567\r\n"), 30000),
     Repeated("1234567 L\n", 30000),
     0},
    {"--encoding=utf-16le without a mark",
     "C.UTF-8",
     {"--encoding=utf-16le"},
     Utf16Le(u"12345678\n"),
     "12345678 Z\n",
     0},
    {"--encoding=utf-8 drops its mark",
     "C.UTF-8",
     {"--encoding=utf-8"},
     Utf8Mark + "12345678\n12345\xC3\xA9\n",
     "12345678 Z\n" + Length + "\n",
     1},
    {"--encoding=cp1252 reads a UTF-8 mark as text",
     "C.UTF-8",
     {"--encoding=cp1252"},
     Utf8Mark + "12345\n12345\xE9\n",
     RawNumber + "\n" + RawLength + "\n",
     1},
    // A Ctrl-Z byte in a file is a character like any other, not the end of the input.
    {"Ctrl-Z byte",
     "C.UTF-8",
     {},
     "\x1A\n1234567\x1A\n12345678\n",
     Length + "\n" + Number + "\n12345678 Z\n",
     1},
    // Arguments are characters: eight full-width digits are no number, and one accented
    // letter counts once.
    {"full-width digits",
     "C.UTF-8",
     {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96\xEF\xBC\x97\xEF\xBC"
      "\x98"},
     "",
     Number + "\n",
     1},
    {"accented argument", "C.UTF-8", {"12345\xC3\xA9"}, "", Length + "\n", 1},
    // Options.
    {"version", "C.UTF-8", {"--version"}, "", "Tarvido " TARVIDO_VERSION "\n", 0},
    {"unknown option", "C.UTF-8", {"--rwa", "12345678"}, "", "", 2},
};

TEST(TarvidoCli, FollowsTheTableOfCases) {
    for (const CliCase& c : Cases) {
        ExpectRun(c);
    }
}

// --check: one verdict a line, four TAB-separated fields, never the input itself.
std::string Verdict(const std::string& kind, const std::string& id) {
    return "valid\t" + kind + "\t" + id + "\t-\n";
}
std::string Invalid(const std::string& reason) {
    return "invalid\t-\t-\t" + reason + "\n";
}

const std::string NoBreakSpace = "\xC2\xA0";  // UTF-8
const std::string EnDash = "\xE2\x80\x93";
const std::string EmDash = "\xE2\x80\x94";

const CliCase CheckCases[] = {
    // Arguments, each kind.
    {"check dni", "C.UTF-8", {"--check", "12345678Z"}, "", Verdict("dni", "12345678Z"), 0},
    {"check each kind",
     "C.UTF-8",
     {"--check", "x-2482300-w", "K1234567L", "b12345674", "1.234.567-l"},
     "",
     Verdict("nie", "X2482300W") + Verdict("klm", "K1234567L") + Verdict("entity", "B12345674") +
         Verdict("dni", "01234567L"),
     0},
    {"check invalid",
     "C.UTF-8",
     {"--check", "12345678A", "+1234567L", "0xBC614EZ"},
     "",
     Invalid("wrong-check-character") + Invalid("bad-first-character") + Invalid("bad-characters"),
     1},
    {"check after --",
     "C.UTF-8",
     {"--check", "--", "--12345678Z"},
     "",
     Verdict("dni", "12345678Z"),
     0},
    {"check strict",
     "C.UTF-8",
     {"--check", "--strict", "B1234567D", "B12345674"},
     "",
     Invalid("wrong-control-type") + Verdict("entity", "B12345674"),
     1},
    {"check lenient", "C.UTF-8", {"--check", "B1234567D"}, "", Verdict("entity", "B1234567D"), 0},
    // The default mode keeps the window's rule: X1234567 is hexadecimal 19088743, letter P.
    {"default mode unchanged", "C.UTF-8", {"X1234567"}, "", "X1234567 P\n", 0},
    {"check reads an NIE", "C.UTF-8", {"--check", "X1234567L"}, "", Verdict("nie", "X1234567L"), 0},
    // Standard input: LF, CRLF, no final LF, empty lines, NUL, lines of any length.
    {"check LF",
     "C.UTF-8",
     {"--check"},
     "12345678Z\nX2482300X\n",
     Verdict("dni", "12345678Z") + Invalid("wrong-check-character"),
     1},
    {"check CRLF and no final LF",
     "C.UTF-8",
     {"--check"},
     "12345678Z\r\nX2482300W",
     Verdict("dni", "12345678Z") + Verdict("nie", "X2482300W"),
     0},
    {"check empty lines",
     "C.UTF-8",
     {"--check"},
     "\n - \r\n",
     Invalid("empty") + Invalid("empty"),
     1},
    {"check NUL is a character",
     "C.UTF-8",
     {"--check"},
     std::string("12345678\0\n1234\0"
                 "5678Z\n",
                 17),
     Invalid("wrong-check-character") + Invalid("bad-characters"),
     1},
    {"check long separators",
     "C.UTF-8",
     {"--check"},
     "1234" + std::string(200000, ' ') + "5678Z\n" + std::string(200000, '1') + "\n",
     Verdict("dni", "12345678Z") + Invalid("wrong-length"),
     1},
    {"check lines across reads",
     "C.UTF-8",
     {"--check"},
     Repeated("K1234567L\r\n", 20000),
     Repeated(Verdict("klm", "K1234567L"), 20000),
     0},
    // Characters are taken after conversion to Windows-1252, where the no-break space and the
    // dashes are separators; a character cut by a read or a block boundary still counts once.
    {"check UTF-8 separators",
     "C.UTF-8",
     {"--check"},
     "12" + NoBreakSpace + "345" + EnDash + "678" + EmDash + "z\n",
     Verdict("dni", "12345678Z"),
     0},
    {"check UTF-8 separators across reads",
     "C.UTF-8",
     {"--check"},
     "1" + Repeated(NoBreakSpace, 50000) + "2345678" + Repeated(EnDash, 30000) + "Z\n",
     Verdict("dni", "12345678Z"),
     0},
    {"check character outside 1252",
     "C.UTF-8",
     {"--check"},
     "12345678\xE4\xB8\xADZ\n",
     Invalid("bad-characters"),
     1},
    // A full-width X is no X, on the command line too.
    {"check full-width letter",
     "C.UTF-8",
     {"--check",
      "\xEF\xBC\xB8"
      "2482300W"},
     "",
     Invalid("bad-first-character"),
     1},
    {"check Ctrl-Z byte",
     "C.UTF-8",
     {"--check"},
     "12345678Z\x1A\n12345678Z\n",
     Invalid("bad-characters") + Verdict("dni", "12345678Z"),
     1},
    {"check UTF-8 mark",
     "C.UTF-8",
     {"--check"},
     Utf8Mark + "12345678Z\n",
     Verdict("dni", "12345678Z"),
     0},
    {"check UTF-16LE mark",
     "C.UTF-8",
     {"--check"},
     Utf16LeMark + Utf16Le(u"x\u20132482300\u2013w\n"),
     Verdict("nie", "X2482300W"),
     0},
    {"check raw bytes",
     "C.UTF-8",
     {"--check", "--raw"},
     "12345678\xA0Z\n1234\x96"
     "5678\x97Z\n12" +
         NoBreakSpace + "345678Z\n",
     Verdict("dni", "12345678Z") + Verdict("dni", "12345678Z") + Invalid("bad-characters"),
     1},
};

TEST(TarvidoCliCheck, FollowsTheTableOfCases) {
    for (const CliCase& c : CheckCases) {
        ExpectRun(c);
    }
}

// The system's own character set: the ANSI code page of the Windows session, or the locale,
// C.UTF-8 here, which stands for code page 65001. Outputs are in that character set.
struct AnsiCase {
    int codePage;
    CliCase c;
};

const std::string FullWidthDigits932 =
    "\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57";

const AnsiCase AnsiCases[] = {
    {65001,
     {"ansi is the locale", "C.UTF-8", {"--encoding=ansi"}, "12345\xC3\xA9\n", Length + "\n", 1}},
    {65001, {"UTF-8 code page", "C.UTF-8", {}, "1234567\xC3\xA9\n", Number + "\n", 1}},
    {1252,
     {"a Windows-1252 letter",
      "C.UTF-8",
      {},
      "12345\xE9\n1234567\xE9\n",
      RawLength + "\n" + RawNumber + "\n",
      1}},
    {1252,
     {"UTF-8 is two letters",
      "C.UTF-8",
      {"--encoding=ansi"},
      "12345\xC3\xA9\n",
      RawNumber + "\n",
      1}},
    {1252,
     {"a UTF-8 mark switches", "C.UTF-8", {}, Utf8Mark + "12345\xC3\xA9\n", Length + "\n", 1}},
    {1252,
     {"check no-break space",
      "C.UTF-8",
      {"--check"},
      "12345678\xA0Z\n",
      Verdict("dni", "12345678Z"),
      0}},
    {1250,
     {"a Polish letter",
      "C.UTF-8",
      {},
      "12345\xB9\n1234567\xB9\n",
      RawLength + "\n" + RawNumber + "\n",
      1}},
    {1250,
     {"check en dash and no-break space",
      "C.UTF-8",
      {"--check"},
      "1234\x96"
      "5678\xA0Z\n",
      Verdict("dni", "12345678Z"),
      0}},
    {1251, {"a Cyrillic letter", "C.UTF-8", {}, "1234567\xC6\n", "s?lo n?meros :(\n", 1}},
    {1251,
     {"check en dash",
      "C.UTF-8",
      {"--check"},
      "1234\x96"
      "5678Z\n",
      Verdict("dni", "12345678Z"),
      0}},
    {932, {"full-width digits", "C.UTF-8", {}, FullWidthDigits932 + "\n", "s?lo n?meros :(\n", 1}},
    {932,
     {"a double-byte character counts once",
      "C.UTF-8",
      {},
      "12345\x82\x50\n",
      "ocho (o siete) d?gitos! :P\n",
      1}},
    {932, {"a lead byte cut off", "C.UTF-8", {}, "1234567\x82\n", "s?lo n?meros :(\n", 1}},
};

TEST(TarvidoCli, ReadsTheSystemCharacterSet) {
    int codePage = OnWindows ? CodePage : 65001;
    for (const AnsiCase& a : AnsiCases) {
        if (a.codePage == codePage) {
            ExpectRunAsGiven(a.c);
        }
    }
}

// Locales whose character set glibc converts through iconv, each with its charmap.
const char* const IconvLocales[][2] = {
    {"yi_US.CP1255", "CP1255"},
    {"vi_VN.CP1258", "CP1258"},
    {"vi_VN.TCVN5712-1", "TCVN5712-1"},
    {"zh_CN.GB18030", "GB18030"},
};

std::string Charmap(const std::string& locale) {
    std::string command =
        "LC_ALL=" + locale + " LOCPATH=" + Quoted(TEST_LOCALES) + " locale charmap 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string charmap;
    char bytes[64];
    while (pipe != nullptr && std::fgets(bytes, sizeof bytes, pipe) != nullptr) {
        charmap += bytes;
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return charmap;
}

// A GB18030 no-break space (four bytes), with this many blanks before it and many after, so
// that the line's first read of 64 KiB ends long after it.
std::string Gb18030NoBreakSpaceAfter(std::size_t blanks) {
    return std::string(blanks, ' ') + "\x81\x30\x84\x32" + std::string(70000, ' ');
}

// Two lines that end in a letter, with a no-break space (A0 in CP1258 and TCVN5712-1) inside.
const std::string NoBreakSpaceLines =
    "1234\xA0"
    "5678Z\n1234\xA0"
    "5678ZA\n";

// In CP1255, CP1258 and TCVN5712-1, iconv holds back each character until the next byte shows
// that no combining mark follows: the last one of a line must still count. In GB18030 a
// character of four bytes may be cut by the edge of a block or of a read.
const CliCase CharacterSetCases[] = {
    {"CP1255 last character",
     "yi_US.CP1255",
     {},
     "12345678\xE0\n",
     "ocho (o siete) d?gitos! :P\n",
     1},
    {"CP1255 last character of an argument",
     "yi_US.CP1255",
     {"1234567\xE0"},
     "",
     "s?lo n?meros :(\n",
     1},
    {"CP1255 check last character",
     "yi_US.CP1255",
     {"--check"},
     "12345678Z\xE0\n12345678Z\n",
     Invalid("bad-characters") + Verdict("dni", "12345678Z"),
     1},
    {"CP1258 check last character",
     "vi_VN.CP1258",
     {"--check"},
     NoBreakSpaceLines,
     Verdict("dni", "12345678Z") + Invalid("bad-characters"),
     1},
    {"TCVN5712-1 check last character",
     "vi_VN.TCVN5712-1",
     {"--check"},
     NoBreakSpaceLines,
     Verdict("dni", "12345678Z") + Invalid("bad-characters"),
     1},
    // The messages in each character set.
    {"CP1258 messages",
     "vi_VN.CP1258",
     {"12345", "1234567x"},
     "",
     "ocho (o siete) d\xEDgitos! :P\ns\xF3lo n\xFAmeros :(\n",
     1},
    {"TCVN5712-1 messages",
     "vi_VN.TCVN5712-1",
     {"12345", "1234567x"},
     "",
     "ocho (o siete) d\xDDgitos! :P\ns\xE3lo n\xF3meros :(\n",
     1},
    {"GB18030 character counts once",
     "zh_CN.GB18030",
     {},
     "12345\x81\x30\x84\x32\n",
     "ocho (o siete) d\xA8\xAAgitos! :P\n",
     1},
    {"GB18030 check character across a block edge",
     "zh_CN.GB18030",
     {"--check"},
     Gb18030NoBreakSpaceAfter(4094) + "12345678Z\n" + Gb18030NoBreakSpaceAfter(8189) +
         "12345678Z\n",
     Verdict("dni", "12345678Z") + Verdict("dni", "12345678Z"),
     0},
    {"GB18030 check character across a read edge",
     "zh_CN.GB18030",
     {"--check"},
     Gb18030NoBreakSpaceAfter(65534) + "12345678Z\n",
     Verdict("dni", "12345678Z"),
     0},
    // A character that the end of a long line cuts short is one "?", not nothing.
    {"GB18030 check character cut by the line end",
     "zh_CN.GB18030",
     {"--check"},
     Gb18030NoBreakSpaceAfter(0) + "12345678Z\x81\x30\x84\n",
     Invalid("bad-characters"),
     1},
    {"UTF-8 check character cut by the line end",
     "C.UTF-8",
     {"--check"},
     std::string(70000, ' ') + "12345678Z\xE2\x80\n",
     Invalid("bad-characters"),
     1},
};

TEST(TarvidoCli, ConvertsCharacterSetsThatIconvServes) {
    if (OnWindows) {
        GTEST_SKIP() << "the locales of iconv, which Windows does not use";
    }
    for (const auto& [locale, charmap] : IconvLocales) {
        ASSERT_EQ(Charmap(locale), std::string(charmap) + "\n") << locale << " is not built";
    }
    for (const CliCase& c : CharacterSetCases) {
        ExpectRun(c);
    }
}

// --check --column: CSV in, every record out as it came, with four fields before its line end.
// The example is a spreadsheet export in Windows-1252 (a Spanish locale's Excel) and in UTF-8
// with a byte-order mark ("CSV UTF-8").
const std::string Example1252 =
    "Nombre;DNI;Direcci\xF3n\r\n"
    "\"Garc\xED"
    "a; Ana\";12345678Z;\"C/ Mayor 1\r\n2\xBA B\"\r\n"
    "Luis;X1234567L;Sevilla\r\n";
const std::string Example1252Out =
    "Nombre;DNI;Direcci\xF3n;check;kind;normal;reason\r\n"
    "\"Garc\xED"
    "a; Ana\";12345678Z;\"C/ Mayor 1\r\n2\xBA B\";valid;dni;12345678Z;\r\n"
    "Luis;X1234567L;Sevilla;valid;nie;X1234567L;\r\n";
const std::string ExampleUtf8 =
    "\xEF\xBB\xBF"
    "Nombre;DNI;Direcci\xC3\xB3n\r\n"
    "\"Garc\xC3\xAD"
    "a; Ana\";12345678Z;\"C/ Mayor 1\r\n2\xC2\xBA B\"\r\n"
    "Luis;X1234567L;Sevilla\r\n";
const std::string ExampleUtf8Out =
    "\xEF\xBB\xBF"
    "Nombre;DNI;Direcci\xC3\xB3n;check;kind;normal;reason\r\n"
    "\"Garc\xC3\xAD"
    "a; Ana\";12345678Z;\"C/ Mayor 1\r\n2\xC2\xBA B\";valid;dni;12345678Z;\r\n"
    "Luis;X1234567L;Sevilla;valid;nie;X1234567L;\r\n";
const std::string Padded = std::string(300000, ' ');

const CliCase CsvCases[] = {
    {"csv example, Windows-1252",
     "C.UTF-8",
     {"--check", "--column=DNI", "--raw"},
     Example1252,
     Example1252Out,
     0},
    {"csv example, UTF-8 with BOM",
     "C.UTF-8",
     {"--check", "--column=dni"},
     ExampleUtf8,
     ExampleUtf8Out,
     0},
    {"csv example, by number",
     "C.UTF-8",
     {"--check", "--column=2"},
     ExampleUtf8,
     ExampleUtf8Out,
     0},
    {"csv name with blanks and case",
     "C.UTF-8",
     {"--check", "--column= nif "},
     "id, Nif ,x\n1,12345678A,y\n",
     "id, Nif ,x,check,kind,normal,reason\n"
     "1,12345678A,y,invalid,,,wrong-check-character\n",
     1},
    {"csv quoted header name",
     "C.UTF-8",
     {"--check", "--column=NIF"},
     "\"NIF\"\n\"b12345674\"",
     "\"NIF\",check,kind,normal,reason\n\"b12345674\",valid,entity,B12345674,",
     0},
    // A non-ASCII name is compared as a character: the argument in the locale, the header in
    // the file's UTF-8.
    {"csv non-ASCII name",
     "C.UTF-8",
     {"--check", "--column=Direcci\xC3\xB3n"},
     "Direcci\xC3\xB3n\nK1234567L\n",
     "Direcci\xC3\xB3n,check,kind,normal,reason\nK1234567L,valid,klm,K1234567L,\n",
     0},
    {"csv no header",
     "C.UTF-8",
     {"--check", "--column=1", "--no-header"},
     "12345678Z\n12345678A\n",
     "12345678Z,valid,dni,12345678Z,\n12345678A,invalid,,,wrong-check-character\n",
     1},
    // Missing fields, an empty line (no record: written as it is), the last record without a
    // line end. The first record sets the width, and a short record is filled up to it.
    {"csv short rows",
     "C.UTF-8",
     {"--check", "--column=2", "--no-header"},
     "a,12345678Z\r\nb\r\n\nc,",
     "a,12345678Z,valid,dni,12345678Z,\r\nb,,invalid,,,missing-field\r\n"
     "\nc,,invalid,,,empty",
     1},
    // Python's reading of odd fields: a quote inside an unquoted field is text, text after the
    // closing quote joins the field, "" is a quote, and a lone CR ends a record.
    {"csv odd fields",
     "C.UTF-8",
     {"--check", "--column=1", "--no-header", "--delimiter=;"},
     "1234\"5678Z;x\r\"1234\"5678Z\n\"12\"\"345678Z\"\n\" 12345678Z \" ;\n",
     "1234\"5678Z;x;invalid;;;bad-characters\r\"1234\"5678Z;;valid;dni;12345678Z;\n"
     "\"12\"\"345678Z\";;invalid;;;bad-characters\n\" 12345678Z \" ;;valid;dni;12345678Z;\n",
     1},
    // The delimiter: of ; , and TAB, the one that splits the header into more than one field
    // and the most of the next records into as many; then the one with more header fields.
    {"csv sniffs ;",
     "C.UTF-8",
     {"--check", "--column=2"},
     "\"a,b,c\";nif;x\n1;12345678Z;2\n",
     "\"a,b,c\";nif;x;check;kind;normal;reason\n1;12345678Z;2;valid;dni;12345678Z;\n",
     0},
    {"csv sniffs TAB",
     "C.UTF-8",
     {"--check", "--column=nif"},
     "a,b\tnif\tx\n1\t12345678Z\n",
     "a,b\tnif\tx\tcheck\tkind\tnormal\treason\n1\t12345678Z\t\tvalid\tdni\t12345678Z\t\n",
     0},
    {"csv a tie goes to ;",
     "C.UTF-8",
     {"--check", "--column=2"},
     "a;b,nif\n1;2,12345678Z\n",
     "a;b,nif;check;kind;normal;reason\n1;2,12345678Z;invalid;;;bad-characters\n",
     1},
    {"csv a tie in the fields goes to the header with more",
     "C.UTF-8",
     {"--check", "--column=3"},
     "x;a,b,nif\n0;1,2,12345678Z\n",
     "x;a,b,nif,check,kind,normal,reason\n0;1,2,12345678Z,valid,dni,12345678Z,\n",
     0},
    {"csv --delimiter=tab",
     "C.UTF-8",
     {"--check", "--column=1", "--delimiter=tab"},
     "nif;x\n12345678Z;y\n",
     "nif;x\tcheck\tkind\tnormal\treason\n12345678Z;y\tinvalid\t\t\tbad-characters\n",
     1},
    {"csv --delimiter=\\t",
     "C.UTF-8",
     {"--check", "--column=2", "--delimiter=\\t"},
     "a\tnif\n1\t12345678Z\n",
     "a\tnif\tcheck\tkind\tnormal\treason\n1\t12345678Z\tvalid\tdni\t12345678Z\t\n",
     0},
    {"csv --strict",
     "C.UTF-8",
     {"--check", "--column=1", "--no-header", "--strict"},
     "B1234567D\n",
     "B1234567D,invalid,,,wrong-control-type\n",
     1},
    // The field is decoded as --check decodes a line; a NUL is a character.
    {"csv field in the locale",
     "C.UTF-8",
     {"--check", "--column=1", "--no-header"},
     "12" + NoBreakSpace + "345678" + EnDash + "Z\n",
     "12" + NoBreakSpace + "345678" + EnDash + "Z,valid,dni,12345678Z,\n",
     0},
    {"csv NUL",
     "C.UTF-8",
     {"--check", "--column=1", "--no-header"},
     std::string("1234\0"
                 "5678Z\n",
                 11),
     std::string("1234\0"
                 "5678Z,invalid,,,bad-characters\n",
                 36),
     1},
    // Fields longer than every buffer: a quoted one with line breaks, the one checked, and
    // a header longer than the start that is held to choose the delimiter.
    {"csv long fields",
     "C.UTF-8",
     {"--check", "--column=2"},
     "a,nif\n\"" + Repeated("x\r\n,\"\"", 100000) + "\",\"1234" + Padded + "5678Z\"\n",
     "a,nif,check,kind,normal,reason\n\"" + Repeated("x\r\n,\"\"", 100000) + "\",\"1234" + Padded +
         "5678Z\",valid,dni,12345678Z,\n",
     0},
    {"csv long header",
     "C.UTF-8",
     {"--check", "--column=nif"},
     "x;" + std::string(1500000, 'h') + ";nif\n1;2;12345678Z\n",
     "x;" + std::string(1500000, 'h') +
         ";nif;check;kind;normal;reason\n1;2;12345678Z;valid;dni;12345678Z;\n",
     0},
    {"csv many records",
     "C.UTF-8",
     {"--check", "--column=2", "--no-header"},
     Repeated("\"a\"\"b\",X2482300W,\"c\r\nd\"\r\n", 20000),
     Repeated("\"a\"\"b\",X2482300W,\"c\r\nd\",valid,nie,X2482300W,\r\n", 20000),
     0},
    // As spreadsheets and pandas read a file: a short record gets the empty fields that it
    // lacks, so that the verdict stands under the added columns, and a longer one keeps its
    // fields; an empty line, also before the header and at the end, is no record.
    {"csv short records and empty lines",
     "C.UTF-8",
     {"--check", "--column=DNI"},
     "\r\nNombre;DNI;Ciudad\r\nAna;12345678Z;Madrid\r\nEva\r\n\r\n"
     "Luis;X1234567L;Sevilla;extra\r\n\r\n",
     "\r\nNombre;DNI;Ciudad;check;kind;normal;reason\r\nAna;12345678Z;Madrid;valid;dni;12345678Z;"
     "\r\nEva;;;invalid;;;missing-field\r\n\r\nLuis;X1234567L;Sevilla;extra;valid;nie;"
     "X1234567L;\r\n\r\n",
     1},
    {"csv a blank line at the end fails nothing",
     "C.UTF-8",
     {"--check", "--column=2"},
     "a,nif\n1,12345678Z\n\n",
     "a,nif,check,kind,normal,reason\n1,12345678Z,valid,dni,12345678Z,\n\n",
     0},
    // A Spanish header with one "," and one ";": the records decide.
    {"csv Apellidos, Nombre;DNI",
     "C.UTF-8",
     {"--check", "--column=2"},
     "Apellidos, Nombre;DNI\r\nGarcia Lopez, Ana;12345678Z\r\nPerez;X1234567L\r\n",
     "Apellidos, Nombre;DNI;check;kind;normal;reason\r\nGarcia Lopez, Ana;12345678Z;valid;dni;"
     "12345678Z;\r\nPerez;X1234567L;valid;nie;X1234567L;\r\n",
     0},
    {"csv empty input", "C.UTF-8", {"--check", "--column=nif"}, "", "", 0},
    {"csv only a byte-order mark",
     "C.UTF-8",
     {"--check", "--column=1"},
     "\xEF\xBB\xBF",
     "\xEF\xBB\xBF",
     0},
    // PowerShell 5's files: read as UTF-8, and written so, with the UTF-8 mark.
    {"csv after a UTF-16LE mark",
     "C.UTF-8",
     {"--check", "--column=DNI"},
     Utf16LeMark + Utf16Le(u"Nombre;DNI\r\n\"Garc\u00EDa; Ana\";12345678Z\r\n"),
     "\xEF\xBB\xBFNombre;DNI;check;kind;normal;reason\r\n\"Garc\xC3\xAD"
     "a; Ana\";12345678Z;valid;dni;12345678Z;\r\n",
     0},
};

TEST(TarvidoCliCsv, FollowsTheTableOfCases) {
    for (const CliCase& c : CsvCases) {
        ExpectRunAsGiven(ForSession(c), true);
    }
}

// A quoted field that the input leaves open: the records before it are written, and the
// message names the line where its record starts.
TEST(TarvidoCliCsv, ReportsAnOpenQuoteAtTheEnd) {
    CliRun run = RunCsv("C.UTF-8", {"--check", "--column=1"},
                        "nif\n\"12345678Z\"\n\"x\ny\"\n12345678Z\n\"12345678Z\ny,z\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out,
              "nif,check,kind,normal,reason\n\"12345678Z\",valid,dni,12345678Z,\n"
              "\"x\ny\",invalid,,,bad-characters\n12345678Z,valid,dni,12345678Z,\n"
              "\"12345678Z\ny,z\n");
    EXPECT_NE(run.err.find("line 6:"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// An unknown name lists the header's names, shown in the locale with control characters
// masked, and nothing is written.
TEST(TarvidoCliCsv, UnknownNameListsTheHeader) {
    // C0 and C1 controls: ESC, CSI (U+009B), OSC (U+009D), and a byte that UTF-8 lacks.
    CliRun run = RunCsv("C.UTF-8", {"--check", "--column=nif"},
                        "\xEF\xBB\xBFNombre;\"D\x1B[2J\";Direcci\xC3\xB3n;\xC2\x9B"
                        "2J;\xC2\x9D"
                        "0;x\x9B"
                        "1\r\n1;2;3\r\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(InCodePage(
                  "\"Nombre\", \"D?[2J\", \"Direcci\xC3\xB3n\", \"?2J\", \"?0\", \"x?1\"")),
              std::string::npos)
        << run.err;
    // Windows-1252 has no character for 0x81, which stands for the C1 control U+0081.
    CliRun raw = RunCsv("C.UTF-8", {"--check", "--raw", "--column=nif"}, "D\x81x;id\n");
    EXPECT_NE(raw.err.find("\"D?x\", \"id\""), std::string::npos) << raw.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The byte-order mark is not part of the first name.
    CliRun named = RunCsv("C.UTF-8", {"--check", "--column=nombre"}, "\xEF\xBB\xBFNombre\nx\n");
    EXPECT_EQ(named.out, "\xEF\xBB\xBFNombre,check,kind,normal,reason\nx,invalid,,,wrong-length\n");
}

// A name outside Windows-1252 is compared as the characters it is, the argument in its own
// character set and the header in the file's: such names all used to become "?", and the
// first one matched. The header is in the session's code page where it can be, else in UTF-8.
TEST(TarvidoCliCsv, MatchesNamesOutsideWindows1252) {
    const std::string cyrillicName = "\xD0\x98\xD0\x9D\xD0\x9D";  // ИНН
    const std::string japaneseName = "\xE7\x95\xAA\xE5\x8F\xB7";  // 番号
    struct Named {
        std::string locale, header, name;
    };
    std::vector<Named> cases;
    if (CodePage == 1251) {
        cases.push_back({"C.UTF-8", "\xC8\xEC\xFF;\xC8\xCD\xCD;x", cyrillicName});
    } else if (CodePage == 932) {
        cases.push_back({"C.UTF-8", "\x96\xBC\x91O;\x94\xD4\x8D\x86;x", japaneseName});
    } else if (!OnWindows) {
        // The argument in the locale's GBK, and in UTF-8.
        cases.push_back({"zh_CN.GBK", "\xC3\xFB\xC7\xB0;\xB7\xAC\xBA\xC5;x", "\xB7\xAC\xBA\xC5"});
    }
    bool utf8Session = !OnWindows || CodePage == 65001;
    for (const std::string& name : {cyrillicName, japaneseName}) {
        std::string header = "\xD0\x98\xD0\xBC\xD1\x8F;" + cyrillicName + ";x";  // Имя;ИНН;x
        if (name == japaneseName) {
            header = "\xE5\x90\x8D\xE5\x89\x8D;" + japaneseName + ";x";  // 名前;番号;x
        }
        cases.push_back({"C.UTF-8", (utf8Session ? "" : Utf8Mark) + header, name});
    }
    for (const Named& c : cases) {
        std::string data = "a;12345678Z;b\n";
        CliRun run = RunCsv(c.locale, {"--check", "--column=" + c.name}, c.header + "\n" + data);
        std::string mark = c.header.starts_with(Utf8Mark) ? Utf8Mark : "";
        EXPECT_EQ(run.out, mark + c.header.substr(mark.size()) + ";check;kind;normal;reason\n" +
                               "a;12345678Z;b;valid;dni;12345678Z;\n")
            << c.locale << " " << c.name;
        EXPECT_EQ(run.status, 0) << run.err;
        // A part of a name is no name.
        CliRun part =
            RunCsv(c.locale, {"--check", "--column=" + c.name.substr(0, c.name.size() - 2)},
                   c.header + "\n" + data);
        EXPECT_EQ(part.status, 2) << c.locale << " " << c.name;
        EXPECT_EQ(part.out, "");
    }
}

// With --raw the file is Windows-1252, but COL is typed, and the names are shown, in the
// terminal's character set: the name as typed matches the name as shown.
TEST(TarvidoCliCsv, RawTakesTheNameAsTyped) {
    std::string header = "Nombre;Direcci\xF3n\r\n";
    CliRun run = RunCsv("C.UTF-8", {"--check", "--raw", "--column=Direcci\xC3\xB3n"},
                        header + "a;12345678Z\r\n");
    EXPECT_EQ(run.out,
              "Nombre;Direcci\xF3n;check;kind;normal;reason\r\n"
              "a;12345678Z;valid;dni;12345678Z;\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    CliRun unknown = RunCsv("C.UTF-8", {"--check", "--raw", "--column=nif"}, header);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find(InCodePage("\"Nombre\", \"Direcci\xC3\xB3n\"")), std::string::npos)
        << unknown.err;
}

// A byte-order mark that --encoding drops, as the one of its own character set, still begins
// the output, in UTF-8, so that a spreadsheet reads the output as UTF-8.
TEST(TarvidoCliCsv, KeepsTheMarkThatAnEncodingDrops) {
    const std::string out = Utf8Mark +
                            "nif,check,kind,normal,reason\r\n"
                            "12345678Z,valid,dni,12345678Z,\r\n";
    CliRun utf8 = RunCsv("C.UTF-8", {"--check", "--column=nif", "--encoding=utf-8"},
                         Utf8Mark + "nif\r\n12345678Z\r\n");
    EXPECT_EQ(utf8.out, out);
    CliRun utf16 = RunCsv("C.UTF-8", {"--check", "--column=nif", "--encoding=utf-16le"},
                          Utf16LeMark + Utf16Le(u"nif\r\n12345678Z\r\n"));
    EXPECT_EQ(utf16.out, out);
}

// The guess reads the first MiB, however the reads fall. After a UTF-16LE mark each read gives
// 8,192 characters, which here end past the MiB: the ";" there used to count.
TEST(TarvidoCliCsv, GuessesFromTheFirstMiBOnly) {
    constexpr std::size_t MiB = 1 << 20;
    std::u16string text(100, u'\u20AC');  // three bytes each in UTF-8
    text += u",,,,,";
    text += std::u16string(MiB + 10 - 305, u'x');
    text += std::u16string(100, u';');
    text += u"\n1,2\n";
    std::string utf8;
    for (char16_t unit : text) {
        utf8 += unit == u'\u20AC' ? std::string("\xE2\x82\xAC")
                                  : std::string(1, static_cast<char>(unit));
    }
    for (const std::string& input : {Utf8Mark + utf8, Utf16LeMark + Utf16Le(text)}) {
        CliRun run = RunCsv("C.UTF-8", {"--check", "--column=1"}, input);
        std::size_t lineEnd = run.out.find('\n');
        ASSERT_NE(lineEnd, std::string::npos);
        EXPECT_TRUE(run.out.substr(0, lineEnd).ends_with(";,check,kind,normal,reason"))
            << run.out.substr(lineEnd - 40, 40);
    }
}

// With --delimiter from "@" up, which can be the second byte of a two-byte character in
// Shift_JIS, GBK and Big5, a record splits as Python splits its decoded text: スポーツ|12345678Z
// is two fields, and so is a record whose first field ends the first read in a lead byte.
TEST(TarvidoCliCsv, KeepsTwoByteCharactersWhole) {
    std::string locale = "zh_CN.GBK";
    std::string character = "\x81\x7C";  // 亅 in GBK
    if (CodePage == 932) {
        locale = "C.UTF-8";
        character = "\x83\x7C";  // ポ in Shift_JIS
    } else if (OnWindows) {
        GTEST_SKIP() << "a code page of single bytes";
    }
    for (int pairs : {4, 40000}) {
        std::string first = "a" + Repeated(character, pairs);
        std::string input = first + "|12345678Z\n" + character + "|x\n";
        CliRun run =
            RunCsv(locale, {"--check", "--column=2", "--no-header", "--delimiter=|"}, input);
        EXPECT_TRUE(run.out == first + "|12345678Z|valid|dni|12345678Z|\n" + character +
                                   "|x|invalid|||wrong-length\n")
            << pairs << ": "
            << run.out.substr(run.out.size() - std::min<std::size_t>(run.out.size(), 80));
        EXPECT_EQ(run.status, 1) << run.err;
    }
}

// Every way of asking for something the modes cannot do: status 2, one line, no output.
TEST(TarvidoCli, ModeUsageErrors) {
    const std::vector<std::string> wrong[] = {
        {"--strict", "12345678"},
        {"--generate=5", "--strict"},
        {"--generate=5", "--check"},
        {"--check", "--generate=5"},
        {"--generate=5", "12345678Z"},
        {"--generate=5", "--raw"},
        {"--generate"},
        {"--kind", "dni", "--generate=5"},
        {"--generate="},
        {"--generate=abc"},
        {"--generate=-1"},
        {"--generate=+5"},
        {"--generate=5x"},
        {"--generate=18446744073709551616"},
        {"--generate=5", "--kind=nif"},
        {"--generate=5", "--kind="},
        {"--generate=5", "--seed=x"},
        {"--generate=5", "--seed=18446744073709551616"},
        {"--kind=dni"},
        {"--seed=1"},
        {"--check", "--kind=dni"},
        {"--column=1"},
        {"--check", "--column="},
        {"--check", "--column=0"},
        {"--check", "--column=99999999999999999999999"},
        {"--check", "--column"},
        {"--check", "--column=1", "12345678Z"},
        {"--check", "--delimiter=;"},
        {"--check", "--no-header"},
        {"--check", "--column=nif", "--no-header"},
        {"--check", "--column=1", "--delimiter=\"\""},
        {"--check", "--column=1", "--delimiter=\""},
        {"--check", "--column=1", "--delimiter=-"},
        {"--check", "--column=1", "--delimiter=a"},
        {"--check", "--column=1", "--delimiter=;;"},
        {"--check", "--column=1", "--delimiter="},
        {"--generate=5", "--column=1"},
        {"--encoding=latin1", "12345678"},
        {"--encoding=", "12345678"},
        {"--encoding", "utf-8"},
        {"--raw", "--encoding=utf-8"},
        {"--generate=5", "--encoding=utf-8"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += argument + " ";
        }
        CliRun run = RunCli("C.UTF-8", arguments, "12345678Z\n");
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << run.err;
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(TarvidoCliGenerate, RepeatsWithTheSeedAndOnlyThen) {
    CliRun first = RunCli("C.UTF-8", {"--generate=200", "--seed=7"}, "");
    CliRun again = RunCli("C.UTF-8", {"--seed=7", "--generate=200"}, "");
    CliRun other = RunCli("C.UTF-8", {"--generate=200", "--seed=8"}, "");
    CliRun unseeded = RunCli("C.UTF-8", {"--generate=200"}, "");
    CliRun unseededAgain = RunCli("C.UTF-8", {"--generate=200"}, "");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.size(), 200u * 10);
    EXPECT_EQ(first.out, again.out);
    EXPECT_NE(first.out, other.out);
    EXPECT_NE(unseeded.out, unseededAgain.out);
    EXPECT_EQ(unseeded.out.size(), 200u * 10);
    EXPECT_EQ(RunCli("C.UTF-8", {"--generate=0"}, "").out, "");
}

// What one run generates, the strict check finds valid and of its kind, line for line.
TEST(TarvidoCliGenerate, GivesWhatTheStrictCheckAccepts) {
    for (std::string kind : {"", "dni", "nie", "klm", "entity"}) {
        std::vector<std::string> arguments = {"--generate=3000", "--seed=11"};
        if (!kind.empty()) {
            arguments.push_back("--kind=" + kind);
        }
        CliRun generated = RunCli("C.UTF-8", arguments, "");
        ASSERT_EQ(generated.status, 0) << kind << ": " << generated.err;
        std::vector<std::string> ids = Lines(generated.out);
        ASSERT_EQ(ids.size(), 3000u) << kind;
        std::string expected;
        for (const std::string& id : ids) {
            expected += Verdict(kind.empty() ? "dni" : kind, id);
        }
        CliRun checked = RunCli("C.UTF-8", {"--check", "--strict"}, generated.out);
        EXPECT_EQ(checked.status, 0) << kind;
        EXPECT_TRUE(checked.out == expected) << kind;
    }
}

TEST(TarvidoCliGenerate, StreamsManyLines) {
    CliRun run = RunCli("C.UTF-8", {"--generate=300000", "--kind=entity"}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.size(), 300000u * 10);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 300000);
}

TEST(TarvidoCli, ModesReportWriteErrors) {
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"--generate=10"}, {"--check", "12345678Z"}}) {
        CliRun run = RunCli("C.UTF-8", arguments, "", "/dev/full");
        EXPECT_EQ(run.status, 3) << arguments[0];
        EXPECT_NE(run.err.find("write error"), std::string::npos) << run.err;
    }
}

TEST(TarvidoCli, UsageErrorIsOneLineOnStandardError) {
    CliRun run = RunCli("C.UTF-8", {"--bogus"}, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("--bogus"), std::string::npos) << run.err;
}

TEST(TarvidoCli, HelpGoesToStandardOutput) {
    CliRun run = RunCli("C.UTF-8", {"--help"}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("usage: tarvido-cli", 0), 0u) << run.out;
    for (const char* mode : {"--check", "--strict", "--generate=N", "--kind=", "--seed=",
                             "--column=COL", "--delimiter=C", "--no-header"}) {
        EXPECT_NE(run.out.find(mode), std::string::npos) << mode;
    }
}

// Answers come as the lines go in, not only at the end of the input: one line is written, and
// its answer is read back while the input is still open.
TEST(TarvidoCli, AnswersEachLineBeforeTheInputEnds) {
    int toCli[2], fromCli[2];
    ASSERT_EQ(pipe(toCli), 0);
    ASSERT_EQ(pipe(fromCli), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(toCli[0], STDIN_FILENO);
        dup2(fromCli[1], STDOUT_FILENO);
        for (int fd : {toCli[0], toCli[1], fromCli[0], fromCli[1]}) {
            close(fd);
        }
        std::string command = "exec " + Cli + " --raw";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toCli[0]);
    close(fromCli[1]);
    std::string answers;
    for (const char* line : {"12345678\n", "12345\n"}) {
        ASSERT_EQ(write(toCli[1], line, std::strlen(line)),
                  static_cast<ssize_t>(std::strlen(line)));
        // Waits for the answer, but not for ever: a program that holds it back would hang here.
        std::size_t wanted = answers.size() + 1;
        while (answers.find('\n', wanted - 1) == std::string::npos) {
            pollfd ready = {fromCli[0], POLLIN, 0};
            ASSERT_EQ(poll(&ready, 1, 30000), 1) << "no answer to " << line << "got: " << answers;
            char bytes[256];
            ssize_t got = read(fromCli[0], bytes, sizeof bytes);
            ASSERT_GT(got, 0);
            answers.append(bytes, static_cast<std::size_t>(got));
        }
    }
    close(toCli[1]);
    close(fromCli[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(FromWindows({answers, "", 0}).out, "12345678 Z\n" + RawLength + "\n");
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// --help and --version say why they could not write, like the entries do.
TEST(TarvidoCli, HelpAndVersionReportWriteErrors) {
    for (const char* option : {"--help", "--version"}) {
        CliRun full = RunCli("C.UTF-8", {option}, "", "/dev/full");
        EXPECT_EQ(full.status, 3) << option;
        EXPECT_NE(full.err.find("write error"), std::string::npos) << option << ": " << full.err;
        std::string err = PrivateDir + "closed_err";
        int status = std::system((Cli + " " + option + " >&- 2>" + Quoted(err)).c_str());
        EXPECT_EQ(WEXITSTATUS(status), 3) << option;
        EXPECT_NE(ReadFile(err).find("write error"), std::string::npos) << option;
        std::remove(err.c_str());
    }
}

TEST(TarvidoCli, ReportsWriteAndReadErrors) {
    CliRun full = RunCli("C.UTF-8", {"12345678"}, "", "/dev/full");
    EXPECT_EQ(full.status, 3);
    EXPECT_NE(full.err.find("write error"), std::string::npos) << full.err;

    // A reader that goes away: the program must not claim success.
    std::string command = "yes 12345678 | head -c 2000000 | " + Cli +
                          " | head -c 1 >/dev/null; exit ${PIPESTATUS[2]}";
    int status = std::system(("bash -c " + Quoted(command) + " 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 3);

    // A directory as standard input cannot be read.
    std::string err = PrivateDir + "read_err";
    int readStatus = std::system((Cli + " </ >/dev/null 2>" + Quoted(err)).c_str());
    EXPECT_EQ(WEXITSTATUS(readStatus), 3);
    EXPECT_NE(ReadFile(err).find("read error"), std::string::npos);
    std::remove(err.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string pattern = ::testing::TempDir() + "cli_tests.XXXXXX";
    std::error_code error;
    std::filesystem::create_directories(::testing::TempDir(), error);
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cli_tests: cannot make %s: %s\n", pattern.c_str(),
                     std::strerror(errno));
        return 1;
    }
    PrivateDir = pattern + "/";
    int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(pattern, error);
    if (error) {
        std::fprintf(stderr, "cli_tests: cannot remove %s: %s\n", pattern.c_str(),
                     error.message().c_str());
        return 1;
    }
    return result;
}
