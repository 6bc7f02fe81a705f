// The key decoder: terminal bytes to PC key records. Every sequence is first reduced to a key
// (a cursor, function or keypad key, or a character) and a set of modifiers; one table then
// gives the code a PC keyboard with a US layout reports for that key and those modifiers.
#include "platform/keydecoder.h"

#include <cstring>
#include <vector>

#include "platform/cp437.h"

namespace zk {

namespace {

// ---- The key tables ------------------------------------------------------------------------

// Modifier bits as the xterm parameter carries them (parameter - 1); Meta counts as Alt.
enum : unsigned { kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 32 };

// The keys that terminals report by sequences. The gray pad keys and the keypad keys with
// NumLock off (KpHome ...) are apart because only the gray ones carry 0xE0.
enum class Key : std::uint8_t {
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
    Begin,  // keypad 5 with NumLock off
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    KpEnter, KpStar, KpMinus, KpPlus, KpSlash, KpComma,
    Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9, KpDot,
    KpUp, KpDown, KpLeft, KpRight, KpHome, KpEnd, KpPgUp, KpPgDn, KpIns, KpDel,
    Enter, Tab, Backspace, Esc,
    Count
};

// The PC's code (scan x 256 + character) for a key, plain and with Shift, Ctrl or Alt. When
// several modifiers are down, Alt wins over Ctrl and Ctrl over Shift, as in the BIOS.
struct PcKey {
    std::uint16_t plain, shift, ctrl, alt;
};
constexpr PcKey kPcKeys[] = {
    {0x48E0, 0x48E0, 0x8DE0, 0x9800},  // Up
    {0x50E0, 0x50E0, 0x91E0, 0xA000},  // Down
    {0x4BE0, 0x4BE0, 0x73E0, 0x9B00},  // Left
    {0x4DE0, 0x4DE0, 0x74E0, 0x9D00},  // Right
    {0x47E0, 0x47E0, 0x77E0, 0x9700},  // Home
    {0x4FE0, 0x4FE0, 0x75E0, 0x9F00},  // End
    {0x49E0, 0x49E0, 0x84E0, 0x9900},  // PgUp
    {0x51E0, 0x51E0, 0x76E0, 0xA100},  // PgDn
    {0x52E0, 0x52E0, 0x92E0, 0xA200},  // Ins
    {0x53E0, 0x53E0, 0x93E0, 0xA300},  // Del
    {0x4C00, 0x4C00, 0x8F00, 0x4C00},  // Begin
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0xE00D, 0xE00D, 0xE00A, 0xA600},  // KpEnter
    {0x372A, 0x372A, 0x9600, 0x3700},  // KpStar
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // KpMinus
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // KpPlus
    {0xE02F, 0xE02F, 0x9500, 0xA400},  // KpSlash
    {0x532C, 0x5300, 0x9300, 0x532C},  // KpComma (the decimal key of European keypads)
    // Keypad digits as NumLock gives them; Shift turns them back into the cursor keys.
    {0x5230, 0x5200, 0x9200, 0x5230},  // Kp0
    {0x4F31, 0x4F00, 0x7500, 0x4F31},  // Kp1
    {0x5032, 0x5000, 0x9100, 0x5032},  // Kp2
    {0x5133, 0x5100, 0x7600, 0x5133},  // Kp3
    {0x4B34, 0x4B00, 0x7300, 0x4B34},  // Kp4
    {0x4C35, 0x4C00, 0x8F00, 0x4C35},  // Kp5
    {0x4D36, 0x4D00, 0x7400, 0x4D36},  // Kp6
    {0x4737, 0x4700, 0x7700, 0x4737},  // Kp7
    {0x4838, 0x4800, 0x8D00, 0x4838},  // Kp8
    {0x4939, 0x4900, 0x8400, 0x4939},  // Kp9
    {0x532E, 0x5300, 0x9300, 0x532E},  // KpDot
    {0x4800, 0x4800, 0x8D00, 0x4800},  // KpUp
    {0x5000, 0x5000, 0x9100, 0x5000},  // KpDown
    {0x4B00, 0x4B00, 0x7300, 0x4B00},  // KpLeft
    {0x4D00, 0x4D00, 0x7400, 0x4D00},  // KpRight
    {0x4700, 0x4700, 0x7700, 0x4700},  // KpHome
    {0x4F00, 0x4F00, 0x7500, 0x4F00},  // KpEnd
    {0x4900, 0x4900, 0x8400, 0x4900},  // KpPgUp
    {0x5100, 0x5100, 0x7600, 0x5100},  // KpPgDn
    {0x5200, 0x5200, 0x9200, 0x5200},  // KpIns
    {0x5300, 0x5300, 0x9300, 0x5300},  // KpDel
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
};
static_assert(sizeof kPcKeys / sizeof kPcKeys[0] == static_cast<std::size_t>(Key::Count),
              "one PC code row per key");

// The US scan code of each printable ASCII character (0x20 to 0x7E).
constexpr std::uint8_t kUsScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,                                                        // space ! " # $ % & ' ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,  // 0-9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                    // : ; < = > ? @
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // A-Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                // [ \ ] ^ _ `
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // a-z
    0x1A, 0x2B, 0x1B, 0x29,                                            // { | } ~
};

