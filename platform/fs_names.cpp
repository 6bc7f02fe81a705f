// Host names as cp437 8.3 names, alias parts, DOS wildcards and DOS path text.
#include "platform/fs_names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp437.h"

namespace zk::fs {

namespace {

// Decodes one UTF-8 character from text at i (strict: no overlong forms, no surrogates, at
// most U+10FFFF). Returns false for an invalid sequence; i then moves one byte on.
bool DecodeUtf8(std::string_view text, std::size_t& i, char32_t& code) {
    // Read as unsigned, since char may be signed and a byte such as 0xC3 would then fail the mask
    // tests and the < 0x80 test.
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char first = byte(i);
    if (first < 0x80) {
        code = first;
        ++i;
        return true;
    }
    std::size_t length;
    char32_t minimum;
    // The lead byte gives the length and its own payload bits. minimum is the smallest code that
    // needs that length, for the overlong check below: C0 AF decodes to 0x2F, under 0x80, and is
    // refused.
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        code = first & 0x1F;
        minimum = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        code = first & 0x0F;
        minimum = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        code = first & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return false;
    }
    // A sequence cut off by the end of the text skips only its lead byte, so the bytes after it
    // are tried again on their own.
    if (i + length > text.size()) {
        ++i;
        return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        // Each continuation byte adds six bits: for C3 A9, 0x03 shifted by 6 and joined with 0x29
        // gives 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += length;
    return true;
}

}  // namespace

// Capitals lie at no fixed distance from their small letters above 0x7F, hence the list. No result
// is itself a byte that gets changed, so folding a folded text again alters nothing.
unsigned char UpperCp437(unsigned char chr) {
    if (chr >= 'a' && chr <= 'z') return static_cast<unsigned char>(chr - 'a' + 'A');
    switch (chr) {
        case 0x87: return 0x80;  // ç
        case 0x81: return 0x9A;  // ü
        case 0x82: return 0x90;  // é
        case 0x84: return 0x8E;  // ä
        case 0x86: return 0x8F;  // å
        case 0x91: return 0x92;  // æ
        case 0x94: return 0x99;  // ö
        case 0xA4: return 0xA5;  // ñ
        default: return chr;
    }
}

std::string FoldCp437(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(UpperCp437(static_cast<unsigned char>(c)));
    return out;
}

bool HostToCp437(std::string_view host, std::string& out) {
    // Printable ASCII is its own cp437 text (the usual case, taken without decoding).
    bool ascii = true;
    // Bytes from 0x80 up fail one of the two bounds whether char is signed or not. An empty name
    // passes and gives an empty text.
    for (char c : host) ascii = ascii && c >= 0x20 && c < 0x7F;
    if (ascii) {
        out.assign(host);
        return true;
    }
    out.clear();
    bool exact = true;
    std::size_t i = 0;
    while (i < host.size()) {
        char32_t code = 0;
        // i moves on even after a failure, so the loop ends. Each refused byte gives its own '_':
        // a text ending in a lone E2 82 ends in "__".
        if (!DecodeUtf8(host, i, code)) {
            out += '_';
            exact = false;
            continue;
        }
        // Control characters, and the glyphs that stand on the control codes' bytes (such
        // as § and ¶), are no part of a name.
        int chr = (code < 0x20 || code == 0x7F) ? -1 : Cp437FromUnicode(code);
        // The test below 0x20 catches both the -1 set above and the bytes of the control glyphs.
        if (chr < 0x20 || chr == 0x7F) {
            out += '_';
            exact = false;
            continue;
        }
        out += static_cast<char>(chr);
    }
    return exact;
}

std::string Cp437ToHost(std::string_view dos) {
    std::string out;
    out.reserve(dos.size());
    for (char c : dos) {
        auto chr = static_cast<unsigned char>(c);
        if (chr < 0x80) {
            out += c;
        } else {
            const Utf8Char& utf8 = Cp437Utf8(chr);
            out.append(utf8.bytes, utf8.length);
        }
    }
    return out;
}

namespace {

// The bytes that may stand in an 8.3 name, as a table: names are checked a byte at a time.
constexpr std::array<bool, 256> kNameChars = [] {
    // Everything starts as false, so the dot, the blank, wildcards and separators stay out without
    // being listed.
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (const char* c = "!#$%&'()-@^_`{}~"; *c != '\0'; ++c) {
        table[static_cast<unsigned char>(*c)] = true;
    }
    // The loop stops short of 0xFF, which is the no-break space in cp437.
    for (int c = 0x80; c < 0xFF; ++c) table[static_cast<std::size_t>(c)] = true;
    return table;
}();

// Printable ASCII is its own cp437 text, and folds by the letters alone.
bool IsPrintableAscii(std::string_view text) {
    for (char c : text) {
        if (c < 0x20 || c >= 0x7F) return false;
    }
    return true;
}

}  // namespace

bool IsNameChar(unsigned char c) { return kNameChars[c]; }

bool IsValid83(std::string_view upper) {
    // One pass: name characters up to a dot (1 to 8 of them), then 1 to 3 after it.
    std::size_t base = 0;
    std::size_t i = 0;
    for (; i < upper.size() && upper[i] != '.'; ++i) {
        if (!kNameChars[static_cast<unsigned char>(upper[i])] || ++base > 8) return false;
    }
    if (base == 0) return false;
    if (i == upper.size()) return true;
    std::size_t extension = upper.size() - i - 1;
    if (extension == 0 || extension > 3) return false;
    for (++i; i < upper.size(); ++i) {
        if (!kNameChars[static_cast<unsigned char>(upper[i])]) return false;
    }
    return true;
}

bool PlainName(std::string_view host, std::string& upper) {
    if (IsPrintableAscii(host)) {
        // ASCII is its own cp437 text, of as many characters as bytes: more than the 12 of
        // an 8.3 name need an alias, and only the letters a to z change case.
        if (host.size() > 12) return false;
        upper.assign(host);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return IsValid83(upper);
    }
    std::string text;
    if (!HostToCp437(host, text)) return false;
    upper = FoldCp437(text);
    return IsValid83(upper);
}

// Example: ".my notes.text" starts at 1 and has its last dot at 9, which gives the base "MYNOTE"
// and the extension "TEX".
void AliasParts(std::string_view host, std::string& base, std::string& extension) {
    // The cp437 text of the name, upper-cased as it is read (folding moves no dot).
    std::string converted;
    std::string_view text = host;
    if (!IsPrintableAscii(host)) {
        // The result can be ignored here, because an alias may hold the '_' put in for a piece
        // that has no cp437 byte.
        HostToCp437(host, converted);
        text = converted;
    }
    auto at = [&](std::size_t i) { return UpperCp437(static_cast<unsigned char>(text[i])); };
    std::size_t start = text.find_first_not_of('.');
    if (start == std::string_view::npos) start = text.size();
    std::size_t dot = text.rfind('.');
    // A last dot before start is a leading one: ".bashrc" is all base. baseEnd is then the text's
    // size, and the extension loop below does not run.
    std::size_t baseEnd = (dot == std::string_view::npos || dot < start) ? text.size() : dot;
    base.clear();
    extension.clear();
    for (std::size_t i = start; i < baseEnd && base.size() < 6; ++i) {
        unsigned char c = at(i);
        if (c == '.' || c == ' ') continue;
        base += IsNameChar(c) ? static_cast<char>(c) : '_';
    }
    if (base.empty()) base = "_";
    for (std::size_t i = baseEnd + 1; i < text.size() && extension.size() < 3; ++i) {
        unsigned char c = at(i);
        if (c == ' ') continue;
        extension += IsNameChar(c) ? static_cast<char>(c) : '_';
    }
}

std::string AliasName(const std::string& base, const std::string& extension, unsigned n) {
    // "~" and the digits of n, written from the end.
    char tail[16];
    std::size_t tailStart = sizeof tail;
    do {
        // The loop condition keeps tail[0] free for the '~'. Digits still left over after it mean
        // that n does not fit.
        tail[--tailStart] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0 && tailStart > 1);
    if (n != 0) return std::string();
    tail[--tailStart] = '~';
    std::size_t tailLength = sizeof tail - tailStart;
    // At most "~" and six digits, so that one character of the base always has room; 999999 is the
    // largest number.
    if (tailLength > 7) return std::string();
    char name[16];
    // Example: base "LETTER" with n = 12 has a tail of 3, so 5 characters stay and the result is
    // "LETTE~12".
    std::size_t length = std::min(base.size(), 8 - tailLength);
    std::memcpy(name, base.data(), length);
    std::memcpy(name + length, tail + tailStart, tailLength);
    length += tailLength;
    std::string alias(name, length);
    if (!extension.empty()) {
        alias += '.';
        alias += extension;
    }
    return alias;
}

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != text.npos; }

