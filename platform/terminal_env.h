// What the terminal console needs to know of its environment: the terminal's name and
// colours, the locale's character set, how long a lone Esc waits, and whether to ask the
// terminal for its keyboard protocol.
#pragma once

#include <cstdint>
#include <string>

namespace zk {

// FromEnvironment reads TERM, NO_COLOR, the terminfo colours and bce, the locale's character set,
// ESCDELAY and the SSH variables.
struct TerminalSettings {
    std::string term;                // TERM
    bool colour = true;              // false: monochrome (NO_COLOR, fewer than 8 colours)
    bool utf8 = true;                // the locale's character set is UTF-8
    bool backColourErase = false;    // terminfo's bce: erases take the current background
    std::uint32_t escTimeoutMs = 25; // a lone Esc is the Esc key after this
    bool probeKeyboard = true;       // ask whether the terminal offers the kitty protocol
    std::uint32_t probeTimeoutMs = 100;

    static TerminalSettings FromEnvironment();
};

// The number of colours that the terminfo entry of term states; -1 without an entry, 0
// when the entry states none.
int TerminfoColours(const std::string& term);
// Whether the terminfo entry of term states bce (back colour erase: erased and scrolled-in
// cells take the current background colour); false without an entry.
bool TerminfoBackColourErase(const std::string& term);
// Whether the locale's character set (LC_ALL, LC_CTYPE, LANG) is UTF-8.
bool LocaleIsUtf8();

}  // namespace zk
