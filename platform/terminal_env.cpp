// What the terminal console learns of its environment: the terminal's terminfo entry (read
// from its file where it is a plain one of the ESC [ forms, otherwise through libtinfo), the
// locale's character set, ESCDELAY and whether the line is a remote one.
#include "platform/terminal_env.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/terminfo_file.h"
#include "platform/tinfo_library.h"

namespace zk {

namespace {

// A string capability of the entry the library has set up, empty when absent or cancelled.
std::string Capability(const TinfoLibrary& tinfo, const char* name) {
    const char* value = tinfo.tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
    return value;
}

// text without its padding ($<...>).
std::string WithoutPadding(const char* text) {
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

// The forms of the screen writer's ESC [ terminals: cursor addressing, erase to the end of
// the row and the scrolling region in those forms, and no other carriage return or reverse
// index. expanded(name, first, second, out) gives a capability with its parameters applied
// and its padding removed (empty when absent), false when it cannot tell.
template <typename Expanded>
bool IsAnsi(Expanded expanded, bool& ansi) {
    std::string cup, el, csr, ri, cr;
    if (!expanded("cup", 4, 9, cup) || !expanded("el", 0, 0, el) ||
        !expanded("csr", 1, 9, csr) || !expanded("ri", 0, 0, ri) || !expanded("cr", 0, 0, cr)) {
        return false;
    }
    ansi = cup == "\x1b[5;10H" && el == "\x1b[K" && csr == "\x1b[2;10r" &&
           (ri.empty() || ri == "\x1bM") && (cr.empty() || cr == "\r");
    return true;
}

// The key capabilities that the key decoder knows, in the order in which they win when an
// entry gives several of them the same bytes (Backspace before the cursor left of ^H), with
// their places in the compiled format.
struct KeyCapability {
    const char* name;
    std::size_t index;
};
constexpr KeyCapability kKeyCapabilities[] = {
    {"kbs", 55},   {"kcuu1", 87}, {"kcud1", 61}, {"kcub1", 79}, {"kcuf1", 83}, {"khome", 76},
    {"kend", 164}, {"kpp", 82},   {"knp", 81},   {"kich1", 77}, {"kdch1", 59}, {"kcbt", 148},
    {"kent", 165}, {"kb2", 141},  {"kf1", 66},   {"kf2", 68},   {"kf3", 69},   {"kf4", 70},
    {"kf5", 71},   {"kf6", 72},   {"kf7", 73},   {"kf8", 74},   {"kf9", 75},   {"kf10", 67},
    {"kf11", 216}, {"kf12", 217},
};

// The places of the strings the ESC [ check reads.
constexpr std::size_t kCr = 2, kCsr = 3, kEl = 6, kCup = 10, kRi = 130;

void AddKey(const char* name, const std::string& bytes, TerminalSettings& settings) {
    if (bytes.empty() || bytes.compare(0, 2, "\x1b[") == 0 || bytes.compare(0, 2, "\x1bO") == 0) {
        return;
    }
    settings.keys.push_back(KeyString{name, bytes});
}

// The settings of a plain entry of the ESC [ forms from its file; false when the entry is
// of another kind, which the library reads.
bool FromFile(const TerminfoFile& file, TerminalSettings& settings, int& colours) {
    auto expanded = [&file](const char* name, int first, int second, std::string& out) {
        const std::size_t index = std::strcmp(name, "cup") == 0   ? kCup
                                  : std::strcmp(name, "el") == 0  ? kEl
                                  : std::strcmp(name, "csr") == 0 ? kCsr
                                  : std::strcmp(name, "ri") == 0  ? kRi
                                                                  : kCr;
        std::string raw = file.String(index);
        if (raw.empty()) {
            out.clear();
            return true;
        }
        if (!ExpandSimple(raw, first, second, out)) return false;
        out = WithoutPadding(out.c_str());
        return true;
    };
    bool ansi = false;
    if (!IsAnsi(expanded, ansi) || !ansi) return false;
    if (file.Flag(TerminfoFlag::kHc) || file.Flag(TerminfoFlag::kOs)) return false;
    colours = std::max<int>(0, file.Number(TerminfoNumber::kColors));
    settings.backColourErase = file.Flag(TerminfoFlag::kBce);
    settings.refusal.clear();
    settings.keys.clear();
    settings.ansi = true;
    settings.strings = TerminfoStrings{};
    settings.colour = settings.colour && colours >= 8;
    for (const KeyCapability& key : kKeyCapabilities) {
        AddKey(key.name, file.String(key.index), settings);
    }
    return true;
}

}  // namespace

bool ReadTerminfoThroughLibrary(const std::string& term, TerminalSettings& settings,
                                int* entryColours) {
    if (term.empty()) return false;
    const TinfoLibrary* library = Tinfo();
    if (library == nullptr) return false;
    const TinfoLibrary& tinfo = *library;
    int error = 0;
    // Standard output's line speed decides tputs' padding; its size is not asked here. The
    // entry set up before is dropped once this one is, and stays when there is none.
    void* before = tinfo.set_curterm(nullptr);
    if ((tinfo.setupterm(term.c_str(), STDOUT_FILENO, &error) != 0 && error != 1) || error != 1) {
        void* failed = tinfo.set_curterm(before);
        if (failed != nullptr && failed != before) tinfo.del_curterm(failed);
        return false;
    }
    if (before != nullptr) tinfo.del_curterm(before);
    int colours = tinfo.tigetnum("colors");
    if (colours < 0) colours = 0;
    if (entryColours != nullptr) *entryColours = colours;
    settings.backColourErase = tinfo.tigetflag("bce") > 0;
    settings.refusal.clear();
    settings.keys.clear();
    const std::string cup = Capability(tinfo, "cup");
    if (cup.empty()) {
        settings.refusal = "terminal type '" + term +
                           "' cannot place the cursor: its terminfo entry has no cup";
    } else if (tinfo.tigetflag("hc") > 0 || tinfo.tigetflag("os") > 0) {
        settings.refusal = "terminal type '" + term +
                           "' cannot erase what it has shown: its terminfo entry states " +
                           (tinfo.tigetflag("hc") > 0 ? "hc (hardcopy)" : "os (overstrike)");
    }
    auto expanded = [&tinfo](const char* name, int first, int second, std::string& out) {
        std::string capability = Capability(tinfo, name);
        out = capability.empty()
                  ? std::string()
                  : WithoutPadding(tinfo.tiparm(capability.c_str(), first, second));
        return true;
    };
    settings.ansi = false;
    IsAnsi(expanded, settings.ansi);
    settings.strings = TerminfoStrings{};
    if (!settings.ansi) {
        TerminfoStrings& s = settings.strings;
        s.cup = cup;
        s.clear = Capability(tinfo, "clear");
        s.sgr0 = Capability(tinfo, "sgr0");
        s.sgr = Capability(tinfo, "sgr");
        s.setaf = Capability(tinfo, "setaf");
        s.setab = Capability(tinfo, "setab");
        s.bold = Capability(tinfo, "bold");
        s.rev = Capability(tinfo, "rev");
        s.smso = Capability(tinfo, "smso");
        s.civis = Capability(tinfo, "civis");
        s.cnorm = Capability(tinfo, "cnorm");
        s.smkx = Capability(tinfo, "smkx");
        s.rmkx = Capability(tinfo, "rmkx");
        s.colours = colours;
        s.autoMargins = tinfo.tigetflag("am") > 0;
        s.eatNewline = tinfo.tigetflag("xenl") > 0;
        // Colours need both strings; otherwise the monochrome looks.
        if (s.setaf.empty() || s.setab.empty()) colours = 0;
    }
    settings.colour = settings.colour && colours >= 8;
    for (const KeyCapability& key : kKeyCapabilities) {
        AddKey(key.name, Capability(tinfo, key.name), settings);
    }
    return true;
}

namespace {

// ReadTerminfo, and the number of colours the entry states.
bool ReadEntry(const std::string& term, TerminalSettings& settings, int& colours) {
    if (term.empty()) return false;
    TerminfoFile file;
    const bool found = ReadTerminfoFile(term, file) == TerminfoRead::kFound;
    if (found && FromFile(file, settings, colours)) return true;
    if (Tinfo() == nullptr) {
        // An entry of another kind cannot be drawn without the library's tparm and tputs.
        if (found) {
            settings.refusal = "terminal type '" + term +
                               "' needs ncurses' terminfo library, which cannot be loaded";
            colours = std::max<int>(0, file.Number(TerminfoNumber::kColors));
            return true;
        }
        return false;
    }
    return ReadTerminfoThroughLibrary(term, settings, &colours);
}

}  // namespace

bool ReadTerminfo(const std::string& term, TerminalSettings& settings) {
    int colours = 0;
    return ReadEntry(term, settings, colours);
}

int TerminfoColours(const std::string& term) {
    TerminalSettings settings;
    int colours = 0;
    return ReadEntry(term, settings, colours) ? colours : -1;
}

bool TerminfoBackColourErase(const std::string& term) {
    TerminalSettings settings;
    int colours = 0;
    return ReadEntry(term, settings, colours) && settings.backColourErase;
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
