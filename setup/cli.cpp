// setup from a script: --list, --get, --set, --unset and --check. Every value is read through
// the page's own "shown" routine and stored through the page's own store (setup/stores.h),
// and the file is written by the same save as the full screen's, so a change made here gives
// the bytes the page gives for the same change.
#include "setup/cli.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "setup/colours.h"
#include "setup/listgrid.h"
#include "setup/lists.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "setup/stores.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

// The program's exit statuses. A --check that finds something to report also ends with
// kStatusFailed, so a script can test it.
constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

const char kProgram[] = "zk-setup";

void Complain(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str()); }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    // The sizes are compared first, so a value that is only the beginning of a label does not
    // match it.
    return a.size() == b.size() && EqualNoCase(a.c_str(), b.c_str(), a.size());
}

// The line editor drops trailing blanks; so does the command line.
std::string TrimTrailing(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A whole decimal number, an optional sign first; false for anything else.
bool WholeNumber(const std::string& text, long* value) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // At most six digits after the sign, which keeps the value well inside a long. "-12" passes;
    // "", "+" and "1234567" are refused, and *value is then left as it was.
    if (i == text.size() || text.size() - i > 6) return false;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
    }
    *value = ParseLeadingNumber(text.c_str());
    return true;
}

std::string JoinLabels(const char* const* labels, std::size_t count) {
    std::string joined;
    // Ends at count or at the first null label, whichever comes first.
    for (std::size_t i = 0; i < count && labels[i]; ++i) {
        if (!joined.empty()) joined += ", ";
        joined += labels[i];
    }
    return joined;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined.empty() ? std::string("(none)") : joined;
}

// ---- The meaning of a setting: one sentence of its page's help text --------------------------