// The US layout's unshifted and shifted character on the same key (letters aside).
constexpr char kUsUnshifted[] = "`1234567890-=[]\\;',./";
constexpr char kUsShifted[] = "~!@#$%^&*()_+{}|:\"<>?";

// Ctrl with a character that is no letter: the code the PC gives, where it gives one.
struct CtrlChar {
    char chr;
    std::uint16_t code;
};
constexpr CtrlChar kCtrlChars[] = {
    {'@', 0x0300}, {'2', 0x0300}, {'[', 0x1A1B}, {'{', 0x1A1B}, {'\\', 0x2B1C}, {'|', 0x2B1C},
    {']', 0x1B1D}, {'}', 0x1B1D}, {'^', 0x071E}, {'6', 0x071E}, {'_', 0x0C1F}, {'-', 0x0C1F},
    {' ', 0x3920},
};

// The control bytes a terminal sends for Ctrl with a character key, as the unshifted
// character of that key (Ctrl+@ is Ctrl+2 on the PC, Ctrl+^ Ctrl+6, Ctrl+_ Ctrl+-).
// 0x08, 0x09, 0x0D, 0x1B and 0x7F are keys of their own (Backspace, Tab, Enter, Esc).
constexpr char kControlChars[32] = {
    '2', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0,   0,   'j', 'k', 'l', 0,   'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 0,   '\\', ']', '6', '-',
};

// Final letters of CSI and SS3 sequences (CSI 1;m X and SS3 X) that name cursor and function
// keys, the same in every table.
struct FinalKey {
    char final;
    Key key;
    unsigned mods;  // modifiers that the form itself stands for
};
constexpr FinalKey kLetterKeys[] = {
    {'A', Key::Up, 0},    {'B', Key::Down, 0}, {'C', Key::Right, 0}, {'D', Key::Left, 0},
    {'H', Key::Home, 0},  {'F', Key::End, 0},  {'E', Key::Begin, 0}, {'G', Key::Begin, 0},
    {'P', Key::F1, 0},    {'Q', Key::F2, 0},   {'R', Key::F3, 0},    {'S', Key::F4, 0},
    {'Z', Key::Tab, kModShift},
};
// rxvt: CSI a-d are the shifted arrows, SS3 a-d the arrows with Ctrl.
constexpr FinalKey kRxvtCsiArrows[] = {
    {'a', Key::Up, kModShift}, {'b', Key::Down, kModShift},
    {'c', Key::Right, kModShift}, {'d', Key::Left, kModShift},
};
constexpr FinalKey kRxvtSs3Arrows[] = {
    {'a', Key::Up, kModCtrl}, {'b', Key::Down, kModCtrl},
    {'c', Key::Right, kModCtrl}, {'d', Key::Left, kModCtrl},
};
// The application keypad (SS3 forms).
constexpr FinalKey kKeypadKeys[] = {
    {'M', Key::KpEnter, 0}, {'j', Key::KpStar, 0}, {'k', Key::KpPlus, 0},
    {'l', Key::KpComma, 0}, {'m', Key::KpMinus, 0}, {'n', Key::KpDot, 0},
    {'o', Key::KpSlash, 0}, {'p', Key::Kp0, 0},     {'q', Key::Kp1, 0},
    {'r', Key::Kp2, 0},     {'s', Key::Kp3, 0},     {'t', Key::Kp4, 0},
    {'u', Key::Kp5, 0},     {'v', Key::Kp6, 0},     {'w', Key::Kp7, 0},
    {'x', Key::Kp8, 0},     {'y', Key::Kp9, 0},     {'I', Key::Tab, 0},
};
// The linux console's application keypad uses SS3 letters that are F2-F4 elsewhere, and SS3 l
// for plus; these take precedence over the tables above when TERM is linux.
constexpr FinalKey kLinuxKeypadKeys[] = {
    {'Q', Key::KpSlash, 0}, {'R', Key::KpStar, 0}, {'S', Key::KpMinus, 0},
    {'l', Key::KpPlus, 0},
};
// The linux console's F1-F5: ESC [ [ A to ESC [ [ E.
constexpr FinalKey kLinuxFunctionKeys[] = {
    {'A', Key::F1, 0}, {'B', Key::F2, 0}, {'C', Key::F3, 0}, {'D', Key::F4, 0},
    {'E', Key::F5, 0},
};

