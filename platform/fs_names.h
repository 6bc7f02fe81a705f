// The text side of the DOS file system, kept apart from host access: host names seen as
// code page 437, 8.3 validity and upper case, alias parts, DOS wildcard matching, and the
// splitting of DOS paths into a drive and resolved components.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zk::fs {

// The cp437 upper case of one byte: a-z, and the accented letters whose capitals code page
// 437 holds (ç ü é ä å æ ö ñ). Other bytes are unchanged.
unsigned char UpperCp437(unsigned char chr);
// Upper case of a whole cp437 text; two names are equal for DOS when their folds are equal.
std::string FoldCp437(std::string_view text);

// A host name (UTF-8 bytes) as cp437 text. Returns false when some byte sequence is not
// valid UTF-8, or a character has no cp437 byte, or is a control character; each such piece
// becomes '_' in out, so out is always safe to show.
bool HostToCp437(std::string_view host, std::string& out);
// A cp437 name written by a program as a host name: ASCII stays, other bytes become their
// UTF-8 characters.
std::string Cp437ToHost(std::string_view dos);

// True when c may stand in an 8.3 name (letters, digits, ! # $ % & ' ( ) - @ ^ _ ` { } ~
// and the bytes 0x80 to 0xFE).
bool IsNameChar(unsigned char c);
// True when an upper-cased cp437 text is a valid 8.3 name: 1 to 8 name characters, then
// optionally a dot and 1 to 3 name characters.
bool IsValid83(std::string_view upper);
// The 8.3 name under which a host name shows without an alias (its upper case), or false
// when it needs an alias.
bool PlainName(std::string_view host, std::string& upper);

// The parts an alias is made of: up to 6 name characters of the base (dots and blanks
// dropped, other invalid characters as '_', "_" when nothing is left) and up to 3 of the
// extension (after the last dot that is not a leading one).
void AliasParts(std::string_view host, std::string& base, std::string& extension);
// The alias with number n: the base cut so that base + "~n" has at most 8 characters, then
// the extension. Empty when n is too large to fit.
std::string AliasName(const std::string& base, const std::string& extension, unsigned n);

bool HasWildcards(std::string_view text);
// DOS wildcard matching of a pattern against an 8.3 name (case ignored): the base and the
// extension are matched as fields of 8 and 3 characters; '*' fills the rest of its field
// with '?', '?' matches any character or the end. A pattern without a dot has an empty
// extension, so "*" matches only names without extension and "*.*" matches every name.
bool MatchPattern(std::string_view pattern, std::string_view name);
// The same match with the pattern taken apart once, for matching many names.
class DosPattern {
public:
    explicit DosPattern(std::string_view pattern);
    bool Matches(std::string_view name) const;

private:
    char want_[11];  // base and extension fields, '?' for any character
    bool any_;       // every field '?': every name matches
};

// True when a name written by a program can be created on the host, that is when DOS could
// hold it: not empty, no leading blank, no control characters, none of " * : < > ? | + , ; = [ ]
// and no separator, and not a device name (CON, PRN, AUX, NUL, COM1 to COM4, LPT1 to LPT3,
// with or without an extension).
bool IsCreatableName(std::string_view dos);

// A DOS path split on the text: the drive letter's index (0 = A) or -1 when the path names
// none, whether it starts at the root, and its components as written (empty ones between
// doubled separators left out). endsWithSeparator tells that the text ended with \ or /.
struct DosPathText {
    int drive = -1;
    bool absolute = false;
    bool endsWithSeparator = false;
    std::vector<std::string> components;
};
DosPathText SplitDosPath(std::string_view text);
// Applies components on top of base: "." is dropped, ".." removes the last component but
// never goes above the root, and a name loses its trailing dots ("FOO." is FOO).
void ApplyComponents(std::vector<std::string>& base, const std::vector<std::string>& more);

}  // namespace zk::fs