std::string Meaning(const SettingName& row) {
    // Puts the help lines from row.helpLine on together as running text and returns the sentence
    // after the first row.sentence ones. It ends at a null or an empty line, and gives what it has
    // gathered when no sentence end is found.
    LineList help = row.page->help;
    if (!help) return {};
    std::string text;
    std::uint16_t skipped = 0;
    bool started = false;
    for (std::uint16_t line = row.helpLine; help[line] && help[line][0]; ++line) {
        std::string piece = help[line];
        if (Blank(piece)) {
            // Blank lines before the text are passed over; the first one after it closes the
            // paragraph.
            if (started) break;
            continue;
        }
        if (!text.empty()) {
            // A hyphen at the end of a line is taken as a divided word: "direc-" and "tory" give
            // "directory". Other lines are joined with a blank.
            if (text.back() == '-') text.pop_back();
            else text += ' ';
        }
        started = true;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            char c = piece[i];
            // Runs of blanks, such as the indentation of the next line, shrink to one.
            if (c == ' ' && !text.empty() && text.back() == ' ') continue;
            // Bytes outside printable ASCII, such as frame characters or control codes, are left
            // out, which keeps the meaning plain in a script's output.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) continue;
            text += c;
            bool atEnd = i + 1 == piece.size();
            // A full stop ends a sentence only before a blank or at the line's end, so the one
            // inside "Z.ENV" does not. A colon or an equals sign counts only as the last character
            // of a line.
            bool ends = ((c == '.' || c == '?') && (atEnd || piece[i + 1] == ' ')) ||
                        ((c == ':' || c == '=') && atEnd);
            if (!ends) continue;
            if (skipped < row.sentence) {
                ++skipped;
                // This sentence comes before the wanted one. The text is emptied so that the next
                // one is gathered from nothing, and the blanks after the stop are skipped so that
                // it does not begin with one.
                text.clear();
                while (i + 1 < piece.size() && piece[i + 1] == ' ') ++i;
                continue;
            }
            while (!text.empty() && (text.back() == '=' || text.back() == ' ')) text.pop_back();
            return text;
        }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string ColourWindowName(std::uint16_t window) {
    return window == 0 ? std::string("function windows") : "window number " + std::to_string(window);
}

// ---- Names ---------------------------------------------------------------------------------------

ListKind ListOf(SettingKind kind) {
    switch (kind) {
    case kSettingTabs: return kListTabs;
    case kSettingCompile: return kListCompile;
    case kSettingQueryPaths: return kListPaths;
    // Every other kind falls to the patterns, also one that is no list, so callers need to have
    // settled that the kind is a list before they use the result.
    default: return kListPatterns;
    }
}

// The name of a list text's entry: what follows the prefix's dot, up to the '='.
std::string EntryOf(const char* text) { return GridNameOf(text, '.', '\0', kSettingsLineMax); }

// The stored text of a list's entry named as given, or null.
const char* StoredEntry(SettingKind kind, const std::string& entry) {
    // An exact match is looked for first. The result points into the list's own entry, so it must
    // not be used after that entry is removed.
    const StringList& list = SettingsList(ListOf(kind));
    for (const StringListEntry* e = list.first; e; e = e->next) {
        if (EntryOf(e->text) == entry) return e->text;
    }
    // The dictionaries' names are upper-cased when stored.
    if (kind == kSettingQueryPaths || kind == kSettingQueryPatterns) {
        // Second try for the two dictionaries, so that a name typed in lower case finds its stored
        // form; file-type tables get no such try.
        for (const StringListEntry* e = list.first; e; e = e->next) {
            if (EntryOf(e->text) == Upper(entry)) return e->text;
        }
    }
    return nullptr;
}

const char* ValueOf(const char* text) {
    const char* equals = std::strchr(text, '=');
    // Points into text itself, after the first '=', so it lives only as long as text does; without
    // an '=' the value is empty.
    return equals ? equals + 1 : "";
}

// ---- Values as the pages show them -------------------------------------------------------------

std::string ColourText(std::uint8_t attribute) {
    char text[4];
    // Two digits with a leading zero, the form SetValue asks for: attribute 7 gives "07".
    std::snprintf(text, sizeof text, "%02X", attribute);
    return text;
}

// The array inside the settings, not a copy: what is read or written through this pointer is the
// program's own set of colours.
std::uint8_t* Colours() { return Setup().windowColours.data(); }

std::string SkipListText() {
    WorkingList skipped;
    SkipListLoad(skipped.list);
    std::string text;
    for (const StringListEntry* e = skipped.list.first; e; e = e->next) {
        // Joined by a comma without a blank, which is the form that setting skip-list splits
        // again, so a printed value can be given back as it is.
        text += (text.empty() ? "" : ",") + GridNameOf(e->text, 0, '\0', kSettingsLineMax);
    }
    return text;
}

// The value of a setting (a list's entry when ref.entry is given); false when the entry does
// not exist.
bool Shown(const SettingRef& ref, std::string* value) {
    const SettingName& row = *ref.row;
    const Page& page = *row.page;
    switch (row.kind) {
    case kSettingChoice:
        *value = ChoiceShown(page) == 0 ? page.first : page.second;
        return true;
    case kSettingBar:
        *value = row.labels[BarShown(page)];
        return true;
    case kSettingNumber: *value = NumberShown(page); return true;
    case kSettingQueryPath: *value = QueryPathShown(); return true;
    case kSettingDirectory: *value = DirectoryShown(page); return true;
    case kSettingBackupFiles: *value = row.labels[BackupOptionShown()]; return true;
    // The directory only counts under option B, whose index is 1; under the others the value is
    // shown as empty.
    case kSettingBackupDirectory:
        *value = BackupOptionShown() == 1 ? DirectoryShown(page) : std::string();
        return true;
    case kSettingPrinter: {
        // An option with a first choice is picked from a list by name; one without any holds a
        // number. SetValue tells the two apart by the same test.
        auto option = static_cast<PrinterOption>(row.detail);
        *value = PrinterChoice(option, 0) ? PrinterChoice(option, PrinterChoiceShown(option))
                                          : PrinterNumberShown(option);
        return true;
    }
    case kSettingColour:
        // The array is filled from the settings line first, so the value comes from the file as
        // loaded and not from what the array held before.
        ColoursFromLine(Colours());
        *value = ColourText(Colours()[row.detail]);
        return true;
    case kSettingStandardKeyboard: *value = row.labels[StandardKeyboardShown()]; return true;
    case kSettingKeyboardMap: *value = KeyboardMapShown(); return true;
    case kSettingDefaultMacroSet: *value = DefaultMacroSetShown(); return true;
    case kSettingSkipList: {
        // Without an entry the value is the whole list; with one, only that extension is looked
        // up, and the answer is false when it is not there.
        if (ref.entry.empty()) {
            *value = SkipListText();
            return true;
        }
        WorkingList skipped;
        SkipListLoad(skipped.list);
        const char* found = ListFind(skipped.list, ref.entry.c_str());
        if (found) *value = GridNameOf(found, 0, '\0', kSettingsLineMax);
        return found != nullptr;
    }
    default: break;
    }
    if (row.kind == kSettingTabs && ref.entry == "default") {
        // The entry "default" is not in the tab table: it is the fixed TAB= line, and an absent or
        // empty line shows as the built-in stops.
        const char* tab = SettingsValue(kFixedTab);
        *value = tab && *tab ? tab : "9,17";
        return true;
    }
    // Only the list kinds are meant to come this far; their entries are looked up by name in the
    // stored list.
    const char* stored = StoredEntry(row.kind, ref.entry);
    if (stored) *value = ValueOf(stored);
    return stored != nullptr;
}

// ---- One change: checked, then stored ------------------------------------------------------

struct Change {
    // One argument of --set or --unset: ref tells which row and entry it means, name is kept as
    // typed for the complaints, and value stays empty for --unset.
    bool unset = false;
    SettingRef ref;
    std::string name;
    std::string value;
};

// The run's state across its changes: whether a question is answered, and what an earlier
// change of the same call decided.
struct Run {
    bool create = false;   // --create answers "Create?" with Yes
    bool store = false;    // false while the changes are only checked
    bool special = false;  // the backup option is B (a special directory)
};

// Checks a typed directory as the page does; with run.store, creates it when asked to.
bool CheckDirectory(const std::string& typed, const Run& run, std::string* why) {
    if (typed.empty()) {
        *why = "a directory is needed";
        return false;
    }
    if (typed.size() > kDirectoryWidth) {
        *why = "longer than the " + std::to_string(kDirectoryWidth) + " characters of the field";
        return false;
    }
    // 0 means that the directory is there. Any other answer is either a bad drive, which nothing
    // can mend, or a directory not found, which --create may make.
    int check = DirectoryCheck(typed.c_str());
    if (check == 0) return true;
    if (DirectoryBadDrive(check)) {
        *why = "Invalid Drive.";
        return false;
    }
    if (!run.create) {
        *why = "the directory " + typed + " was not found; the page asks \"Create?\" "
               "(--create answers Yes)";
        return false;
    }
    // During the checking pass a directory that --create would make counts as good, but it is not
    // made yet: a later change may still be refused, and then nothing must have been left on disk.
    if (!run.store) return true;
    char message[kDirectoryMessageSize];
    // Creating can still fail after the check passed; the message filled in by the call becomes
    // the reason.
    if (DirectoryCreate(typed.c_str(), message) != 0) {
        *why = message;
        return false;
    }
    return true;
}

// A new entry's name as the name dialog takes it: not empty, not blanks only, no '=', at
// most width characters.
bool CheckNewName(const std::string& name, std::uint16_t width, std::string* why) {
    if (name.empty() || Blank(name)) {
        *why = "the entry needs a name";
        return false;
    }
    if (name.size() > width) {
        *why = "the name " + name + " is longer than " + std::to_string(width) + " characters";
        return false;
    }
    // The stored line is NAME=VALUE and is cut at its first '=', so one inside the name would move
    // its tail into the value.
    if (name.find('=') != std::string::npos) {
        *why = "'=' is an illegal character.";
        return false;
    }
    return true;
}

// The extension a file-type table names: an existing entry by its name as stored, a new one
// upper-cased. False when a new one cannot be added.
bool TableExtension(SettingKind kind, const std::string& entry, std::string* extension,
                    std::string* why) {
    // An entry already there is changed in place of being added, so neither the name check nor the
    // limit on the number of rows applies to it.
    if (StoredEntry(kind, entry)) {
        *extension = entry;
        return true;
    }
    if (!CheckNewName(entry, kExtensionWidth, why)) return false;
    const std::int16_t most = kind == kSettingTabs ? kMostTabs : kMostCompile;
    // Tested with >= because the new entry would be one more than the rows counted.
    if (ListCount(SettingsList(ListOf(kind))) >= most) {
        *why = "the table holds " + std::to_string(most) + " extensions already";
        return false;
    }
    *extension = Upper(entry);
    return true;
}

// Refuses a line that its table would cut.
bool FitsTable(ListKind kind, const std::string& text, std::string* why) {
    // The text is the full line with its prefix, so the prefix and the name take their share of
    // the limit.
    if (text.size() <= kListKinds[kind].limit) return true;
    *why = "the line would be cut to " + std::to_string(kListKinds[kind].limit) + " characters";
    return false;
}

// Checks one value and stores it. Most kinds store into the loaded settings in both passes, so
// that later changes are checked against them; RunChanges reloads between the passes and so drops
// the first pass's stores. Where a store could reach the disk it waits for run.store. On false,
// *why holds the reason.
bool SetValue(const Change& change, Run& run, std::string* why) {
    const SettingName& row = *change.ref.row;
    const Page& page = *row.page;
    const std::string& value = change.value;
    switch (row.kind) {
    case kSettingChoice: {
        const char* labels[] = {page.first, page.second};
        for (std::uint16_t i = 0; i < 2; ++i) {
            if (!SameNoCase(value, labels[i])) continue;
            ChoiceStore(page, i);
            return true;
        }
        *why = "'" + value + "' is none of: " + JoinLabels(labels, 2);
        return false;
    }
    case kSettingBar:
        for (std::uint16_t i = 0; i < page.options; ++i) {
            // Either the label in any case or the value exactly as the file stores it is accepted.
            if (!SameNoCase(value, row.labels[i]) && value != page.optionValues[i]) continue;
            BarStore(page, i);
            return true;
        }
        *why = "'" + value + "' is none of: " + JoinLabels(row.labels, page.options);
        return false;
    case kSettingNumber: {
        long number = 0;
        const std::string range = std::to_string(page.low) + " to " + std::to_string(page.high);
        if (!WholeNumber(value, &number)) {
            *why = "'" + value + "' is not a number from " + range;
            return false;
        }
        // Out of range is refused, not clamped. With a range of 1 to 99, 120 fails and the message
        // names 99 as the number that the page would store.
        if (number < page.low || number > page.high) {
            *why = value + " is outside " + range + " (the page would store " +
                   std::to_string(number < page.low ? page.low : page.high) + ")";
            return false;
        }
        // The text is handed over, not the parsed number, which served only for the checks.
        NumberStore(page, value.c_str());
        return true;
    }
    case kSettingQueryPath: {
        const std::string typed = TrimTrailing(value);
        if (typed.size() > kQueryPathWidth) {
            *why = "longer than the " + std::to_string(kQueryPathWidth) + " characters of the field";
            return false;
        }
        QueryPathStore(typed.c_str());
        return true;
    }
    case kSettingBackupDirectory:
        // Tests the option as the changes so far leave it: backup-files=B given earlier in the
        // same call makes this setting usable, while given after it the change is still refused.
        if (!run.special) {
            *why = "only used when backup-files is B (a special backup directory)";
            return false;
        }
        [[fallthrough]];
    case kSettingDirectory: {
        const std::string typed = TrimTrailing(value);
        if (!CheckDirectory(typed, run, why)) return false;
        // Held back until the second pass. The other checks do not depend on it, as run.special
        // already carries the choice of option.
        if (run.store) DirectoryStore(page, typed.c_str());
        return true;
    }
    case kSettingBackupFiles:
        for (std::uint16_t i = 0; i < 3; ++i) {
            if (!SameNoCase(value, row.labels[i])) continue;
            // Set in both passes, unlike the store below, so that a backup-directory after it in
            // the same call is already accepted while the changes are only checked.
            run.special = i == 1;
            if (run.store) BackupOptionStore(i);  // option B makes its directory
            return true;
        }
        *why = "'" + value + "' is none of: A, B, C";
        return false;
    case kSettingPrinter: {
        auto option = static_cast<PrinterOption>(row.detail);
        if (PrinterChoice(option, 0)) {
            // The choices end at the first null, so their number need not be known here.
            for (std::uint16_t i = 0; PrinterChoice(option, i); ++i) {
                if (!SameNoCase(value, PrinterChoice(option, i))) continue;
                PrinterChoiceStore(option, i);
                return true;
            }
            std::vector<std::string> names;
            for (std::uint16_t i = 0; PrinterChoice(option, i); ++i) names.push_back(PrinterChoice(option, i));
            *why = "'" + value + "' is none of: " + JoinNames(names);
            return false;
        }
        // The field holds two characters; the left margin keeps no negative number.
        const long low = option == kPrinterLeftMargin ? 0 : -9;
        long number = 0;
        const std::string range = std::to_string(low) + " to 99";
        // The tests run from left to right: number is compared only after WholeNumber has filled
        // it.
        if (!WholeNumber(value, &number) || number < low || number > 99) {
            *why = "'" + value + "' is not a number from " + range;
            return false;
        }
        PrinterNumberStore(option, value.c_str());
        return true;
    }
    case kSettingColour: {
        // With exactly two hexadecimal digits the conversion below cannot throw or overflow a
        // byte; "0x" fails too, as x is no digit.
        if (value.size() != 2 || !std::isxdigit(static_cast<unsigned char>(value[0])) ||
            !std::isxdigit(static_cast<unsigned char>(value[1]))) {
            *why = "'" + value + "' is not two hexadecimal digits";
            return false;
        }
        auto attribute = static_cast<std::uint8_t>(std::stoul(value, nullptr, 16));
        // The high four bits are the background: "8F" gives 8 and is refused, "7F" gives 7 and
        // passes.
        if (attribute >> 4 > 7) {
            *why = value + ": the page offers backgrounds 0 to 7 only";
            return false;
        }
        // The same colour in both halves, such as "11", would make the text invisible.
        if ((attribute >> 4) == (attribute & 0x0F)) {
            *why = value + ": the foreground equals the background (the page skips it)";
            return false;
        }
        // The line holds the colours of all windows, so the whole set is read from it, one byte is
        // changed, and the set is written back. Without the read, the other windows would get
        // whatever the array last held.
        ColoursFromLine(Colours());
        Colours()[row.detail] = attribute;
        ColoursToLine(Colours());
        return true;
    }
    case kSettingStandardKeyboard:
        for (std::uint16_t i = 0; i < 2; ++i) {
            if (!SameNoCase(value, row.labels[i])) continue;
            if (run.store) StandardKeyboardStore(i);  // choice 1 makes the map ZK2
            return true;
        }
        *why = "'" + value + "' is none of: " + JoinLabels(row.labels, 2);
        return false;
    case kSettingKeyboardMap: {
        // The standard layout has no map name of its own; null stands for it.
        if (SameNoCase(value, "Standard")) {
            KeyboardMapStore(nullptr);
            return true;
        }
        const std::vector<std::string> names = KeyboardMapNames();
        for (const std::string& name : names) {
            if (!SameNoCase(value, name)) continue;
            // The name is stored as the directory listing gives it, not in the case that was
            // typed.
            KeyboardMapStore(name.c_str());
            return true;
        }
        *why = "no keyboard map " + value + " in the Z directory (Standard or: " +
               JoinNames(names) + ")";
        return false;
    }
    case kSettingDefaultMacroSet: {
        const std::vector<std::string> names = DefaultMacroSetNames();
        // Tested before "none", so without any macro set that value is refused too.
        if (names.empty()) {
            *why = "the macro directory holds no macro set";
            return false;
        }
        if (SameNoCase(value, "none")) {
            DefaultMacroSetStore(nullptr);
            return true;
        }
        for (const std::string& name : names) {
            if (!SameNoCase(value, name)) continue;
            DefaultMacroSetStore(name.c_str());
            return true;
        }
        *why = "no macro set " + value + " (none or: " + JoinNames(names) + ")";
        return false;
    }
    case kSettingSkipList: {
        if (!change.ref.entry.empty()) {
            *why = "set the whole list: skip-list=EXT,EXT,...";
            return false;
        }
        WorkingList skipped;
        // An empty value runs no round and stores an empty list. Otherwise the test with <= lets
        // an empty last piece be seen: "BAK," has size 4, the second round starts at 4, finds
        // nothing there, and the value is refused, as is "A,,B".
        for (std::size_t start = 0; !value.empty() && start <= value.size();) {
            std::size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            const std::string piece = value.substr(start, comma - start);
            if (!CheckNewName(piece, kExtensionWidth, why)) return false;
            if (!SkipExtensionAllowed(piece)) {
                *why = "the extension '" + piece + "' would read back as two";
                return false;
            }
            SkipListAdd(skipped.list, piece);
            start = comma + 1;
        }
        // Counted on the finished working list, before anything of it reaches the settings.
        if (ListCount(skipped.list) > kMostSkipped) {
            *why = "the skip list holds at most " + std::to_string(kMostSkipped) + " extensions";
            return false;
        }
        // A result other than 0 means that the joined list does not fit its line; the limit named
        // comes from the table of fixed keys.
        if (SkipListStore(skipped.list) != 0) {
            *why = "the SKIP= line would be longer than " +
                   std::to_string(kFixedKeys[kFixedSkip].limit) + " characters";
            return false;
        }
        return true;
    }
    default: break;
    }

    // What is left are the list kinds, whose values belong to one named entry each: first the tab
    // and compile tables, then the query paths, and the patterns last.
    const std::string& entry = change.ref.entry;
    if (entry.empty()) {
        *why = "name an entry: " + change.name + ".NAME";
        return false;
    }
    if (row.kind == kSettingTabs || row.kind == kSettingCompile) {
        // "*" stands for the default tab stops, which are a fixed line and no table row; that is
        // why TableExtension with its name and room checks is passed by for them.
        std::string extension = "*";
        if (!(row.kind == kSettingTabs && entry == "default") &&
            !TableExtension(row.kind, entry, &extension, why)) {
            return false;
        }
        if (row.kind == kSettingCompile) {
            const std::string command = TrimTrailing(value);
            // The room for the command depends on the extension, so the extension has to be
            // settled first.
            const std::uint16_t width = CompileCommandWidth(extension);
            if (command.size() > width) {
                *why = "longer than the " + std::to_string(width) + " characters of the field";
                return false;
            }
            CompileStore(extension, command.c_str());
            return true;
        }
        std::string stops, margin;
        SplitTabs(value, &stops, &margin);
        stops = TrimTrailing(stops);
        if (stops.size() > kTabsStopsWidth) {
            *why = "the tab stops are longer than the " + std::to_string(kTabsStopsWidth) +
                   " characters of the field";
            return false;
        }
        long number = 0;
        // The length is tested first, then the form: a margin without digits fails in WholeNumber,
        // and a signed one like "-5" parses but is refused for being negative.
        if (margin.size() > kTabsMarginWidth || !WholeNumber(margin, &number) || number < 0) {
            *why = "the right margin R" + margin + " is not a number of at most " +
                   std::to_string(kTabsMarginWidth) + " digits";
            return false;
        }
        const std::string joined = JoinTabs(stops, margin);
        // A row of the table is measured with its "TAB.EXT=" in front, since the limit is for the
        // whole line.
        if (extension != "*" && !FitsTable(kListTabs, "TAB." + extension + "=" + joined, why)) {
            return false;
        }
        // The 4 is the length of "TAB=", which counts towards the fixed line's limit.
        if (extension == "*" && joined.size() + 4 > kFixedKeys[kFixedTab].limit) {
            *why = "the TAB= line would be too long";
            return false;
        }
        TabsStore(extension, joined);
        return true;
    }
    if (row.kind == kSettingQueryPaths) {
        const char* stored = StoredEntry(row.kind, entry);
        if (!stored) {
            // Only a new name is checked and needs room in the dictionary; an existing one keeps
            // its row.
            if (!CheckNewName(entry, kQueryPathNameWidth, why)) return false;
            if (ListCount(SettingsList(kListPaths)) >= kMostQueryPaths) {
                *why = "the dictionary holds " + std::to_string(kMostQueryPaths) + " entries already";
                return false;
            }
        }
        // An existing entry keeps its stored spelling up to and including the '=', so
        // "PATH.SRC=C:\X" gives "PATH.SRC="; a new one is upper-cased. The subtraction needs an
        // '=' in the stored line, and lines without one are dropped when the file is loaded.
        const std::string text = stored ? std::string(stored, static_cast<std::size_t>(
                                                                  std::strchr(stored, '=') - stored + 1))
                                        : Upper("PATH." + entry + "=");
        // The definition editor's own split; every path must fit its line.
        std::size_t total = 0, paths = 0;
        // Empty pieces between semicolons are passed over, and each path counts one character more
        // for its semicolon. "C:\A;;D:\BC" has paths of 4 and 5 characters, so total is 5 + 6 = 11
        // and paths is 2.
        for (std::size_t start = 0; start < value.size();) {
            std::size_t semicolon = value.find(';', start);
            if (semicolon == std::string::npos) semicolon = value.size();
            const std::size_t length = semicolon - start;
            if (length > kPathWidth) {
                *why = "a path is longer than the " + std::to_string(kPathWidth) + " characters of a line";
                return false;
            }
            if (length > 0) {
                total += length + 1;
                ++paths;
            }
            start = semicolon + 1;
        }
        if (paths > kPathLines) {
            *why = "the definition holds at most " + std::to_string(kPathLines) + " paths";
            return false;
        }
        if (total > kPathsTotal) {
            *why = "too many characters, exceeds the maximum query path size";
            return false;
        }
        WorkingList working;
        // The list is split from the complete line, name included, and is saved together with that
        // same line, so both have to be built from one text.
        SplitToList(working.list, (text + value).c_str(), ';', kPathWidth, 70);
        QueryPathDefinitionSave(text + value, working.list);
        return true;
    }
    // The query pattern dictionary.
    const char* stored = StoredEntry(row.kind, entry);
    // Checked for a stored entry as well, unlike the query paths above.
    if (!CheckNewName(entry, kPatternNameWidth, why)) return false;
    if (PatternNameRefused(entry)) {
        *why = "The characters '=|&' and 0x0F may not be used in a name.";
        return false;
    }
    if (value.empty() || value.size() > kPatternWidth) {
        *why = "a pattern holds 1 to " + std::to_string(kPatternWidth) + " characters";
        return false;
    }
    // Replacing an entry does not raise the number of rows, so a full dictionary still lets its
    // entries be changed.
    if (!stored && ListCount(SettingsList(kListPatterns)) >= kMostPatterns) {
        *why = "the dictionary holds " + std::to_string(kMostPatterns) + " entries already";
        return false;
    }
    const std::string text = PatternRowText(entry, value);
    // A stored entry holds no more than the text it was made with: a longer text replacing
    // it in place would be cut, so the new text takes a new entry.
    if (stored) ListRemove(SettingsList(kListPatterns), stored);
    // Reached after all checks, so the old entry is removed only when the new text is sure to be
    // handed to the store.
    QueryPatternStore(text);
    return true;
}

// Takes one setting back to its empty or first state. It does not look at run.store: the stores of
// the checking pass are dropped by the reload in RunChanges, and those of the second pass are what
// is written.
bool UnsetValue(const Change& change, Run& run, std::string* why) {
    const SettingName& row = *change.ref.row;
    const std::string& entry = change.ref.entry;
    switch (row.kind) {
    case kSettingQueryPath: SettingsSetLine(kFixedQpath, ""); return true;
    // The page itself tells which fixed line holds its directory, so one case serves all directory
    // settings.
    case kSettingDirectory: SettingsSetLine(row.page->line, ""); return true;
    case kSettingBackupFiles:
        // Kept in step with the option stored below: a backup-directory set later in the same call
        // is then refused.
        run.special = false;
        BackupOptionStore(0);
        return true;
    case kSettingKeyboardMap: SettingsSetLine(kFixedKbd, ""); return true;
    case kSettingDefaultMacroSet: DefaultMacroSetStore(nullptr); return true;
    case kSettingSkipList: {
        WorkingList skipped;
        // Without an entry the working list stays empty, and storing it clears the skip list; with
        // one, the stored list is loaded and loses that extension.
        if (!entry.empty()) {
            SkipListLoad(skipped.list);
            // A result other than 0 means that the extension was not there. The upper-cased form
            // is tried only when the name as typed is not found, and the change fails only when
            // both are missing.
            if (ListRemove(skipped.list, entry.c_str()) != 0 &&
                ListRemove(skipped.list, Upper(entry).c_str()) != 0) {
                *why = "the skip list has no extension " + entry;
                return false;
            }
        }
        SkipListStore(skipped.list);
        return true;
    }
    default: break;
    }
    if (!SettingIsList(row.kind)) {
        *why = "cannot be unset; set a value instead";
        return false;
    }
    if (entry.empty()) {
        *why = "name an entry: " + change.name + ".NAME";
        return false;
    }
    if (row.kind == kSettingTabs && entry == "default") {
        // The line is emptied; Shown then gives the built-in stops for this entry.
        SettingsSetLine(kFixedTab, "");
        return true;
    }
    const char* stored = StoredEntry(row.kind, entry);
    if (!stored) {
        *why = "no such entry";
        return false;
    }
    // The name is passed as a copy, because stored points into the very entry that is being
    // removed.
    ListRemove(SettingsList(ListOf(row.kind)), std::string(stored).c_str());
    return true;
}

// ---- The runs ---------------------------------------------------------------------------------

bool Load() {
    // The colour page starts from the built-in colours when it opens for the first time.
    Setup().windowColours = kBuiltInWindowColours;
    // Every outcome other than kLoadDone has its complaint made here, so callers only return the
    // failed status.
    switch (SettingsLoadQuiet()) {
    case kLoadDone: return true;
    case kLoadNoZ: Complain("the environment variable Z is not set"); break;
    case kLoadNoFile:
        Complain(std::string("there is no Z.ENV in ") + Setup().zDirectory +
                 " (run zk-setup without options to create one)");
        break;
    default: Complain(std::string("cannot read ") + Setup().zDirectory + "\\Z.ENV"); break;
    }
    return false;
}

// One line of --list: the setting's name, its value, its meaning.
struct Listed {
    std::string name, value, meaning;
};

std::vector<Listed> ListAll() {
    std::vector<Listed> listed;
    for (std::size_t i = 0; i < kSettingNameCount; ++i) {
        const SettingName& row = kSettingNames[i];
        std::string meaning = Meaning(row);
        if (row.kind == kSettingColour) meaning += " (" + ColourWindowName(row.detail) + ")";
        SettingRef ref{&row, {}};
        if (!SettingIsList(row.kind)) {
            std::string value;
            // The result is not tested: it can only be false when an entry is looked up, and none
            // is given here.
            Shown(ref, &value);
            listed.push_back({row.name, value, meaning});
            continue;
        }
        // The default stops are not in the table, so they are listed first, under the name that
        // --set and --unset take for them.
        if (row.kind == kSettingTabs) {
            ref.entry = "default";
            std::string value;
            Shown(ref, &value);
            listed.push_back({std::string(row.name) + ".default", value, meaning});
        }
        const StringList& list = SettingsList(ListOf(row.kind));
        for (const StringListEntry* e = list.first; e; e = e->next) {
            // All entries of a list share the meaning of their row.
            listed.push_back({std::string(row.name) + "." + EntryOf(e->text), ValueOf(e->text), meaning});
        }
    }
    return listed;
}

void PutJsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c >= 0x80) {
            const Utf8Char& utf8 = Cp437Utf8(c);
            out.append(utf8.bytes, utf8.length);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    std::fputs(out.c_str(), stdout);
}

