/*
 * Turns text between the character sets chosen for the run and Windows-1252. UseEncodings comes
 * first: it stores one choice each for entries, output and arguments, and opens the system's
 * conversion if one of them is Ansi. Later calls read the choice for their kind of text and take
 * the matching path, passing the bytes on unchanged where both sets agree.
 */
#include "encoding.hpp"

#include "locale_charset.hpp"
#include "unicode.hpp"
#include "windows1252.hpp"

using namespace tarvido;

namespace {

// UseEncodings sets these three together; the other functions here only read them.
TextEncoding Entries = TextEncoding::Ansi;
TextEncoding Output = TextEncoding::Ansi;
TextEncoding Arguments = TextEncoding::Ansi;

// The result views either `bytes` or `converted`, so it holds only while both stay alive and
// unchanged.
std::string_view DecodeFrom(TextEncoding encoding, std::string_view bytes, std::string& converted) {
    if (encoding == TextEncoding::Windows1252) {
        return bytes;
    }
    // The system's conversion may still hold a character from the entry's earlier part.
    if (encoding == TextEncoding::Ansi) {
        LocaleToWindows1252(bytes, converted);
        return converted;
    }
    // UTF-8 agrees with ASCII on ASCII: nothing to convert.
    if (IsAscii(bytes)) {
        return bytes;
    }
    converted.clear();
    // `true` says that the entry ends here: a character cut short is not kept for a later part.
    Utf8ToWindows1252(bytes, true, converted);
    return converted;
}

void EncodeIn(TextEncoding encoding, std::string_view text, std::string& converted) {
    if (encoding == TextEncoding::Ansi) {
        Windows1252ToLocale(text, converted);
        return;
    }
    converted.clear();
    // Unlike decoding, this copies even text that needs no conversion, since callers look for the
    // result in `converted`.
    if (encoding == TextEncoding::Windows1252 || IsAscii(text)) {
        converted.assign(text);
    } else {
        Windows1252ToUtf8(text, converted);
    }
}

}  // namespace

// The match is exact: "UTF-8" in capitals gives nothing.
std::optional<TextEncoding> EncodingFromName(std::string_view name) {
    if (name == "ansi") {
        return TextEncoding::Ansi;
    }
    if (name == "utf-8") {
        return TextEncoding::Utf8;
    }
    if (name == "utf-16le") {
        return TextEncoding::Utf16Le;
    }
    if (name == "cp1252") {
        return TextEncoding::Windows1252;
    }
    return std::nullopt;
}

bool UseEncodings(TextEncoding entries, TextEncoding output, TextEncoding arguments,
                  std::string& error) {
    // Stored before the conversion is opened, so the choices stay set even when this returns
    // false.
    Entries = entries;
    Output = output;
    Arguments = arguments;
    if (entries == TextEncoding::Ansi || output == TextEncoding::Ansi ||
        arguments == TextEncoding::Ansi) {
        return OpenLocaleConversion(error);
    }
    return true;
}

std::string_view DecodeToWindows1252(std::string_view bytes, std::string& converted) {
    return DecodeFrom(Entries, bytes, converted);
}

std::string_view DecodeArgumentToWindows1252(std::string_view bytes, std::string& converted) {
    return DecodeFrom(Arguments, bytes, converted);
}

std::size_t DecodePartToWindows1252(std::string_view part, std::string& converted) {
    converted.clear();
    if (Entries == TextEncoding::Windows1252) {
        converted.assign(part);
        // Each byte is a whole character here, so a part's end cannot cut one.
        return 0;
    }
    if (Entries == TextEncoding::Ansi) {
        return LinePartToWindows1252(part, converted);
    }
    // For "a" and a lone 0xC3, the caller gets "a" and 1, and passes 0xC3 again before the next
    // bytes.
    return Utf8ToWindows1252(part, false, converted);
}

void EncodeFromWindows1252(std::string_view text, std::string& converted) {
    EncodeIn(Output, text, converted);
}

void EncodeArgumentFromWindows1252(std::string_view text, std::string& converted) {
    EncodeIn(Arguments, text, converted);
}

bool EntriesAreWindows1252() {
    return Entries == TextEncoding::Windows1252;
}