// CSI n ~ (and rxvt's CSI n $, n ^, n @). 25-34 are the vt220 F13-F20 that the linux console
// and rxvt send for Shift+F3 to Shift+F10 (their Shift+F1 and Shift+F2 are F11 and F12).
struct TildeEntry {
    std::uint16_t number;
    Key key;
    unsigned mods;
};
constexpr TildeEntry kTildeKeys[] = {
    {1, Key::Home, 0},       {2, Key::Ins, 0},        {3, Key::Del, 0},
    {4, Key::End, 0},        {5, Key::PgUp, 0},       {6, Key::PgDn, 0},
    {7, Key::Home, 0},       {8, Key::End, 0},        {11, Key::F1, 0},
    {12, Key::F2, 0},        {13, Key::F3, 0},        {14, Key::F4, 0},
    {15, Key::F5, 0},        {17, Key::F6, 0},        {18, Key::F7, 0},
    {19, Key::F8, 0},        {20, Key::F9, 0},        {21, Key::F10, 0},
    {23, Key::F11, 0},       {24, Key::F12, 0},       {25, Key::F3, kModShift},
    {26, Key::F4, kModShift}, {28, Key::F5, kModShift}, {29, Key::F6, kModShift},
    {31, Key::F7, kModShift}, {32, Key::F8, kModShift}, {33, Key::F9, kModShift},
    {34, Key::F10, kModShift},
};
// rxvt's final bytes after CSI n that stand for modifiers.
struct RxvtFinal {
    char final;
    unsigned mods;
};
constexpr RxvtFinal kRxvtFinals[] = {
    {'~', 0}, {'$', kModShift}, {'^', kModCtrl}, {'@', kModCtrl | kModShift},
};

// Key numbers of the kitty keyboard protocol (CSI number ; modifiers u) that are no
// characters.
struct KittyKey {
    std::uint32_t number;
    Key key;
};
constexpr KittyKey kKittyKeys[] = {
    {27, Key::Esc},        {13, Key::Enter},      {9, Key::Tab},         {127, Key::Backspace},
    {8, Key::Backspace},   {57399, Key::Kp0},     {57400, Key::Kp1},     {57401, Key::Kp2},
    {57402, Key::Kp3},     {57403, Key::Kp4},     {57404, Key::Kp5},     {57405, Key::Kp6},
    {57406, Key::Kp7},     {57407, Key::Kp8},     {57408, Key::Kp9},     {57409, Key::KpDot},
    {57410, Key::KpSlash}, {57411, Key::KpStar},  {57412, Key::KpMinus}, {57413, Key::KpPlus},
    {57414, Key::KpEnter}, {57416, Key::KpComma}, {57417, Key::KpLeft},  {57418, Key::KpRight},
    {57419, Key::KpUp},    {57420, Key::KpDown},  {57421, Key::KpPgUp},  {57422, Key::KpPgDn},
    {57423, Key::KpHome},  {57424, Key::KpEnd},   {57425, Key::KpIns},   {57426, Key::KpDel},
    {57427, Key::Begin},
};
constexpr std::uint32_t kKittyKpEqual = 57415;

// TERM prefixes that choose a table; everything else reads as xterm.
struct TermPrefix {
    const char* prefix;
    TermKind kind;
};
constexpr TermPrefix kTermPrefixes[] = {
    {"linux", TermKind::Linux}, {"screen", TermKind::Screen}, {"tmux", TermKind::Screen},
    {"rxvt", TermKind::Rxvt},   {"urxvt", TermKind::Rxvt},
};