int RunList(bool json) {
    if (!Load()) return kStatusFailed;
    const std::vector<Listed> listed = ListAll();
    if (!json) {
        for (const Listed& item : listed) {
            // Name and value in the form --set takes, then a tab and the meaning as a remark. The
            // bytes go out as stored; only the JSON form converts them.
            std::printf("%s=%s\t# %s\n", item.name.c_str(), item.value.c_str(), item.meaning.c_str());
        }
        return kStatusDone;
    }
    std::fputs("[\n", stdout);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        std::fputs("  {\"name\": ", stdout);
        PutJsonText(listed[i].name);
        std::fputs(", \"value\": ", stdout);
        PutJsonText(listed[i].value);
        std::fputs(", \"meaning\": ", stdout);
        PutJsonText(listed[i].meaning);
        // JSON allows no comma after the last element, so only the items before it get one.
        std::fputs(i + 1 < listed.size() ? "},\n" : "}\n", stdout);
    }
    std::fputs("]\n", stdout);
    return kStatusDone;
}

int RunGet(const std::string& name) {
    SettingRef ref;
    // The name is resolved before the file is read, so an unknown one fails without touching the
    // settings. The status is that of a failure, while --set treats an unknown name as wrong
    // usage.
    if (!FindSetting(name, &ref)) {
        Complain("no setting named " + name);
        return kStatusFailed;
    }
    if (!Load()) return kStatusFailed;
    if (SettingIsList(ref.row->kind) && ref.entry.empty()) {
        // The list itself: its entries, one NAME=VALUE a line.
        const StringList& list = SettingsList(ListOf(ref.row->kind));
        if (ref.row->kind == kSettingTabs) {
            std::string value;
            // Printed apart, as the default stops are a fixed line and the loop below walks only
            // the table.
            Shown({ref.row, "default"}, &value);
            std::printf("default=%s\n", value.c_str());
        }
        for (const StringListEntry* e = list.first; e; e = e->next) {
            std::printf("%s=%s\n", EntryOf(e->text).c_str(), ValueOf(e->text));
        }
        return kStatusDone;
    }
    std::string value;
    // The setting's name was good, so this is a list or skip-list entry that does not exist.
    if (!Shown(ref, &value)) {
        Complain("no setting named " + name);
        return kStatusFailed;
    }
    std::printf("%s\n", value.c_str());
    return kStatusDone;
}

