// The settings file Z.ENV: its in-memory copy (Settings), the loader with the creation of a
// new Z.ENV, the writer, and the packed switch line TOG= with its 36 comma-ended fields.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "setup/stringlist.h"

namespace zk {

// The twelve fixed keys, in the order in which they are recognised and written.
enum FixedKey : std::uint16_t {
    kFixedColors, kFixedTog, kFixedSkip, kFixedTab, kFixedBeep, kFixedKbd, kFixedQpath,
    kFixedBak, kFixedMacs, kFixedMac, kFixedRes, kFixedTemp, kFixedCount
};

struct FixedKeyInfo {
    const char* key;       // with its '='
    std::uint16_t limit;   // most characters the whole line may hold
};
extern const FixedKeyInfo kFixedKeys[kFixedCount];

// The four prefixed list tables.
enum ListKind : std::uint16_t { kListCompile, kListTabs, kListPaths, kListPatterns, kListCount };

struct ListKindInfo {
    const char* prefix;    // "COMP." ...
    std::int16_t most;     // most lines kept
    std::uint16_t capacity;  // text storage, terminator included (0: the line's length + 2)
    std::uint16_t limit;   // most characters a stored line may hold
};
extern const ListKindInfo kListKinds[kListCount];

// A line of Z.ENV holds at most this many characters before its CR LF.
constexpr std::uint16_t kSettingsLineMax = 253;
// Room for one line as SettingsReadLine delivers it (255 bytes and a NUL).
constexpr std::uint16_t kSettingsLineBuffer = 256;
constexpr std::uint16_t kTogFields = 36;

struct Settings {
    // Each fixed key's whole line, key included ("RES=C:\Z"); empty when absent.
    char line[kFixedCount][kSettingsLineBuffer];
    StringList lists[kListCount];
};

// The fixed line of a key ("" when absent), and its value (after the '='; null when absent).
const char* SettingsLine(FixedKey key);
const char* SettingsValue(FixedKey key);
// Replaces a fixed line ("" removes it). Refuses (returns 1) a line over the key's limit.
std::uint16_t SettingsSetLine(FixedKey key, const char* line);
// Sets the line to the key (as spelt in kFixedKeys) followed by the value.
std::uint16_t SettingsSetValue(FixedKey key, const char* value);
StringList& SettingsList(ListKind kind);

// 0 loaded; 1 no settings file could be found, read or created.
std::uint16_t SettingsLoad();
// Always 0; SaveCount tells whether Z.ENV was written.
std::uint16_t SettingsSave();

// Results of SettingsReadLine.
enum : int { kReadLine = 0, kReadEnd = -1, kReadError = -2, kReadTooLong = 1 };
// Reads one line into line (kSettingsLineBuffer bytes): the text up to its line end, CR LF or
// LF alone, or up to a CR met before it. A line of more than kSettingsLineMax characters is
// passed over whole and reported as kReadTooLong with an empty text.
int SettingsReadLine(HFile file, char* line);
// Writes the text and CR LF; 0, or 29 when the disk took fewer bytes, or the write's error.
Result SettingsWriteLine(HFile file, const char* text);

// Builds <Z value without its trailing backslash>\Z.ENV; 1 when Z is not set (path is then
// \Z.ENV on the current drive).
std::uint16_t SettingsLocate(char* directory, std::uint16_t size);

// The TOG= fields. TogGetText gives the field's text (in a buffer that the next call
// reuses), or null when the field is empty or the number is 36 or more.
const char* TogGetText(std::uint16_t field);
// -1 empty, 0 begins with '0', 1 anything else; 0 for a number of 36 or more.
int TogGetFlag(std::uint16_t field);
// 0 done; 1 refused: number of 36 or more, a text with a comma, or a line over 127.
std::uint16_t TogSetText(std::uint16_t field, const char* text);
std::uint16_t TogSetFlag(std::uint16_t field, std::uint16_t flag);
// Cuts the TOG= line after its 36th comma, fills missing fields, applies the load defaults.
void TogNormalise();

}  // namespace zk
