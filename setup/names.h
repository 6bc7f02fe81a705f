// The stable names of the settings, for the command line: one row per value a page can
// change, beside the page records it names. A list setting's row names the list; its entries
// are the row's name, a dot and the entry's name (tabs.C, query-path.NOTES).
#pragma once

#include <cstddef>
#include <cstdint>

#include "setup/page.h"

namespace zk {

enum SettingKind : std::uint16_t {
    kSettingChoice,           // a two-way choice page: its two labels
    kSettingBar,              // a light-bar page: the row's labels, one per option
    kSettingNumber,           // a number page
    kSettingQueryPath,        // the query path prompt
    kSettingDirectory,        // a directory page
    kSettingBackupFiles,      // the backup options, by their letters
    kSettingBackupDirectory,  // the special backup directory (option B only)
    kSettingPrinter,          // one printer option (detail: the PrinterOption)
    kSettingColour,           // one window's colour (detail: the window's index)
    kSettingStandardKeyboard, // the two uses of Ins, by the row's labels
    kSettingKeyboardMap,      // "Standard" or a map of the Z directory
    kSettingDefaultMacroSet,  // "none" or a set of the macro directory
    kSettingSkipList,         // the skip list; entries are its extensions
    kSettingTabs,             // entries: default (the TAB= line) and the extensions
    kSettingCompile,          // entries: the extensions
    kSettingQueryPaths,       // entries: the dictionary's names
    kSettingQueryPatterns,    // entries: the dictionary's names
};

constexpr std::uint16_t kMostSettingLabels = 4;

struct SettingName {
    const char* name;           // lower-case words from the page's title
    const Page* page;           // the page that edits it
    SettingKind kind;
    std::uint16_t detail = 0;   // the printer option or the window's index
    const char* labels[kMostSettingLabels] = {};  // the values of a bar or a keyboard choice
    std::uint16_t helpLine = 0;  // where the meaning starts in the page's help lines
    std::uint16_t sentence = 0;  // how many sentences before it to pass over
};

extern const SettingName kSettingNames[];
extern const std::size_t kSettingNameCount;

// Whether the kind is a list whose entries are named NAME.ENTRY.
bool SettingIsList(SettingKind kind);

}  // namespace zk