// Applies every change in order; false (with the complaint made) at the first refused one.
bool ApplyAll(const std::vector<Change>& changes, Run& run) {
    // Read anew from the loaded settings at the start of each pass, so that the second pass does
    // not begin with what the first one decided.
    run.special = BackupOptionShown() == 1;
    for (const Change& change : changes) {
        std::string why;
        // The order matters: each change sees what those before it stored, such as a backup option
        // or a table that has become full.
        bool done = change.unset ? UnsetValue(change, run, &why) : SetValue(change, run, &why);
        if (!done) {
            Complain(change.name + ": " + why);
            return false;
        }
    }
    return true;
}

int RunChanges(const std::vector<Change>& changes, bool create) {
    if (!Load()) return kStatusFailed;
    Run run;
    run.create = create;
    // First every change is checked against the file as the changes before it leave it, with
    // nothing made on disk; then the file is read again and the changes are stored and
    // written once.
    if (!ApplyAll(changes, run)) return kStatusFailed;
    // Reading again throws away what the checking pass stored in memory; without it the second
    // pass would work on settings already changed, and table counts and entries would differ.
    if (!Load()) return kStatusFailed;
    run.store = true;
    // This pass can still fail, for example when a directory cannot be created. The return comes
    // before the write, so Z.ENV keeps its old content.
    if (!ApplyAll(changes, run)) return kStatusFailed;
    // Any result other than 0 is an error number and leads into the branch.
    if (Result r = SettingsWrite()) {
        Complain(std::string("cannot write ") + Setup().zDirectory + "\\Z.ENV (error " +
                 std::to_string(r) + "); it is as it was");
        return kStatusFailed;
    }
    return kStatusDone;
}