// The terminfo names of the keys that an extra table may give.
struct NamedKey {
    const char* name;
    Key key;
    unsigned mods;
};
constexpr NamedKey kNamedKeys[] = {
    {"kbs", Key::Backspace, 0}, {"kcuu1", Key::Up, 0},     {"kcud1", Key::Down, 0},
    {"kcub1", Key::Left, 0},    {"kcuf1", Key::Right, 0},  {"khome", Key::Home, 0},
    {"kend", Key::End, 0},      {"kpp", Key::PgUp, 0},     {"knp", Key::PgDn, 0},
    {"kich1", Key::Ins, 0},     {"kdch1", Key::Del, 0},    {"kcbt", Key::Tab, kModShift},
    {"kent", Key::KpEnter, 0},  {"kb2", Key::Begin, 0},    {"kf1", Key::F1, 0},
    {"kf2", Key::F2, 0},        {"kf3", Key::F3, 0},       {"kf4", Key::F4, 0},
    {"kf5", Key::F5, 0},        {"kf6", Key::F6, 0},       {"kf7", Key::F7, 0},
    {"kf8", Key::F8, 0},        {"kf9", Key::F9, 0},       {"kf10", Key::F10, 0},
    {"kf11", Key::F11, 0},      {"kf12", Key::F12, 0},
};

// ---- Building key records ------------------------------------------------------------------

constexpr std::uint8_t kEsc = 0x1B;

// One key that the scanner found in the bytes: what its key record will carry.
struct DecodedKey {
    std::uint8_t chr, scan;
    std::uint16_t shift;
};

std::uint16_t ShiftState(unsigned mods) {
    std::uint16_t state = 0;
    if (mods & kModShift) state |= kShiftLeft;
    if (mods & kModCtrl) state |= kShiftCtrl;
    if (mods & kModAlt) state |= kShiftAlt;
    return state;
}

DecodedKey FromCode(std::uint16_t code, unsigned mods) {
    return DecodedKey{static_cast<std::uint8_t>(code & 0xFF),
                      static_cast<std::uint8_t>(code >> 8), ShiftState(mods)};
}

DecodedKey MakeKey(Key key, unsigned mods) {
    const PcKey& pc = kPcKeys[static_cast<std::size_t>(key)];
    std::uint16_t code = (mods & kModAlt)    ? pc.alt
                         : (mods & kModCtrl)  ? pc.ctrl
                         : (mods & kModShift) ? pc.shift
                                              : pc.plain;
    return FromCode(code, mods);
}

bool IsUsShifted(char c) {
    return (c >= 'A' && c <= 'Z') || std::strchr(kUsShifted, c) != nullptr;
}

char UsShiftOf(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    const char* at = std::strchr(kUsUnshifted, c);
    return at ? kUsShifted[at - kUsUnshifted] : c;
}

// A printable ASCII character typed with the given modifiers.
DecodedKey MakeChar(char c, unsigned mods) {
    std::uint8_t scan = UsScanCode(static_cast<std::uint8_t>(c));
    if (IsUsShifted(c)) mods |= kModShift;
    if (mods & kModAlt) {
        // The digit row has Alt codes of its own; the other keys give their scan code.
        if (c == ' ') return FromCode(0x3920, mods);
        if (scan >= 0x02 && scan <= 0x0D) scan = static_cast<std::uint8_t>(0x78 + scan - 0x02);
        return DecodedKey{0, scan, ShiftState(mods)};
    }
    if (mods & kModCtrl) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return DecodedKey{static_cast<std::uint8_t>(c & 0x1F), scan, ShiftState(mods)};
        for (const CtrlChar& entry : kCtrlChars)
            if (entry.chr == c) return FromCode(entry.code, mods);
    }
    return DecodedKey{static_cast<std::uint8_t>(c), scan, ShiftState(mods)};
}

// A character that code page 437 has above ASCII: that byte with scan code 0.
DecodedKey MakeCp437(std::uint8_t chr, unsigned mods) {
    return DecodedKey{chr, 0, ShiftState(mods)};
}

template <typename Entry, std::size_t N>
const Entry* FindFinal(const Entry (&table)[N], char final) {
    for (const Entry& entry : table)
        if (entry.final == final) return &entry;
    return nullptr;
}

// ---- Parsing -------------------------------------------------------------------------------

