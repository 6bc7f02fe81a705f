// The settings file Z.ENV: its in-memory copy (Settings), the loader with the creation of a
// new Z.ENV, the writer, and the packed switch line TOG= with its 36 comma-ended fields.
#pragma once

#include <cstdint>
#include <string>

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
// The largest Z.ENV that the load reads: a settings file is a few kilobytes, and a file of
// gigabytes would take the load minutes, line by line. A larger one is taken as unreadable.
constexpr std::uint64_t kSettingsFileMax = 16u << 20;
// Room for one line as SettingsReadLine delivers it (255 bytes and a NUL).
constexpr std::uint16_t kSettingsLineBuffer = 256;

// The fields of the TOG= line, by number. A flag holds 1 or 0, the others short decimal
// texts. "Default" is the load default put into an empty field; "kept" fields have none (an
// empty one stays empty and its page shows its own default). Fields 15, 17 to 20, 28, 31 and
// 32 are not used by setup and are emptied at every load.
enum TogField : std::uint16_t {
    kTogSearchIgnoreCase = 0,   // ignore capitalization in search and translate: 1 yes; default 1
    kTogRegularExpression = 1,  // regular expression search: 1 on; default 0
    kTogStandardKeyboard = 2,   // 0: Ins toggles Insert/Typeover, ShiftIns pastes; 1 the other
                                // way round; default 0
    kTogLeftMargin = 3,         // printer left margin, 0 or more; kept
    kTogTopMargin = 4,          // printer top margin; kept
    kTogPageSize = 5,           // printer page size; kept
    kTogFormFeed = 6,           // form feed at end of print: 1 on; default 1
    kTogFormType = 7,           // 1 continuous, 0 single sheet; default 1
    kTogPrinterDevice = 8,      // 0 LPT1, 1 LPT2, 2 LPT3, 3 COM1, 4 COM2; kept
    kTogStartInsert = 9,        // start-up mode: 1 Insert, 0 Typeover; default 1
    kTogVideoZoom = 10,         // 43 or 50 screen lines at start-up: 1 yes; default 0
    kTogMaxQueryLength = 11,    // maximum query length, 63 to 125; kept
    kTogUnrecognizedFiles = 12, // unrecognized files as 1 ASCII, 5 WordPerfect, 2 Wordstar; kept
    kTogAutoIndent = 13,        // auto-indent: 1 on; default 1
    kTogShowMargin = 14,        // show the right margin: 1 yes; default 1
    kTogShowChangeLines = 16,   // show change lines at start-up: 1 on; default 0
    kTogAutoSaveInterval = 21,  // auto-save interval in seconds, 10 to 60; kept
    kTogTabKeyAction = 22,      // Tab key: 1 push, 0 motion; default 0
    kTogTabProcessing = 23,     // tab characters: 0 transparency, 1 compression, 2 expansion,
                                // 3 partial compression; kept
    kTogAutoPrompt = 24,        // auto-prompt: 1 on; default 0
    kTogQueryMethod = 25,       // 1 natural language query, 0 regular expression; default 1
    kTogQueryMarks = 26,        // query marks: 1 on; default 1
    kTogQueryIgnoreCase = 27,   // ignore capitalization in queries: 1 yes; default 1
    kTogCursorShape = 29,       // 0 or 1: which of the two cursor shapes is Insert's; default 0
    kTogDisableRestore = 30,    // disable the restore-last-session start-up: 1 yes; default 0
    kTogCacheSize = 33,         // cache size in kilobytes, 8 to 60; kept
    kTogChangeBufferSize = 34,  // change buffer size in kilobytes, 32 to 64; kept
    kTogClipboardSize = 35,     // clipboard size in kilobytes, 1 to 64; kept
    kTogFields = 36             // how many fields the line holds
};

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

// What the load did with one line: filed as a fixed key or a list line (which: the FixedKey
// or the ListKind), or dropped, and why.
enum LineFate : std::uint16_t {
    kLineFixed, kLineListed, kLineUnknown, kLineTooLong, kLineOverStorage, kLineWithoutEquals,
    kLineListFull
};
// How a line was read, beyond its text (SettingsReadLine's shape).
enum LineShape : std::uint16_t {
    kShapeLfOnly = 1,     // ended by LF alone
    kShapeNoLineEnd = 2,  // the last line, without a line end
    kShapeCutAtCr = 4,    // a CR inside the line ended its text
    kShapeCutAtNul = 8,   // a NUL byte inside the line ended its text
};
// Hears each line of a load: its number from 1, its text, its fate and its shape.
using SettingsWatch = void (*)(void* context, std::uint32_t number, const char* text,
                               LineFate fate, std::uint16_t which, std::uint16_t shape);
// Results of SettingsLoadQuiet.
enum : std::uint16_t { kLoadDone = 0, kLoadNoZ = 1, kLoadNoFile = 2, kLoadUnreadable = 3 };
// The load without the screen (no busy notice, no creation dialogue), for the command line:
// the same lines filed the same way and TOG= normalised; watch hears every line.
std::uint16_t SettingsLoadQuiet(SettingsWatch watch = nullptr, void* context = nullptr);
// The save: 0 written (SaveCount counts it), otherwise the error of the replace, Z.ENV left
// as it was. notice shows the busy notice while it writes (the full screen's save); the
// command line writes without the screen.
Result SettingsWrite(bool notice = false);

// Results of SettingsReadLine.
enum : int { kReadLine = 0, kReadEnd = -1, kReadError = -2, kReadTooLong = 1 };
// Reads one line into line (kSettingsLineBuffer bytes): the text up to its line end, CR LF or
// LF alone, or up to a CR met before it. A line of more than kSettingsLineMax characters is
// passed over whole and reported as kReadTooLong with an empty text.
// shape (when given) receives the LineShape flags of the line.
int SettingsReadLine(HFile file, char* line, std::uint16_t* shape = nullptr);
// Writes the text and CR LF; 0, or 29 when the disk took fewer bytes, or the write's error.
Result SettingsWriteLine(HFile file, const char* text);

// Builds <Z value without its trailing backslash>\Z.ENV; 1 when Z is not set (path is then
// \Z.ENV on the current drive).
std::uint16_t SettingsLocate(char* directory, std::uint16_t size);

// The TOG= fields (a TogField, or a field number). TogGetText gives the field's text; empty
// when the field is empty or the number is 36 or more.
std::string TogGetText(std::uint16_t field);
// -1 empty, 0 begins with '0', 1 anything else; 0 for a number of 36 or more.
int TogGetFlag(std::uint16_t field);
// 0 done; 1 refused: number of 36 or more, a text with a comma, or a line over 127.
std::uint16_t TogSetText(std::uint16_t field, const char* text);
std::uint16_t TogSetFlag(std::uint16_t field, std::uint16_t flag);
// Cuts the TOG= line after its 36th comma, fills missing fields, applies the load defaults.
void TogNormalise();

}  // namespace zk