// ---- --check: every line the load drops, cuts or normalises ----------------------------------

struct CheckReport {
    // Pairs of a line number and its text; number 0 marks a note on the file as a whole, which is
    // printed without a number.
    std::vector<std::pair<std::uint32_t, std::string>> notes;
    // The last line seen for each fixed key, 0 while there was none.
    std::uint32_t fixedLine[kFixedCount] = {};
    // For each list, the keys met so far with the line that gave them last.
    std::vector<std::pair<std::string, std::uint32_t>> listLines[kListCount];
    // The TOG= line as it stood in the file, kept for CheckTog to compare with what the load made
    // of it.
    std::string tog;
    std::uint32_t togLine = 0;

    void Note(std::uint32_t number, const std::string& text) { notes.emplace_back(number, text); }
};

std::string KeyOfLine(const char* text) {
    const char* equals = std::strchr(text, '=');
    // Keeps everything before the '=', prefix included; a line without one is its own key.
    return equals ? std::string(text, static_cast<std::size_t>(equals - text)) : std::string(text);
}

void Watch(void* context, std::uint32_t number, const char* text, LineFate fate,
           std::uint16_t which, std::uint16_t shape) {
    auto& report = *static_cast<CheckReport*>(context);
    // The shape of a line that is dropped anyway does not matter.
    if (fate != kLineFixed && fate != kLineListed) shape = 0;
    // The shape is a set of bits, so one line can bring several notes besides the one for its
    // fate.
    if (shape & kShapeLfOnly) report.Note(number, "normalised: ended by LF alone; a save ends it with CR LF");
    if (shape & kShapeNoLineEnd) report.Note(number, "normalised: no line end; a save ends it with CR LF");
    if (shape & kShapeCutAtCr) report.Note(number, "cut: a CR inside the line ends its text");
    if (shape & kShapeCutAtNul) report.Note(number, "cut: a NUL byte inside the line ends its text");
    switch (fate) {
    case kLineFixed:
        if (std::uint32_t earlier = report.fixedLine[which]) {
            report.Note(earlier, std::string("dropped: ") + kFixedKeys[which].key +
                                     " is given again on line " + std::to_string(number));
        }
        report.fixedLine[which] = number;
        if (which == kFixedTog) {
            report.tog = text;
            report.togLine = number;
        }
        break;
    case kLineListed: {
        const std::string key = KeyOfLine(text);
        // The same rule for list lines, by key within the one list. A repeated key only has its
        // line number moved on, so it returns before the append below.
        for (auto& seen : report.listLines[which]) {
            if (seen.first != key) continue;
            report.Note(seen.second, "dropped: " + key + " is given again on line " + std::to_string(number));
            seen.second = number;
            return;
        }
        report.listLines[which].emplace_back(key, number);
        break;
    }
    case kLineUnknown:
        report.Note(number, *text ? "dropped: unknown key" : "dropped: empty line");
        break;
    case kLineTooLong:
        report.Note(number, "dropped: longer than " + std::to_string(kSettingsLineMax) + " characters");
        break;
    case kLineOverStorage: {
        // A list line never starts with the fixed key of the same number.
        const bool fixed = StartsWithNoCase(text, kFixedKeys[which].key);
        // The same number indexes two different tables, so whether the line is a fixed or a list
        // one must be settled before the limit and the key are looked up.
        const std::uint16_t limit = fixed ? kFixedKeys[which].limit : kListKinds[which].limit;
        const char* key = fixed ? kFixedKeys[which].key : kListKinds[which].prefix;
        report.Note(number, std::string("dropped: a ") + key + " line holds at most " +
                                std::to_string(limit) + " characters");
        break;
    }
    case kLineWithoutEquals:
        report.Note(number, std::string("dropped: a ") + kListKinds[which].prefix + " line without '='");
        break;
    case kLineListFull:
        report.Note(number, std::string("dropped: the ") + kListKinds[which].prefix +
                                " table holds at most " + std::to_string(kListKinds[which].most) +
                                " lines");
        break;
    }
}

