// Text from files and names on standard streams, shown as the console shows cells.
#include "platform/shown_text.h"

#include <unistd.h>

#include "platform/cp437.h"
#include "platform/terminal_env.h"

namespace zk {

// Chooses between raw bytes and console glyphs by descriptor and locale, then converts byte by
// byte; PlatWriteText asks afresh on each call.
TextShow PlatTextShowOf(int fd) {
    if (fd < 0 || isatty(fd) == 0) return TextShow::kBytes;
    return LocaleIsUtf8() ? TextShow::kUtf8 : TextShow::kAscii;
}

std::string PlatShowText(std::string_view text, TextShow show) {
    if (show == TextShow::kBytes) return std::string(text);
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        // Unsigned first: where char is signed, 0xC4 would be -60 and fall outside the 0 to 255 of
        // a code page lookup.
        auto byte = static_cast<std::uint8_t>(c);
        if ((byte >= 0x20 && byte < 0x7F) || c == '\n') {
            shown += c;
        } else if (show == TextShow::kAscii) {
            shown += Cp437Ascii(byte);
        } else {
            const Utf8Char& glyph = Cp437Utf8(byte);
            shown.append(glyph.bytes, glyph.length);
        }
    }
    return shown;
}

bool PlatWriteText(std::FILE* stream, std::string_view text) {
    std::string shown = PlatShowText(text, PlatTextShowOf(fileno(stream)));
    // Measured against the converted length, since a UTF-8 glyph can take several bytes for one of
    // text.
    return std::fwrite(shown.data(), 1, shown.size(), stream) == shown.size();
}

}  // namespace zk
