// The single-line field editor, in setup's general form and install's smaller variant.
#include "toolkit/lineedit.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "toolkit/screen.h"
#include "toolkit/search.h"

namespace zk {

char EditBuffer[kEditBufferSize] = {};
char InstallEditBuffer[kInstallEditBufferSize] = {};
std::int16_t InstallEditCursor = 0;

namespace {

constexpr KeyCode kInstallExitKeys[] = {kKeyEnter, kKeyEsc};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text's length, never beyond the buffer (which is terminated at its end if need be).
std::uint16_t TextLength(char* buffer, std::uint16_t size) {
    buffer[size - 1] = '\0';
    return static_cast<std::uint16_t>(std::strlen(buffer));
}

// The field as the user sees it: blanks over its width, then the whole text; the cursor at pos.
void DrawField(const char* buffer, std::uint16_t len, std::uint16_t row, std::uint16_t col,
               std::uint16_t width, std::int16_t pos) {
    VioSetCurPos(row, static_cast<std::uint16_t>(col + pos), 0);
    ScrFillChar(" ", width, row, col, 0);
    ScrWriteChars(buffer, len, row, col, 0);
    ScrShow();
}

std::int16_t Clamp(std::int16_t pos, std::uint16_t width) {
    if (pos < 0) pos = 0;
    if (width > 0 && pos > width - 1) pos = static_cast<std::int16_t>(width - 1);
    if (width == 0) pos = 0;
    return pos;
}

// Del: removes the character at pos when there is one.
void DeleteAt(char* buffer, std::uint16_t& len, std::int16_t pos) {
    if (len == 0 || pos >= len) return;
    std::memmove(buffer + pos, buffer + pos + 1, static_cast<std::size_t>(len - pos));
    --len;
}

// Overtypes the character at pos, padding with blanks when the cursor stands past the end.
void Overtype(char* buffer, std::uint16_t& len, std::int16_t& pos, char chr) {
    if (pos > len) std::memset(buffer + len, ' ', static_cast<std::size_t>(pos - len));
    buffer[pos] = chr;
    len = std::max<std::uint16_t>(len, static_cast<std::uint16_t>(pos + 1));
    buffer[len] = '\0';
    ++pos;
}

// Removes trailing blanks, but never the first character.
void TrimTrailingBlanks(char* buffer, std::uint16_t len) {
    while (len > 1 && IsBlank(buffer[len - 1])) --len;
    buffer[len] = '\0';
}

}  // namespace

const KeyCode* FindKey(const KeyCode* keys, KeyCode key, std::uint16_t count) {
    int index = KeyIndex(keys, key, count);
    return index < 0 ? nullptr : keys + index;
}

std::uint16_t EditLine(std::uint16_t row, std::uint16_t col, std::uint16_t width,
                       const KeyCode* exitKeys, std::uint16_t exitCount, std::int16_t* cursor) {
    // The text never grows beyond the field, and the field never beyond the buffer.
    width = std::min<std::uint16_t>(width, kEditBufferSize - 1);
    std::uint16_t len = TextLength(EditBuffer, kEditBufferSize);
    std::int16_t pos = cursor ? *cursor : 0;
    for (;;) {
        pos = Clamp(pos, width);
        DrawField(EditBuffer, len, row, col, width, pos);
        KeyCode key = KeyGet(0);
        if (FindKey(exitKeys, key, exitCount)) {
            if (cursor) *cursor = pos;
            TrimTrailingBlanks(EditBuffer, len);
            return len;
        }
        switch (key) {
            case kKeyBackspace:
            case kKeyLeft: --pos; break;
            case kKeyHome: pos = 0; break;
            case kKeyEnd: pos = static_cast<std::int16_t>(len); break;
            case kKeyRight: ++pos; break;
            case kKeyDel: DeleteAt(EditBuffer, len, pos); break;
            default: {
                std::uint8_t chr = static_cast<std::uint8_t>(key & 0xFF);
                if (chr < 32 || chr >= 128 || width == 0) break;
                Overtype(EditBuffer, len, pos, static_cast<char>(chr));
                break;
            }
        }
    }
}

std::uint16_t InstallEditLine(std::uint16_t row, std::uint16_t col, std::uint16_t width) {
    width = std::min<std::uint16_t>(width, kInstallEditBufferSize - 1);
    std::uint16_t len = TextLength(InstallEditBuffer, kInstallEditBufferSize);
    std::int16_t pos = 0;
    for (;;) {
        DrawField(InstallEditBuffer, len, row, col, width, pos);
        KeyCode key = KeyGet(0);
        if (FindKey(kInstallExitKeys, key, 2)) break;
        switch (key) {
            case kKeyBackspace:
            case kKeyLeft: --pos; break;
            case kKeyRight: ++pos; break;
            case kKeyDel: DeleteAt(InstallEditBuffer, len, pos); break;
            default: {
                std::uint8_t chr = static_cast<std::uint8_t>(key & 0xFF);
                // Keys without a character (F1, Home, End, Up, Down, PgUp, PgDn) land here
                // and are ignored with the other non-printable ones.
                if (chr < 0x20 || chr > 0x7E || width == 0) break;
                Overtype(InstallEditBuffer, len, pos, static_cast<char>(chr));
                break;
            }
        }
        pos = Clamp(pos, width);
    }
    InstallEditCursor = pos;
    return len;
}

void LineEditReset() {
    std::memset(EditBuffer, 0, sizeof EditBuffer);
    std::memset(InstallEditBuffer, 0, sizeof InstallEditBuffer);
    InstallEditCursor = 0;
}

}  // namespace zk
