// What the terminal console learns of its environment: the terminal's terminfo entry
// (through libtinfo), the locale's character set, ESCDELAY and whether the line is a remote
// one.
#include "platform/terminal_env.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace zk {

namespace {

// libtinfo's term.h defines a macro for every capability name (lines, columns, bell ...);
// its functions are declared here instead, as the library exports them.
// (TERMINAL is a pointer the library hands out and takes back.)
extern "C" {
int setupterm(const char* name, int fd, int* error);
void* set_curterm(void* terminal);
int del_curterm(void* terminal);
char* tigetstr(const char* capname);
int tigetnum(const char* capname);
int tigetflag(const char* capname);
char* tiparm(const char* str, ...);
}

// A string capability of the entry set up, empty when absent or cancelled.
std::string Capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
    return value;
}

// What a capability with two parameters gives, without its padding ($<...>).
std::string Expanded(const std::string& capability, int first, int second) {
    if (capability.empty()) return "";
    const char* text = tiparm(capability.c_str(), first, second);
    std::string out;
    for (const char* at = text != nullptr ? text : ""; *at != '\0'; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const char* close = std::strchr(at, '>');
            if (close != nullptr) {
                at = close;
                continue;
            }
        }
        out += *at;
    }
    return out;
}

// Whether the entry set up is a terminal of the ESC [ forms that the screen writer sends:
// cursor addressing, erase to the end of the row and the scrolling region in those forms,
// and no other carriage return or reverse index.
bool EntryIsAnsi() {
    auto absentOr = [](const char* name, const char* form) {
        std::string value = Expanded(Capability(name), 0, 0);
        return value.empty() || value == form;
    };
    return Expanded(Capability("cup"), 4, 9) == "\x1b[5;10H" &&
           Expanded(Capability("el"), 0, 0) == "\x1b[K" &&
           Expanded(Capability("csr"), 1, 9) == "\x1b[2;10r" && absentOr("ri", "\x1bM") &&
           absentOr("cr", "\r");
}

// The key capabilities that the key decoder knows, in the order in which they win when an
// entry gives several of them the same bytes (Backspace before the cursor left of ^H).
constexpr const char* kKeyCapabilities[] = {
    "kbs",   "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kpp",  "knp",
    "kich1", "kdch1", "kcbt",  "kent",  "kb2",   "kf1",   "kf2",  "kf3",  "kf4",
    "kf5",   "kf6",   "kf7",   "kf8",   "kf9",   "kf10",  "kf11", "kf12",
};

}  // namespace

bool ReadTerminfo(const std::string& term, TerminalSettings& settings) {
    if (term.empty()) return false;
    int error = 0;
    // Standard output's line speed decides tputs' padding; its size is not asked here. The
    // entry set up before is dropped once this one is, and stays when there is none.
    void* before = set_curterm(nullptr);
    if ((setupterm(term.c_str(), STDOUT_FILENO, &error) != 0 && error != 1) || error != 1) {
        void* failed = set_curterm(before);
        if (failed != nullptr && failed != before) del_curterm(failed);
        return false;
    }
    if (before != nullptr) del_curterm(before);
    int colours = tigetnum("colors");
    if (colours < 0) colours = 0;
    settings.backColourErase = tigetflag("bce") > 0;
    settings.refusal.clear();
    settings.keys.clear();
    const std::string cup = Capability("cup");
    if (cup.empty()) {
        settings.refusal = "terminal type '" + term +
                           "' cannot place the cursor: its terminfo entry has no cup";
    } else if (tigetflag("hc") > 0 || tigetflag("os") > 0) {
        settings.refusal = "terminal type '" + term +
                           "' cannot erase what it has shown: its terminfo entry states " +
                           (tigetflag("hc") > 0 ? "hc (hardcopy)" : "os (overstrike)");
    }
    settings.ansi = EntryIsAnsi();
    settings.strings = TerminfoStrings{};
    if (!settings.ansi) {
        TerminfoStrings& s = settings.strings;
        s.cup = cup;
        s.clear = Capability("clear");
        s.sgr0 = Capability("sgr0");
        s.sgr = Capability("sgr");
        s.setaf = Capability("setaf");
        s.setab = Capability("setab");
        s.bold = Capability("bold");
        s.rev = Capability("rev");
        s.smso = Capability("smso");
        s.civis = Capability("civis");
        s.cnorm = Capability("cnorm");
        s.smkx = Capability("smkx");
        s.rmkx = Capability("rmkx");
        s.colours = colours;
        s.autoMargins = tigetflag("am") > 0;
        s.eatNewline = tigetflag("xenl") > 0;
        // Colours need both strings; otherwise the monochrome looks.
        if (s.setaf.empty() || s.setab.empty()) colours = 0;
    }
    settings.colour = settings.colour && colours >= 8;
    for (const char* name : kKeyCapabilities) {
        std::string bytes = Capability(name);
        if (bytes.empty() || bytes.compare(0, 2, "\x1b[") == 0 || bytes.compare(0, 2, "\x1bO") == 0) {
            continue;
        }
        settings.keys.push_back(KeyString{name, bytes});
    }
    return true;
}

int TerminfoColours(const std::string& term) {
    TerminalSettings settings;
    if (!ReadTerminfo(term, settings)) return -1;
    int colours = tigetnum("colors");
    return colours < 0 ? 0 : colours;
}

bool TerminfoBackColourErase(const std::string& term) {
    TerminalSettings settings;
    return ReadTerminfo(term, settings) && settings.backColourErase;
}

bool LocaleIsUtf8() {
    auto isUtf8 = [](std::string name) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
    };
    // The name that decides the character set, as the C library takes it: LC_ALL, LC_CTYPE,
    // LANG, the first one set and not empty. The C locale, and a name that says UTF-8, need
    // no locale loaded (its files read and mapped, at every start): loading gives the same.
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
        return false;
    }
    if (isUtf8(name)) return true;
    // A private locale object, so the program's own locale (the C locale) stays as it is.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale != static_cast<locale_t>(nullptr)) {
        bool utf8 = isUtf8(nl_langinfo_l(CODESET, locale));
        freelocale(locale);
        return utf8;
    }
    return false;  // named, not installed, and its name does not say UTF-8
}

TerminalSettings TerminalSettings::FromEnvironment() {
    TerminalSettings settings;
    const char* term = std::getenv("TERM");
    settings.term = term != nullptr ? term : "";
    const char* noColour = std::getenv("NO_COLOR");
    settings.colour = !(noColour != nullptr && *noColour != '\0');
    // A TERM that the database does not know is taken for an ESC [ terminal in colour.
    ReadTerminfo(settings.term, settings);
    settings.utf8 = LocaleIsUtf8();
    bool ssh = std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
    settings.escTimeoutMs = ssh ? 100 : 25;
    settings.probeTimeoutMs = ssh ? 300 : 100;
    if (const char* delay = std::getenv("ESCDELAY"); delay != nullptr && *delay != '\0') {
        char* end = nullptr;
        long ms = std::strtol(delay, &end, 10);
        if (*end == '\0' && ms >= 0) settings.escTimeoutMs = static_cast<std::uint32_t>(std::min(ms, 5000L));
    }
    // The keyboard probe's two queries are ESC [ forms: only for the terminals that take them.
    settings.probeKeyboard = settings.ansi && settings.refusal.empty();
    return settings;
}

}  // namespace zk
