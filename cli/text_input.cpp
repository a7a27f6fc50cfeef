#include "text_input.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform_io.hpp"
#include "unicode.hpp"

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";

// What StartInput read beyond the mark, handed out before anything more is read.
char Start[16];
std::size_t StartSize = 0;
std::size_t StartTaken = 0;

bool Utf16Le = false;
// UTF-16LE: half a code unit, and a high surrogate, that wait for the bytes that follow.
unsigned char OddByte = 0;
bool HasOddByte = false;
char16_t PendingHigh = 0;
bool Ended = false;

// Bytes as they come, the start first.
std::size_t ReadBytes(char* buffer, std::size_t size) {
    if (StartTaken < StartSize) {
        // Bounded by the size of Start too, which the compiler cannot see from StartSize.
        std::size_t taken = std::min({size, StartSize - StartTaken, sizeof Start - StartTaken});
        std::memcpy(buffer, Start + StartTaken, taken);
        StartTaken += taken;
        return taken;
    }
    return ReadStandardInput(buffer, size);
}

// UTF-16LE to UTF-8: each code unit of two bytes gives at most three.
std::size_t ReadUtf16Le(char* buffer, std::size_t size) {
    char bytes[1 << 14];
    char16_t units[sizeof bytes / 2 + 1];
    for (;;) {
        if (Ended) {
            return 0;
        }
        // Room for 3 bytes a unit, a unit more for a byte left over, and two U+FFFD.
        std::size_t room = std::min(sizeof bytes, (size - 12) / 3 * 2);
        std::size_t got = ReadBytes(bytes, room);
        std::size_t count = 0;
        std::size_t i = 0;
        if (got > 0 && HasOddByte) {
            units[count++] =
                static_cast<char16_t>(OddByte | (static_cast<unsigned char>(bytes[0]) << 8));
            HasOddByte = false;
            i = 1;
        }
        for (; i + 1 < got; i += 2) {
            units[count++] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        if (i < got) {
            OddByte = static_cast<unsigned char>(bytes[i]);
            HasOddByte = true;
        }
        std::size_t size8 = Utf16ToUtf8(units, count, PendingHigh, buffer);
        if (got == 0) {
            // The end: a surrogate without its partner and half a unit are a U+FFFD each.
            Ended = true;
            for (bool broken : {PendingHigh != 0, HasOddByte}) {
                if (broken) {
                    std::memcpy(buffer + size8, "\xEF\xBF\xBD", 3);
                    size8 += 3;
                }
            }
        }
        if (size8 > 0 || Ended) {
            return size8;
        }
    }
}

}  // namespace

InputStart StartInput(std::optional<TextEncoding> chosen) {
    if (StandardInputIsConsole()) {
        return {TextEncoding::Utf8, false, false};
    }
    // Reads on while what came so far may still be the start of a mark.
    auto mayBeMark = [](std::string_view start) {
        return Utf8Mark.starts_with(start) || Utf16LeMark.starts_with(start);
    };
    for (;;) {
        std::string_view start(Start, StartSize);
        if (StartSize == sizeof Start || !mayBeMark(start) || start == Utf8Mark ||
            start == Utf16LeMark) {
            break;
        }
        std::size_t got = ReadStandardInput(Start + StartSize, sizeof Start - StartSize);
        if (got == 0) {
            break;
        }
        StartSize += got;
    }
    std::string_view start(Start, StartSize);
    TextEncoding marked = TextEncoding::Ansi;
    std::size_t markSize = 0;
    if (start.starts_with(Utf8Mark)) {
        marked = TextEncoding::Utf8;
        markSize = Utf8Mark.size();
    } else if (start.starts_with(Utf16LeMark)) {
        marked = TextEncoding::Utf16Le;
        markSize = Utf16LeMark.size();
    }
    InputStart result{chosen.value_or(marked), !chosen && markSize > 0, false};
    if (markSize > 0 && result.lines == marked) {
        StartTaken = markSize;
        result.markDropped = true;
    }
    if (result.lines == TextEncoding::Utf16Le) {
        Utf16Le = true;
        result.lines = TextEncoding::Utf8;
    }
    return result;
}

std::size_t ReadText(char* buffer, std::size_t size) {
    return Utf16Le ? ReadUtf16Le(buffer, size) : ReadBytes(buffer, size);
}