// The TOG= line as read against the line as the load leaves it, field by field.
void CheckTog(CheckReport& report) {
    // This is the line after the load has completed it, so the call has to come after
    // SettingsLoadQuiet.
    const std::string after = SettingsLine(kFixedTog);
    // Line numbers start above 0, so 0 means that Watch saw no TOG= line; there is nothing to
    // compare field by field then.
    if (report.togLine == 0) {
        report.Note(0, "normalised: no TOG= line; the load makes " + after);
        return;
    }
    auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        // Skips the four characters of "TOG=".
        std::size_t start = 4;
        while (start <= line.size()) {
            std::size_t comma = line.find(',', start);
            if (comma == std::string::npos) {
                // Text after the last comma is a field, nothing after it is not: "TOG=1,0," and
                // "TOG=1,0" both give two fields, and the absent comma is reported on its own
                // below.
                if (start < line.size()) out.push_back(line.substr(start));
                break;
            }
            out.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        return out;
    };
    const std::vector<std::string> before = fields(report.tog), now = fields(after);
    const std::uint32_t line = report.togLine;
    if (before.size() > now.size()) {
        report.Note(line, "cut: TOG= holds " + std::to_string(now.size()) + " fields; " +
                              std::to_string(before.size() - now.size()) + " more are dropped");
    } else if (before.size() < now.size()) {
        report.Note(line, "normalised: TOG= lacks " + std::to_string(now.size() - before.size()) +
                              " of its " + std::to_string(now.size()) + " fields; they are added");
    }
    // Left out when there were too many fields, as the end of the line is then cut off anyway.
    if (!report.tog.empty() && report.tog.back() != ',' && before.size() <= now.size()) {
        report.Note(line, "normalised: the last TOG= field gets its comma");
    }
    for (std::size_t n = 0; n < now.size(); ++n) {
        // A field that the file's line lacks is compared as an empty one.
        const std::string old = n < before.size() ? before[n] : std::string();
        if (old == now[n]) continue;
        if (now[n].empty()) {
            report.Note(line, "normalised: TOG= field " + std::to_string(n) + " (" + old + ") is emptied");
        } else {
            report.Note(line, "normalised: empty TOG= field " + std::to_string(n) + " gets its default " + now[n]);
        }
    }
}

