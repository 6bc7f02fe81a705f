// The names of the settings: every value a page can change, by the page's own words. A page
// added to a menu sequence needs its row here (a test walks the sequences and fails on a
// page without one).
#include "setup/names.h"

#include "setup/colours.h"
#include "setup/lists.h"
#include "setup/macrosets.h"
#include "setup/pages.h"
#include "setup/stores.h"

namespace zk {

namespace {

// Builds the table that ties each setting's name to the page that changes it and to the kind of
// value it holds. Named makes a basic row; Labelled and Detailed take a row by value and return a
// changed copy, so the calls can be nested inside the table. Colour and Printer are shorthands for
// the pages that hold several settings, where the detail number tells the rows apart. The finished
// rows are constant data in menu order, and kSettingNameCount gives their number.
constexpr SettingName Named(const char* name, const Page* page, SettingKind kind,
                            std::uint16_t helpLine = 0, std::uint16_t sentence = 0) {
    SettingName row{name, page, kind};
    row.helpLine = helpLine;
    row.sentence = sentence;
    return row;
}

constexpr SettingName Labelled(SettingName row, const char* a, const char* b,
                               const char* c = nullptr, const char* d = nullptr) {
    // The labels fill the slots from the front, and those not given are set to null: cursor-shape
    // uses two, word-processor-files three and tab-character-processing four. A row that does not
    // pass through here keeps its initial labels.
    row.labels[0] = a;
    row.labels[1] = b;
    row.labels[2] = c;
    row.labels[3] = d;
    return row;
}

constexpr SettingName Detailed(SettingName row, std::uint16_t detail) {
    // What the number means depends on the row's kind: Colour passes a window number, Printer a
    // PrinterOption. Code that reads it has to look at the kind first.
    row.detail = detail;
    return row;
}

constexpr SettingName Colour(const char* name, std::uint16_t window) {
    // All these rows point to the same page and differ in name and window number: 0 goes with
    // window-colors.function, and 1 to 16 with the names ending in the same number.
    return Detailed(Named(name, &PageWindowColours, kSettingColour), window);
}

constexpr SettingName Printer(const char* name, PrinterOption option, std::uint16_t helpLine) {
    // The option is converted to the 16-bit detail without a cast, which works for an unscoped
    // enumeration but would not compile with an enum class. The help lines in the table go up in
    // twos, from 1 for the left margin to 11 for the device.
    return Detailed(Named(name, &PagePrinterOptions, kSettingPrinter, helpLine), option);
}

}  // namespace

// In the order of the main menu and its pages.
const SettingName kSettingNames[] = {
    // Keyboard
    Named("insert-typeover-mode", &PageInsertTypeoverMode, kSettingChoice),
    Labelled(Named("standard-keyboard", &PageStandardKeyboard, kSettingStandardKeyboard),
             "insert-typeover", "paste"),
    Named("keyboard-map", &PageKeyboardMap, kSettingKeyboardMap),
    // Display
    Labelled(Named("cursor-shape", &PageCursorShape, kSettingBar), "insert-bar", "insert-block"),
    Named("video-zoom", &PageVideoZoom, kSettingChoice),
    Colour("window-colors.function", 0), Colour("window-colors.1", 1),
    Colour("window-colors.2", 2), Colour("window-colors.3", 3), Colour("window-colors.4", 4),
    Colour("window-colors.5", 5), Colour("window-colors.6", 6), Colour("window-colors.7", 7),
    Colour("window-colors.8", 8), Colour("window-colors.9", 9), Colour("window-colors.10", 10),
    Colour("window-colors.11", 11), Colour("window-colors.12", 12),
    Colour("window-colors.13", 13), Colour("window-colors.14", 14),
    Colour("window-colors.15", 15), Colour("window-colors.16", 16),
    Named("show-change-lines", &PageShowChangeLines, kSettingChoice),
    Named("auto-prompt", &PageAutoPrompt, kSettingChoice),
    // Printer
    Printer("printer.left-margin", kPrinterLeftMargin, 1),
    Printer("printer.top-margin", kPrinterTopMargin, 3),
    Printer("printer.page-size", kPrinterPageSize, 5),
    Printer("printer.form-type", kPrinterFormType, 7),
    Printer("printer.form-feed", kPrinterFormFeed, 9),
    Printer("printer.device", kPrinterDevice, 11),
    // Auto-Indent
    Named("auto-indent", &PageAutoIndent, kSettingChoice),
    // Tabs & margins
    Named("tabs", &PageTabsAndMargins, kSettingTabs, 0, 2),
    Labelled(Named("tab-character-processing", &PageTabCharacterProcessing, kSettingBar),
             "Transparency", "Compression", "Expansion", "Partial Compression"),
    Named("tab-key-action", &PageTabKeyAction, kSettingChoice),
    Named("show-hide-margin", &PageShowHideMargin, kSettingChoice),
    // Query
    Named("query-method", &PageQueryMethod, kSettingChoice),
    Named("query-ignore-capitalization", &PageIgnoreCaseQuery, kSettingChoice),
    Named("query-marks", &PageQueryMarks, kSettingChoice),
    Named("maximum-query-length", &PageMaximumQueryLength, kSettingNumber),
    Named("query-path", &PageQueryPath, kSettingQueryPath),
    Named("query-path", &PageQueryPathDictionary, kSettingQueryPaths),
    Named("query-pattern", &PageQueryPatterns, kSettingQueryPatterns),
    Named("skip-list", &PageSkipList, kSettingSkipList),
    Labelled(Named("word-processor-files", &PageWordProcessorFiles, kSettingBar),
             "ASCII", "WordPerfect", "Wordstar"),
    // Search
    Named("search-ignore-capitalization", &PageIgnoreCaseSearch, kSettingChoice),
    Named("regular-expression-search", &PageRegularExpressionSearch, kSettingChoice),
    // Macro sets (the sets themselves are files of their own, edited on their page)
    Named("default-macro-set", &PageDefaultMacroSet, kSettingDefaultMacroSet),
    Named("macro-directory", &PageMacroDirectory, kSettingDirectory),
    // Compilers
    Named("compile", &PageCompileCommands, kSettingCompile, 0, 2),
    // Memory usage
    Named("clipboard-size", &PageClipboardSize, kSettingNumber),
    Named("cache-size", &PageCacheSize, kSettingNumber),
    Named("change-buffer-size", &PageChangeBufferSize, kSettingNumber),
    // Auto-save
    Named("auto-save", &PageAutoSave, kSettingNumber),
    Named("restore-directory", &PageRestoreDirectory, kSettingDirectory),
    Named("restore-last-session", &PageRestoreLastSession, kSettingChoice),
    // Backup files
    Labelled(Named("backup-files", &PageBackupFiles, kSettingBackupFiles), "A", "B", "C"),
    Named("backup-directory", &PageBackupDirectory, kSettingBackupDirectory),
    // Temp Directory
    Named("temp-directory", &PageTempDirectory, kSettingDirectory),
};
// Worked out from the array, so a row added or removed needs no change here. It counts rows, not
// different names: query-path stands in the table twice, with two pages and two kinds, so a search
// by name alone can meet more than one row.
const std::size_t kSettingNameCount = sizeof kSettingNames / sizeof kSettingNames[0];

// Decides by the kind and not by the name, which is how the two query-path rows are told apart:
// kSettingQueryPaths is a list, kSettingQueryPath is not. kSettingSkipList gives false as well,
// despite its name. A new kind counts as a single value until it is added to this test.
bool SettingIsList(SettingKind kind) {
    return kind == kSettingTabs || kind == kSettingCompile || kind == kSettingQueryPaths ||
           kind == kSettingQueryPatterns;
}

}  // namespace zk
