// The conversions that append to a std::string, apart from the rest so that the library, which
// never allocates, is built without them.
#include "text.hpp"
#include "windows1252.hpp"

namespace tarvido {

std::size_t Utf8ToWindows1252(std::string_view text, bool textEnds, std::string& converted) {
    while (!text.empty()) {
        // ASCII, most of any text, is the same byte in both.
        if (static_cast<unsigned char>(text[0]) < 0x80) {
            converted += text[0];
            text.remove_prefix(1);
            continue;
        }
        if (!textEnds && IsCutUtf8(text)) {
            return text.size();
        }
        char byte;
        text.remove_prefix(ReadUtf8AsWindows1252(text, byte));
        converted += byte;
    }
    return 0;
}

void Utf8ToWindows1252(std::string_view text, std::string& converted) {
    Utf8ToWindows1252(text, true, converted);
}

void Windows1252ToUtf8(std::string_view text, std::string& converted) {
    for (unsigned char c : text) {
        if (c < 0x80) {
            converted += static_cast<char>(c);
            continue;
        }
        char utf8[4];
        converted.append(utf8, PutWindows1252AsUtf8(c, utf8));
    }
}

}  // namespace tarvido
