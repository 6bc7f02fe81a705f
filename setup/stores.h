// What each page shows and how it stores a value, callable without its screen. The page runs
// these itself, and so does the command line (setup/cli.cpp): both paths read and write
// Settings by the same rules, so a change made either way gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/page.h"
#include "setup/stringlist.h"

namespace zk {

// ---- Two-way choices, light bars, numbers, the query path prompt
// The label (0 first, 1 second) a choice page starts on, and the store of a chosen label.
std::uint16_t ChoiceShown(const Page& page);
void ChoiceStore(const Page& page, std::uint16_t choice);
// The option a light-bar page starts on, and the store of an option.
std::uint16_t BarShown(const Page& page);
void BarStore(const Page& page, std::uint16_t option);
// The text a number page offers, and the store of a typed text (its leading number, kept
// in the page's range).
std::string NumberShown(const Page& page);
void NumberStore(const Page& page, const char* typed);
// The query path prompt's field: its width, what it offers, and the store of a typed text.
constexpr std::uint16_t kQueryPathWidth = 35;
std::string QueryPathShown();
void QueryPathStore(const char* typed);

// ---- Directories
// The width of a directory field.
constexpr std::uint16_t kDirectoryWidth = 40;
// The directory a directory page offers: the line's value, or its default.
std::string DirectoryShown(const Page& page);
// Stores a directory that passed the check.
void DirectoryStore(const Page& page, const char* directory);
// Whether a DirectoryCheck code is a drive that does not exist or is no disk.
bool DirectoryBadDrive(int check);
// Creates a directory that the check did not find: 0, or the file system's error with
// "Unable to create directory." in message (kDirectoryMessageSize bytes).
int DirectoryCreate(const char* path, char* message);
// The backup option: 0 same directory (no BAK= line), 1 a special directory, 2 none.
std::uint16_t BackupOptionShown();
void BackupOptionStore(std::uint16_t option);

// ---- Printer options
enum PrinterOption : std::uint16_t {
    kPrinterLeftMargin, kPrinterTopMargin, kPrinterPageSize, kPrinterFormType,
    kPrinterFormFeed, kPrinterDevice, kPrinterOptions
};
// The characters a number field holds.
constexpr std::uint16_t kPrinterNumberWidth = 2;
// The option's choices: the two labels of a choice, the names of the devices; null past
// the last one (and for the number fields).
const char* PrinterChoice(PrinterOption option, std::uint16_t index);
// What the page shows: the number's text (or "0"), or the index of the chosen label.
std::string PrinterNumberShown(PrinterOption option);
std::uint16_t PrinterChoiceShown(PrinterOption option);
// Stores a typed number text, or the index of a choice.
void PrinterNumberStore(PrinterOption option, const char* typed);
void PrinterChoiceStore(PrinterOption option, std::uint16_t index);

// ---- The keyboard
// 0: Ins toggles Insert/Typeover; 1: Ins pastes.
std::uint16_t StandardKeyboardShown();
// Stores the choice, creates the standard map for choice 1, and sets KBD= as the page does.
void StandardKeyboardStore(std::uint16_t choice);
// The maps the keyboard map page lists, by name.
std::vector<std::string> KeyboardMapNames();
// The item the page's bar starts on: "Standard" or a listed map's name.
std::string KeyboardMapShown();
// Stores "Standard" (null) or a listed map's name.
void KeyboardMapStore(const char* name);

// ---- Macro sets
// The sets the default macro set page shows, by base name (empty: the page is skipped).
std::vector<std::string> DefaultMacroSetNames();
// "none" or the base name the page starts on.
std::string DefaultMacroSetShown();
// Stores a base name of the list, or none (null).
void DefaultMacroSetStore(const char* name);

// ---- The list pages
// The skip list as the page holds it (sorted, merged), its limits, and the store of a
// working list: 1 (nothing stored) when the line would be too long.
constexpr std::int16_t kMostSkipped = 18;
constexpr std::uint16_t kExtensionWidth = 3;
void SkipListLoad(StringList& working);
// Adds a typed extension as the page does (upper-cased).
void SkipListAdd(StringList& working, const std::string& typed);
std::uint16_t SkipListStore(const StringList& working);

// The tabs-and-margins value split into the editor's stops and margin, and joined back.
constexpr std::uint16_t kTabsMarginWidth = 3;
constexpr std::uint16_t kTabsStopsWidth = 43;
constexpr std::int16_t kMostTabs = 37;
void SplitTabs(const std::string& value, std::string* stops, std::string* margin);
std::string JoinTabs(std::string stops, const std::string& margin);
// Stores the joined value for an extension, or for "*" (the TAB= line).
void TabsStore(const std::string& extension, const std::string& value);

constexpr std::int16_t kMostCompile = 38;
void CompileStore(const std::string& extension, const char* command);

// The query path dictionary: the definition editor's limits and its save of a working list
// of paths (keys IDnn=): the entry stored, or removed when no path is left.
constexpr std::int16_t kMostQueryPaths = 23;
constexpr std::uint16_t kQueryPathNameWidth = 8;
constexpr std::uint16_t kPathWidth = 64;
constexpr std::uint16_t kPathLines = 15;
constexpr std::size_t kPathsTotal = 234;
void QueryPathDefinitionSave(std::string entry, StringList& paths);

// The query pattern dictionary: the name's limits, the characters it refuses, the entry's
// text, and its store into the dictionary.
constexpr std::uint16_t kPatternNameWidth = 8;
constexpr std::uint16_t kPatternWidth = 68;
constexpr std::int16_t kMostPatterns = 201;
bool PatternNameRefused(const std::string& name);
std::string PatternRowText(std::string name, const std::string& pattern);
void QueryPatternStore(const std::string& text);

}  // namespace zk