// The numeric fields of a sequence: up to 4 fields separated by ';', each with up to 3
// sub-fields separated by ':'. Absent numbers read as 0.
struct Params {
    std::uint32_t value[4][3] = {};
    bool present[4][3] = {};
    int fields = 0;
    bool valid = true;

    std::uint32_t Get(int field, int sub = 0, std::uint32_t fallback = 0) const {
        return (field >= 0 && field < fields && present[field][sub]) ? value[field][sub]
                                                                     : fallback;
    }
};

Params ParseParams(const std::string& text) {
    Params p;
    if (text.empty()) return p;
    int field = 0, sub = 0;
    p.fields = 1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            std::uint32_t& v = p.value[field][sub];
            if (v > 9999999) {
                p.valid = false;
                return p;
            }
            v = v * 10 + static_cast<std::uint32_t>(c - '0');
            p.present[field][sub] = true;
        } else if (c == ';') {
            if (++field >= 4) {
                p.valid = false;
                return p;
            }
            sub = 0;
            p.fields = field + 1;
        } else if (c == ':') {
            if (++sub >= 3) {
                p.valid = false;
                return p;
            }
        } else {
            p.valid = false;  // private markers (< = > ?) start replies and mouse reports
            return p;
        }
    }
    return p;
}

// The modifiers of an xterm parameter (1 + bits); 0 or absent means none.
unsigned ModsOf(std::uint32_t parameter) {
    if (parameter <= 1) return 0;
    unsigned bits = parameter - 1;
    unsigned mods = bits & (kModShift | kModAlt | kModCtrl);
    if (bits & kModMeta) mods |= kModAlt;
    return mods;
}

using Extra = KeyDecoder::ExtraKey;

// What one step of the scanner found.
struct Step {
    enum Kind { NeedMore, Used, TooLong } kind;
    std::size_t used;  // bytes taken from the front (dropped if no key was made)
};

class Scanner {
public:
    Scanner(const std::string& held, TermKind kind, bool final, std::vector<DecodedKey>& keys,
            const std::vector<Extra>& extra)
        : bytes_(held), kind_(kind), final_(final), keys_(keys), extra_(extra) {}