int RunCheck() {
    CheckReport report;
    // Watch is called during the load and fills the report through the context pointer, so the
    // report must outlive this call.
    switch (SettingsLoadQuiet(Watch, &report)) {
    case kLoadDone: break;
    case kLoadNoZ: Complain("the environment variable Z is not set"); return kStatusFailed;
    case kLoadNoFile: Complain(std::string("there is no Z.ENV in ") + Setup().zDirectory); return kStatusFailed;
    default: Complain(std::string("cannot read ") + Setup().zDirectory + "\\Z.ENV"); return kStatusFailed;
    }
    CheckTog(report);
    // Brings the notes into file order, as repeated keys and the TOG= line add theirs late. The
    // sort is stable, so notes on one line keep the order they were made in; those with number 0
    // come first.
    std::stable_sort(report.notes.begin(), report.notes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& note : report.notes) {
        if (note.first == 0) std::printf("Z.ENV: %s\n", note.second.c_str());
        else std::printf("Z.ENV:%u: %s\n", static_cast<unsigned>(note.first), note.second.c_str());
    }
    // Any note at all gives the failed status, even one about a missing line end.
    return report.notes.empty() ? kStatusDone : kStatusFailed;
}

int Usage(const std::string& why) {
    Complain(why + " (zk-setup --help shows the usage)");
    return kStatusUsage;
}

}  // namespace

