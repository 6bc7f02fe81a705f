// What the terminal console needs to know of its environment: the terminal's name and what
// its terminfo entry says of it, the locale's character set, how long a lone Esc waits, and
// whether to ask the terminal for its keyboard protocol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// The strings of a terminfo entry that the console draws with when the entry is not one of
// the ESC [ terminals, as the entry holds them (parameters and padding not yet applied;
// empty: the entry lacks it).
struct TerminfoStrings {
    std::string cup, clear, sgr0, sgr, setaf, setab, bold, rev, smso, civis, cnorm, smkx, rmkx;
    int colours = 0;
    bool autoMargins = false;  // am: writing the last column moves to the next row
    bool eatNewline = false;   // xenl: ... only once the next character comes
};

// One key string of the entry: its capability name (kcuu1, kf1 ...) and its bytes.
struct KeyString {
    std::string name;
    std::string bytes;
};

// FromEnvironment reads TERM, NO_COLOR, the terminfo entry, the locale's
// character set, ESCDELAY and the SSH variables.
struct TerminalSettings {
    std::string term;                // TERM
    bool colour = true;              // false: monochrome (NO_COLOR, fewer than 8 colours)
    bool utf8 = true;                // the locale's character set is UTF-8
    bool backColourErase = false;    // terminfo's bce: erases take the current background
    std::uint32_t escTimeoutMs = 25; // a lone Esc is the Esc key after this
    bool probeKeyboard = true;       // ask whether the terminal offers the kitty protocol
    std::uint32_t probeTimeoutMs = 100;
    // Non-empty: the one line that says why the console cannot draw on this terminal.
    std::string refusal;
    // The terminal takes the ESC [ forms of the screen writer; false: it is drawn with the
    // entry's own strings.
    bool ansi = true;
    TerminfoStrings strings;          // set when ansi is false
    std::vector<KeyString> keys;      // the entry's keys that are no ESC [ or ESC O form

    static TerminalSettings FromEnvironment();
};

// Reads the terminfo entry of term into settings (colour, bce, refusal, ansi, strings,
// keys). A plain entry of the ESC [ forms is read from its file (platform/terminfo_file.h);
// any other goes through libtinfo, which is then left set up for that entry, as the terminfo
// writer's tputs needs it. False when the database has no such entry (nothing is changed
// then).
bool ReadTerminfo(const std::string& term, TerminalSettings& settings);
// The same through libtinfo alone, whatever the entry; entryColours, when given, gets the
// number of colours the entry states. False also when the library cannot be loaded.
bool ReadTerminfoThroughLibrary(const std::string& term, TerminalSettings& settings,
                                int* entryColours = nullptr);

// The number of colours that the terminfo entry of term states; -1 without an entry, 0
// when the entry states none.
int TerminfoColours(const std::string& term);
// Whether the terminfo entry of term states bce (back colour erase: erased and scrolled-in
// cells take the current background colour); false without an entry.
bool TerminfoBackColourErase(const std::string& term);
// Whether the locale's character set (LC_ALL, LC_CTYPE, LANG) is UTF-8.
bool LocaleIsUtf8();

}  // namespace zk