    Step Next() {
        if (!extra_.empty()) {
            // The longest of the terminal's own strings that the bytes start with; while the
            // bytes could still grow into a longer one, wait for the rest.
            const Extra* best = nullptr;
            bool longer = false;
            for (const Extra& entry : extra_) {
                const std::string& form = entry.bytes;
                if (bytes_.size() < form.size()) {
                    longer = longer || form.compare(0, bytes_.size(), bytes_) == 0;
                } else if (bytes_.compare(0, form.size(), form) == 0 &&
                           (best == nullptr || form.size() > best->bytes.size())) {
                    best = &entry;
                }
            }
            if (longer && !final_) return Step{Step::NeedMore, 0};
            if (best != nullptr) {
                AddKey(static_cast<Key>(best->key), best->mods);
                return Used(best->bytes.size());
            }
        }
        std::uint8_t b0 = Byte(0);
        if (b0 == kEsc) return Escape();
        if (b0 < 0x80) {
            ByteKey(b0, 0);
            return Used(1);
        }
        return Utf8(0, 0);
    }

private:
    std::uint8_t Byte(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
    bool Has(std::size_t i) const { return i < bytes_.size(); }
    static Step Used(std::size_t n) { return Step{Step::Used, n}; }
    // An unfinished form: wait for more, or once timed out drop all of it.
    Step Unfinished() const {
        return final_ ? Used(bytes_.size()) : Step{Step::NeedMore, 0};
    }

    void AddKey(Key key, unsigned mods) { keys_.push_back(MakeKey(key, mods)); }

    // One byte below 0x80 (after an Esc prefix when mods has Alt).
    void ByteKey(std::uint8_t b, unsigned mods) {
        if (b >= 0x20 && b < 0x7F) {
            keys_.push_back(MakeChar(static_cast<char>(b), mods));
        } else if (b == 0x7F || b == 0x08) {
            AddKey(Key::Backspace, mods);
        } else if (b == 0x09) {
            // The linux console sends Esc Tab for Shift+Tab.
            if ((mods & kModAlt) && kind_ == TermKind::Linux) mods = (mods & ~kModAlt) | kModShift;
            AddKey(Key::Tab, mods);
        } else if (b == 0x0D) {
            AddKey(Key::Enter, mods);
        } else if (b == kEsc) {
            AddKey(Key::Esc, mods);
        } else {
            keys_.push_back(MakeChar(kControlChars[b], mods | kModCtrl));
        }
    }

    Step Escape() {
        if (!Has(1)) {
            if (!final_) return Step{Step::NeedMore, 0};
            AddKey(Key::Esc, 0);
            return Used(1);
        }
        std::uint8_t b1 = Byte(1);
        if (b1 == '[') return Csi(2, 0);
        if (b1 == 'O') return Ss3(2, 0);
        if (b1 == kEsc) {
            // Esc Esc: two Esc keys, unless a sequence follows (rxvt's Alt+cursor keys).
            if (Has(2) && (Byte(2) == '[' || Byte(2) == 'O')) {
                // Once timed out, an unfinished sequence here leaves the first Esc a key of
                // its own; the rest is dropped by the next step.
                bool timedOut = final_;
                final_ = false;
                Step step = Byte(2) == '[' ? Csi(3, kModAlt) : Ss3(3, kModAlt);
                final_ = timedOut;
                if (step.kind != Step::NeedMore || !final_) return step;
            } else if (!Has(2) && !final_) {
                return Step{Step::NeedMore, 0};
            }
            AddKey(Key::Esc, 0);
            return Used(1);
        }
        if (b1 >= 0x80) return Utf8(1, kModAlt);
        ByteKey(b1, kModAlt);
        return Used(2);
    }

    // CSI: parameter bytes, intermediate bytes, one final byte.
    Step Csi(std::size_t start, unsigned mods) {
        std::size_t i = start;
        if (Has(i) && Byte(i) == '[') return LinuxFunction(i + 1, mods);
        while (Has(i) && Byte(i) >= 0x30 && Byte(i) <= 0x3F) ++i;
        std::size_t paramsEnd = i;
        // rxvt ends CSI n $ (Shift) with an intermediate byte.
        if (Has(i) && Byte(i) == '$' && i > start && AllDigits(start, i)) {
            RxvtTilde(start, i, '$', mods);
            return Used(i + 1);
        }
        while (Has(i) && Byte(i) >= 0x20 && Byte(i) <= 0x2F) ++i;
        if (!Has(i)) return Longest(i);
        std::uint8_t final = Byte(i);
        if (final < 0x40 || final > 0x7E) return Used(i);  // broken: drop, rescan that byte
        if (i == paramsEnd) CsiKey(start, paramsEnd, static_cast<char>(final), mods);
        return Used(i + 1);
    }

    // ESC [ [ A to E: the linux console's F1 to F5.
    Step LinuxFunction(std::size_t i, unsigned mods) {
        if (!Has(i)) return Unfinished();
        std::uint8_t b = Byte(i);
        if (b < 0x20 || b == 0x7F) return Used(i);
        if (const FinalKey* entry = FindFinal(kLinuxFunctionKeys, static_cast<char>(b)))
            AddKey(entry->key, mods | entry->mods);
        return Used(i + 1);
    }

    // SS3: optional modifier digits, one final byte. Intermediate bytes make no key, but the
    // form is still taken whole up to its final byte.
    Step Ss3(std::size_t start, unsigned mods) {
        std::size_t i = start;
        while (Has(i) && Byte(i) >= 0x30 && Byte(i) <= 0x3F) ++i;
        std::size_t paramsEnd = i;
        while (Has(i) && Byte(i) >= 0x20 && Byte(i) <= 0x2F) ++i;
        if (!Has(i)) return Longest(i);
        std::uint8_t final = Byte(i);
        if (final < 0x40 || final > 0x7E) return Used(i);
        Params p = ParseParams(bytes_.substr(start, paramsEnd - start));
        if (p.valid && i == paramsEnd) {
            if (p.fields > 0) mods |= ModsOf(p.Get(p.fields - 1));
            char c = static_cast<char>(final);
            const FinalKey* entry = nullptr;
            if (kind_ == TermKind::Linux) entry = FindFinal(kLinuxKeypadKeys, c);
            if (!entry) entry = FindFinal(kKeypadKeys, c);
            if (!entry) entry = FindFinal(kLetterKeys, c);
            if (!entry) entry = FindFinal(kRxvtSs3Arrows, c);
            if (entry) AddKey(entry->key, mods | entry->mods);
            else if (c == 'X') keys_.push_back(MakeChar('=', mods));  // keypad =
        }
        return Used(i + 1);
    }

    // Still inside a sequence at the end of the held bytes.
    Step Longest(std::size_t length) const {
        if (length >= KeyDecoder::kMaxSequence) return Step{Step::TooLong, length};
        return Unfinished();
    }

    bool AllDigits(std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i)
            if (Byte(i) < '0' || Byte(i) > '9') return false;
        return true;
    }