namespace {

// One field of an FCB-style name: width characters, blank-padded; '*' turns the rest of a
// pattern field into '?'.
void Field(std::string_view text, std::size_t width, bool pattern, char* out) {
    std::size_t n = 0;
    for (char c : text) {
        // Characters beyond the width are dropped, so a base is compared by its first 8 only. No
        // terminator is written.
        if (n == width) break;
        // What follows the '*' in its field is ignored: "A*B" becomes 'A' and seven '?'.
        if (pattern && c == '*') {
            while (n < width) out[n++] = '?';
            break;
        }
        out[n++] = static_cast<char>(UpperCp437(static_cast<unsigned char>(c)));
    }
    while (n < width) out[n++] = ' ';
}

void SplitName(std::string_view name, std::string_view& base, std::string_view& extension) {
    // "." and ".." are whole base names.
    std::size_t dot = name.find_first_not_of('.');
    // The split is at the first dot after any leading ones: ".FOO.TXT" has the base ".FOO", and
    // ".FOO" has no extension.
    dot = dot == std::string_view::npos ? std::string_view::npos : name.find('.', dot);
    base = name.substr(0, dot);
    extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

DosPattern::DosPattern(std::string_view pattern) {
    std::string_view base, extension;
    SplitName(pattern, base, extension);
    Field(base, 8, true, want_);
    Field(extension, 3, true, want_ + 8);
    any_ = std::all_of(std::begin(want_), std::end(want_), [](char c) { return c == '?'; });
}

bool DosPattern::Matches(std::string_view name) const {
    if (any_) return true;  // *.* and the like: every character may be anything
    std::string_view base, extension;
    SplitName(name, base, extension);
    char have[11];
    Field(base, 8, false, have);
    Field(extension, 3, false, have + 8);
    for (std::size_t i = 0; i < sizeof have; ++i) {
        if (want_[i] != '?' && want_[i] != have[i]) return false;
    }
    return true;
}

bool MatchPattern(std::string_view pattern, std::string_view name) {
    return DosPattern(pattern).Matches(name);
}

namespace {

// Whether a name is one of the devices DOS knows, with or without an extension ("CON",
// "nul.txt", "COM1 .X"): such a name opens the device there, never a file.
bool IsDeviceName(std::string_view dos) {
    std::string_view base = dos.substr(0, dos.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string upper = FoldCp437(base);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1",
                               "LPT2", "LPT3"}) {
        if (upper == device) return true;
    }
    return false;
}

}  // namespace

bool IsCreatableName(std::string_view dos) {
    if (dos.empty() || dos.front() == ' ' || dos == "." || dos == "..") return false;
    for (char c : dos) {
        auto chr = static_cast<unsigned char>(c);
        if (chr < 0x20 || chr == 0x7F || std::strchr("\"*:<>?|\\/+,;=[]", chr) != nullptr) return false;
    }
    return !IsDeviceName(dos);
}

DosPathText SplitDosPath(std::string_view text) {
    DosPathText out;
    if (text.size() >= 2 && text[1] == ':') {
        auto letter = static_cast<unsigned char>(UpperCp437(static_cast<unsigned char>(text[0])));
        // 26 is one past the index of Z: it marks a drive that was written but is no letter, apart
        // from the -1 for none written.
        out.drive = (letter >= 'A' && letter <= 'Z') ? letter - 'A' : 26;
        text.remove_prefix(2);
    }
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    // Tested after the drive is removed, so "C:\X" is absolute and "C:X" is not. A lone "\" is
    // absolute, ends with a separator and has no components.
    out.absolute = !text.empty() && separator(text.front());
    out.endsWithSeparator = !text.empty() && separator(text.back());
    std::size_t i = 0;
    while (i < text.size()) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !separator(text[end])) ++end;
        out.components.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

void ApplyComponents(std::vector<std::string>& base, const std::vector<std::string>& more) {
    for (const std::string& component : more) {
        if (component == ".") continue;
        if (component == "..") {
            // At the root a ".." is simply used up: "..", "..", "A" on a base of one component
            // leaves just "A".
            if (!base.empty()) base.pop_back();
            continue;
        }
        std::string name = component;
        // A name of dots alone, such as "...", is kept as it is; trimming it would run the loop
        // into an empty string, where back() is undefined.
        if (name.find_first_not_of('.') != std::string::npos) {
            while (name.back() == '.') name.pop_back();
        }
        base.push_back(name);
    }
}

}  // namespace zk::fs