bool ParseAssignment(const std::string& text, std::string* name, std::string* value,
                     std::string* why) {
    // The first '=' divides, so the value may hold more of them: "a=b=c" gives the name "a" and
    // the value "b=c".
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        *why = "'" + text + "' is not NAME=VALUE";
        return false;
    }
    if (equals == 0) {
        *why = "'" + text + "' has no name before '='";
        return false;
    }
    // Covers name and value alike. A CR or LF let through here would end the line early in the
    // file.
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F) {
            *why = "a setting holds printable ASCII characters only";
            return false;
        }
    }
    *name = text.substr(0, equals);
    *value = text.substr(equals + 1);
    return true;
}

bool FindSetting(const std::string& name, SettingRef* ref) {
    // A name that is both a setting and a list (query-path) is the setting; the list's
    // entries have the dotted names.
    for (bool lists : {false, true}) {
        for (std::size_t i = 0; i < kSettingNameCount; ++i) {
            const SettingName& row = kSettingNames[i];
            // The first round looks at plain settings only and the second at lists only, which is
            // what puts a setting before a list of the same name.
            if (SettingIsList(row.kind) != lists || name != row.name) continue;
            *ref = {&row, {}};
            return true;
        }
    }
    const std::size_t dot = name.find('.');
    // Neither a name without a dot nor one that ends with its first dot names an entry.
    if (dot == std::string::npos || dot + 1 == name.size()) return false;
    // Only the first dot divides, so an entry's own name may contain others.
    const std::string prefix = name.substr(0, dot);
    for (std::size_t i = 0; i < kSettingNameCount; ++i) {
        const SettingName& row = kSettingNames[i];
        // A plain setting other than the skip list has no entries and is passed over, so the
        // dotted form reaches the list even where both share a name.
        if (prefix != row.name || !(SettingIsList(row.kind) || row.kind == kSettingSkipList)) continue;
        *ref = {&row, name.substr(dot + 1)};
        return true;
    }
    return false;
}

bool SetupWantsCommandLine(int argc, char** argv) {
    // Only the first argument decides; anything else leaves the start to the full screen.
    return argc > 1 && std::strncmp(argv[1], "--", 2) == 0;
}

int SetupCommandLine(int argc, char** argv) {
    // The command line never touches the terminal, not even where a page's store shows its
    // busy notice (the standard map) or sounds the tone: it runs without a console.
    struct WithoutConsole {
        // The member is initialised before the constructor's body runs, so the console is noted
        // before it is taken away. The destructor puts it back on each return of this function.
        Console& previous = PlatConsole();
        WithoutConsole() { PlatSetConsole(nullptr); }
        ~WithoutConsole() { PlatSetConsole(&previous); }
    } withoutConsole;
    bool list = false, json = false, check = false, create = false;
    std::vector<std::string> gets;
    std::vector<Change> changes;
    // The mode stays until the other option changes it, so "--set a=1 b=2 --unset c" makes three
    // changes, kept in the order given.
    enum { kNone, kSetting, kUnsetting } mode = kNone;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--list") {
            list = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--create") {
            create = true;
        } else if (arg == "--get") {
            if (i + 1 >= argc) return Usage("--get needs a NAME");
            // Takes the next argument whatever it looks like, while --set and --unset refuse one
            // that starts with "--".
            gets.push_back(argv[++i]);
        } else if (arg == "--set") {
            mode = kSetting;
            // Only looks ahead; the argument itself is taken by the last branch in the next round,
            // which lets several follow one option.
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) return Usage("--set needs NAME=VALUE");
        } else if (arg == "--unset") {
            mode = kUnsetting;
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) return Usage("--unset needs a NAME");
        } else if (arg.compare(0, 2, "--") == 0) {
            return Usage("unknown option " + arg);
        } else if (mode == kNone) {
            return Usage("unexpected argument " + arg);
        } else {
            Change change;
            change.unset = mode == kUnsetting;
            std::string why;
            if (change.unset) change.name = arg;
            else if (!ParseAssignment(arg, &change.name, &change.value, &why)) return Usage(why);
            // Names are resolved while the arguments are read, so a misspelt one ends the run as
            // wrong usage before the file is loaded or any change is checked.
            if (!FindSetting(change.name, &change.ref)) return Usage("no setting named " + change.name);
            changes.push_back(change);
        }
    }
    // --set and --unset count as one action together and may be mixed; a second --get is caught by
    // the size of gets.
    const int actions = (list ? 1 : 0) + (check ? 1 : 0) + (gets.empty() ? 0 : 1) + (changes.empty() ? 0 : 1);
    if (actions != 1 || gets.size() > 1) return Usage("give one of --list, --get, --set/--unset, --check");
    if (json && !list) return Usage("--json goes with --list");
    if (create && changes.empty()) return Usage("--create goes with --set");
    if (list) return RunList(json);
    if (check) return RunCheck();
    if (!gets.empty()) return RunGet(gets.front());
    return RunChanges(changes, create);
}

}  // namespace zk