    void RxvtTilde(std::size_t from, std::size_t to, char final, unsigned mods) {
        Params p = ParseParams(bytes_.substr(from, to - from));
        if (p.valid) TildeKey(p.Get(0), final, mods);
    }

    // CSI n ~, or rxvt's CSI n $, n ^, n @.
    void TildeKey(std::uint32_t number, char final, unsigned mods) {
        const RxvtFinal* form = FindFinal(kRxvtFinals, final);
        for (const TildeEntry& entry : kTildeKeys) {
            if (entry.number == number) {
                AddKey(entry.key, mods | entry.mods | form->mods);
                return;
            }
        }
    }

    // A complete CSI sequence without intermediate bytes.
    void CsiKey(std::size_t from, std::size_t to, char final, unsigned mods) {
        Params p = ParseParams(bytes_.substr(from, to - from));
        if (!p.valid) return;
        // Kitty reports key releases (event type 3) when asked to; only presses make keys.
        if (p.Get(1, 1, 1) == 3) return;
        unsigned keyMods = mods | ModsOf(p.Get(1));
        if (final == 'u') {
            Kitty(p.Get(0), p.Get(0, 1), keyMods);
        } else if (final == '~' && p.Get(0) == 27 && p.fields >= 3) {
            Kitty(p.Get(2), 0, keyMods);  // xterm's modifyOtherKeys form
        } else if (FindFinal(kRxvtFinals, final)) {
            TildeKey(p.Get(0), final, keyMods);
        } else if (const FinalKey* entry = FindFinal(kLetterKeys, final)) {
            if (p.Get(0, 0, 1) != 1) return;  // CSI 1;m X only
            AddKey(entry->key, keyMods | entry->mods);
        } else if (const FinalKey* rxvt = FindFinal(kRxvtCsiArrows, final)) {
            if (p.fields == 0) AddKey(rxvt->key, mods | rxvt->mods);
        }
        // Anything else (focus reports, mouse, replies to queries) is no key.
    }

    // A key of the kitty keyboard protocol: a key number (a Unicode character or one of the
    // protocol's own numbers), the shifted character when reported, and the modifiers.
    void Kitty(std::uint32_t number, std::uint32_t shifted, unsigned mods) {
        for (const KittyKey& entry : kKittyKeys) {
            if (entry.number == number) {
                AddKey(entry.key, mods);
                return;
            }
        }
        if (number == kKittyKpEqual) number = '=';
        if (number >= 0x20 && number < 0x7F) {
            char c = static_cast<char>(number);
            if (mods & kModShift) {
                c = (shifted >= 0x20 && shifted < 0x7F) ? static_cast<char>(shifted) : UsShiftOf(c);
            }
            keys_.push_back(MakeChar(c, mods));
        } else if (number >= 0x80) {
            if ((mods & kModShift) && shifted >= 0x80) number = shifted;
            int chr = Cp437FromUnicode(static_cast<char32_t>(number));
            if (chr >= 0) keys_.push_back(MakeCp437(static_cast<std::uint8_t>(chr), mods));
        }
    }

    // A UTF-8 character from offset start; characters without a cp437 byte are dropped.
    Step Utf8(std::size_t start, unsigned mods) {
        std::uint8_t lead = Byte(start);
        std::size_t length;
        std::uint32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return Used(start + 1);  // a stray continuation or an invalid lead byte
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (!Has(start + k)) return Unfinished();
            std::uint8_t b = Byte(start + k);
            std::uint8_t low = 0x80, high = 0xBF;
            if (k == 1) {  // no overlong forms, no surrogates, nothing above U+10FFFF
                if (lead == 0xE0) low = 0xA0;
                if (lead == 0xED) high = 0x9F;
                if (lead == 0xF0) low = 0x90;
                if (lead == 0xF4) high = 0x8F;
            }
            if (b < low || b > high) return Used(start + k);
            code = code << 6 | (b & 0x3Fu);
        }
        int chr = Cp437FromUnicode(static_cast<char32_t>(code));
        if (chr >= 0) keys_.push_back(MakeCp437(static_cast<std::uint8_t>(chr), mods));
        return Used(start + length);
    }

    const std::string& bytes_;
    TermKind kind_;
    bool final_;
    std::vector<DecodedKey>& keys_;
    const std::vector<Extra>& extra_;
};

bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsSequenceByte(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

std::uint8_t UsScanCode(std::uint8_t chr) {
    return chr >= 0x20 && chr < 0x7F ? kUsScan[chr - 0x20] : 0;
}

TermKind TermKindFromName(const char* term) {
    if (!term) return TermKind::Xterm;
    for (const TermPrefix& entry : kTermPrefixes) {
        if (std::strncmp(term, entry.prefix, std::strlen(entry.prefix)) == 0) return entry.kind;
    }
    return TermKind::Xterm;
}

KeyDecoder::KeyDecoder(TermKind kind, std::uint32_t escTimeoutMs)
    : kind_(kind), escTimeoutMs_(escTimeoutMs) {}

void KeyDecoder::SetKeyStrings(const std::vector<KeyString>& keys) {
    extra_.clear();
    for (const KeyString& key : keys) {
        if (key.bytes.empty()) continue;
        bool taken = false;
        for (const ExtraKey& entry : extra_) taken = taken || entry.bytes == key.bytes;
        if (taken) continue;
        for (const NamedKey& named : kNamedKeys) {
            if (key.name == named.name) {
                extra_.push_back(ExtraKey{key.bytes, static_cast<std::uint8_t>(named.key), named.mods});
                break;
            }
        }
    }
}

void KeyDecoder::Feed(std::uint8_t byte, std::uint32_t nowMs) {
    if (Pending() && static_cast<std::int32_t>(nowMs - Deadline()) > 0) Expire(nowMs);
    heldSince_ = nowMs;
    if (skipping_) {
        // The rest of an overlong sequence: its parameter bytes and its final byte vanish.
        if (IsSequenceByte(byte)) return;
        skipping_ = false;
        if (IsFinalByte(byte)) return;
    }
    held_.push_back(static_cast<char>(byte));
    Decode(nowMs, false);
}

void KeyDecoder::Feed(const char* bytes, std::size_t count, std::uint32_t nowMs) {
    for (std::size_t i = 0; i < count; ++i) Feed(static_cast<std::uint8_t>(bytes[i]), nowMs);
}

void KeyDecoder::Timeout(std::uint32_t nowMs) {
    if (Pending() && static_cast<std::int32_t>(nowMs - Deadline()) >= 0) Expire(nowMs);
}

void KeyDecoder::Expire(std::uint32_t nowMs) {
    skipping_ = false;
    Decode(nowMs, true);
    held_.clear();
}

bool KeyDecoder::Pending() const { return skipping_ || !held_.empty(); }

std::uint32_t KeyDecoder::Deadline() const { return heldSince_ + escTimeoutMs_; }

bool KeyDecoder::Pop(KeyRecord& key) {
    if (out_.empty()) return false;
    key = out_.front();
    out_.pop_front();
    return true;
}

void KeyDecoder::Clear() {
    held_.clear();
    skipping_ = false;
    out_.clear();
}

void KeyDecoder::Emit(std::uint8_t chr, std::uint8_t scan, std::uint16_t shift,
                      std::uint32_t nowMs) {
    if (out_.size() >= kMaxQueuedKeys) return;
    KeyRecord key;
    key.chr = chr;
    key.scan = scan;
    key.status = kKeyComplete;
    key.shift = shift;
    key.time = nowMs;
    out_.push_back(key);
}

void KeyDecoder::Decode(std::uint32_t nowMs, bool final) {
    std::vector<DecodedKey> keys;
    while (!held_.empty()) {
        keys.clear();
        Step step = Scanner(held_, kind_, final, keys, extra_).Next();
        if (step.kind == Step::NeedMore) break;
        for (const DecodedKey& key : keys) Emit(key.chr, key.scan, key.shift, nowMs);
        if (step.kind == Step::TooLong) {
            held_.clear();
            skipping_ = !final;
            break;
        }
        held_.erase(0, step.used);
    }
}

}  // namespace zk
