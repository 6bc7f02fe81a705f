// The pages of single settings: two-way switches, light-bar choices, numbers, and the query
// path prompt. All but the query path live in fields of the TOG= line.
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "setup/menu.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

const char kChoiceFooter[] = " \x1B \x1A PgUp PgDn Esc ";
const char kBarFooter[] = " \x18 \x19 PgUp PgDn Esc ";
const char kNumberFooter[] = " PgUp PgDn Esc ";
const KeyCode kNumberExitKeys[] = {kKeyEsc, kKeyPgDn, kKeyPgUp};

void DrawPage(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
              LineList lines, const char* title, const char* footer) {
    DrawWindow(top, left, bottom, right, SetupAttrs.slot[5], lines, title, 0, footer);
}

// ---- Two-way choices ------------------------------------------------------------------------

enum ChoiceOptions : std::uint16_t {
    kLeaveOnUpDown = 1,     // Up and Down also end the choice
    kStoreIndex = 2,        // the field holds the chosen label's index, not 1 for the first
    kCapitalization = 4,    // writes its own prompt line
    kRedrawMenu = 8,        // redraws the title frame and the menu when it ends
};

struct ChoicePage {
    const char* title;
    std::uint16_t row, col;
    const char* first;
    const char* second;
    std::uint16_t field;
    LineList lines;
    std::uint16_t bottom;
    std::uint16_t options;
};

KeyCode RunChoicePage(const ChoicePage& page) {
    int flag = TogGetFlag(page.field);
    DrawPage(2, 30, page.bottom, 74, page.lines, page.title, kChoiceFooter);
    if (page.options & kCapitalization) {
        static const char kPrompt[] = "Ignore letter capitalization: ";
        static_assert(sizeof kPrompt - 1 == 30, "the prompt covers 30 cells");
        ScrWriteChars(kPrompt, 30, 9, 32, 0);
    }
    std::uint16_t initial;
    if (page.options & kStoreIndex) initial = flag == 1 ? 1 : 0;
    else initial = flag == 0 ? 1 : 0;
    if (page.options & kLeaveOnUpDown) LeaveOnUpDown = 1;
    std::uint16_t choice = ChooseTwo(page.row, page.col, page.first, page.second, initial);
    if (LastKey != kKeyEsc) {
        std::uint16_t value = (page.options & kStoreIndex) ? choice : (choice == 0 ? 1 : 0);
        TogSetFlag(page.field, value);
    }
    if (page.options & kRedrawMenu) {
        DrawTitleBar();
        DrawMainMenu(0);
    }
    return LastKey;
}

const char* const kInsertTypeoverLines[] = {
    " ",
    "When Insert is selected, a newly typed",
    "character is inserted at the cursor",
    "position.",
    "When Typeover is selected, a newly typed",
    "character replaces the character at the",
    "cursor position.",
    " ",
    "Start-up mode:",
    "",
};
const char* const kVideoZoomLines[] = {
    " ",
    "If you have an EGA (or VGA) display, you",
    "can display 43 (or 50) screen lines.",
    " ",
    "Start-up in this mode?",
    "",
};
const char* const kShowChangeLinesLines[] = {
    " ",
    "The \"show change lines\" feature",
    "highlights all edited lines in a file.",
    "This feature can be turned on and off",
    "from inside Zk.",
    " ",
    "Start-up with show changes lines:",
    "",
};
const char* const kAutoPromptLines[] = {
    " ",
    "If auto-prompt is on, context sensitive",
    "help will be supplied automatically",
    "whenever command input is required.",
    " ",
    "Set auto-prompt:",
    "",
};
const char* const kAutoIndentLines[] = {
    " ",
    "If auto-indent is on, each time you add",
    "or insert a new line it will be indented",
    "the same number of spaces as the current",
    "line.",
    " ",
    "Set auto-indent:",
    "",
};
const char* const kTabKeyActionLines[] = {
    " ",
    "You can specify Tab key action as either",
    "\"motion\" for cusor movement only, or",
    "\"push\" for aligning text on tab stops.",
    " ",
    "The Tab and ShiftTab keys move the cursor",
    "right or left to the next tab stop.",
    " ",
    "If you select \"push\" the tab key will",
    "push text to the right as the cursor",
    "moves.",
    " ",
    "Select:",
    "",
};
const char* const kQueryMethodLines[] = {
    " ",
    "The Natural Language Query provides the",
    "easiest method for specifing query",
    "patterns.  For most people it will be the",
    "most useful query interface.",
    " ",
    "Select a query method:",
    "",
};
const char* const kIgnoreCaseQueryLines[] = {
    " ",
    "This setting determines whether capital",
    "letters are considered as matching their",
    "lower-case equivalents or not, when",
    "performing a query.",
    " ",
    "",
};
const char* const kQueryMarksLines[] = {
    " ",
    "Query Marks are a visual aid consisting",
    "of a small arrow located in the left",
    "border of the current query line.",
    " ",
    "Set Query Marks:",
    "",
};
const char* const kIgnoreCaseSearchLines[] = {
    " ",
    "This setting determines whether capital",
    "letters are considered as matching their",
    "lower-case equivalents or not, when using",
    "the search and translate commands.",
    " ",
    "",
};
const char* const kRegularExpressionLines[] = {
    " ",
    "If regular expression is off, only",
    "exact matches of the search pattern",
    "will be found.",
    " ",
    "If regular expression is on, you may",
    "use regular expression characters to",
    "create intricate search patterns.",
    " ",
    "Regular expression search:",
    "",
};
const char* const kRestoreLastSessionLines[] = {
    " ",
    "If you're not going to use Zk's restore",
    "last session start-up (zz or z/r) you can",
    "disable it,  causing Zk to delete the",
    "Z.RES file at the end of each session.",
    " ",
    "Disable z/r start-up?",
    "",
};

// The margin page shows the margin on a sample of text, and the same sample without it.
struct MarginSamples {
    char box[2][6][38];
    const char* lines[18];
    MarginSamples() {
        static const char* const sample[4] = {
            "XXX XXXXX X XXXX XXXXX XXXX X.",
            "X XXXX XXX XXXXX XXX.  XXX",
            "XXXXXXX XXXXX XXX XXXX? XXXXX",
            "XXX XXXX XXXXXXX XXXXX XX XXXX",
        };
        for (int b = 0; b < 2; ++b) {
            std::memset(box[b][0], '\xC4', 37);
            box[b][0][0] = '\xDA';
            box[b][0][36] = '\xBF';
            std::memset(box[b][5], '\xC4', 37);
            box[b][5][0] = '\xC0';
            box[b][5][36] = '\xD9';
            for (int i = 0; i < 4; ++i) {
                char* row = box[b][i + 1];
                std::memset(row, ' ', 37);
                row[0] = '\xB3';
                row[36] = '\xB3';
                std::memcpy(row + 2, sample[i], std::strlen(sample[i]));
                // Column 31 of the inside carries the margin.
                if (b == 0) row[1 + 31] = '\xB0';
            }
            for (auto& row : box[b]) row[37] = '\0';
        }
        int n = 0;
        lines[n++] = "When a right margin is set, Zk can either";
        lines[n++] = "show the margin:";
        for (auto& row : box[0]) lines[n++] = row;
        lines[n++] = "or hide it:";
        for (auto& row : box[1]) lines[n++] = row;
        lines[n++] = "Show margin?";
        lines[n] = "";
    }
};
const MarginSamples& Margins() {
    static const MarginSamples samples;
    return samples;
}

// ---- Light bars -----------------------------------------------------------------------------

// Moves the bar over the options with Up and Down (wrapping) until PgUp, PgDn or Esc.
KeyCode RunLightBar(const std::uint16_t* rows, std::uint16_t count, std::uint16_t col,
                    std::uint16_t width, std::uint16_t cursorCol, std::uint8_t rest,
                    std::uint16_t& selected) {
    for (;;) {
        ScrFillAttr(&SetupAttrs.slot[8], width, rows[selected], col, 0);
        VioSetCurPos(rows[selected], cursorCol, 0);
        ScrShow();
        ScrFillAttr(&rest, width, rows[selected], col, 0);
        KeyCode key = KeyGet(kIoWait);
        if (key == kKeyUp) selected = selected == 0 ? static_cast<std::uint16_t>(count - 1)
                                                    : static_cast<std::uint16_t>(selected - 1);
        else if (key == kKeyDown) selected = static_cast<std::uint16_t>((selected + 1) % count);
        else if (key == kKeyPgUp || key == kKeyPgDn || key == kKeyEsc) return key;
    }
}

const char* const kCursorShapeLines[] = {
    " ",
    "When you switch between Insert and",
    "Typeover mode the shape of the cursor",
    "changes.",
    " ",
    "Select cursor shape:",
    "",
};
const char* const kCursorShapes[2] = {"Insert \x16 Typeover \xDB ", "Insert \xDB Typeover \x16 "};

const char* const kTabProcessingLines[] = {
    " ",
    "Choose a method for processing tab characters",
    "when they appear in files:",
    " ",
    " 0  Transparency: Tab characters perform no",
    "    special function.",
    " ",
    " 1  Compression: Tab characters align text on",
    "    the next tab stop.",
    " ",
    " 2  Expansion: Tab characters are expanded",
    "    with spaces to the next tab stop.",
    " ",
    " 3  Partial Compression: Text following a Tab",
    "    character is aligned on the next 8th column",
    "    (columns 9, 17, 25 etc.).",
    "",
};

const char* const kWordProcessorLines[] = {
    " ",
    "Zk identifies most word processor files",
    "automatically.  Some WordPerfect files",
    "(versions below 5.0) and some Wordstar",
    "files (version 4.x) are not always",
    "recognizable.  If you will be querying",
    "one of these file types you should",
    "select that type from the list below;",
    "otherwise select ASCII.",
    " ",
    "Treat unrecognized files as:",
    "  ASCII",
    "  WordPerfect",
    "  Wordstar",
    "",
};

// ---- Numbers --------------------------------------------------------------------------------

struct NumberPage {
    const char* title;
    std::uint16_t row, col, width;
    std::uint16_t field;
    const char* fallback;  // shown when the field is empty
    long low, high;
    LineList lines;
    bool clampShown;       // a stored value outside the range is shown clamped
};

long Clamp(long value, long low, long high) {
    return value < low ? low : (value > high ? high : value);
}

KeyCode RunNumberPage(const NumberPage& page) {
    const char* text = TogGetText(page.field);
    char shown[24];
    if (!text) {
        text = page.fallback;
    } else if (page.clampShown) {
        std::snprintf(shown, sizeof shown, "%ld",
                      Clamp(ParseLeadingNumber(text), page.low, page.high));
        text = shown;
    }
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", text);
    DrawPage(2, 30, 19, 74, page.lines, page.title, kNumberFooter);
    ScrFillAttr(&SetupAttrs.slot[8], page.width, page.row, page.col, 0);
    EditLine(page.row, page.col, page.width, kNumberExitKeys, 3, nullptr);
    ScrFillAttr(&SetupAttrs.slot[7], page.width, page.row, page.col, 0);
    if (LastKey == kKeyEsc) return kKeyEsc;
    char stored[24];
    std::snprintf(stored, sizeof stored, "%ld",
                  Clamp(ParseLeadingNumber(EditBuffer), page.low, page.high));
    TogSetText(page.field, stored);
    return LastKey;
}

const char* const kMaximumQueryLengthLines[] = {
    " ",
    "This value specifies the total number",
    "of characters that may be entered in a",
    "natural language query pattern.  Each",
    "normal character entered in a pattern",
    "field counts as 1.  The fuzzy search",
    "search characters may count as more.",
    " ",
    "If this value is set greater than 63, Zk",
    "will require additional memory equal to",
    "the difference*1/4 kbytes.  The maximum",
    "value allowed is 125, which will use an",
    "additional 15.75 kbytes of memory.",
    " ",
    "Maximum query length:",
    "",
};
const char* const kClipboardLines[] = {
    " ",
    "The clipboard is used for block",
    "operations such as 'cut' and 'paste'.",
    "You can not 'copy' or 'cut' a block",
    "larger than the clipboard.  The",
    "clipboard can be as small as 1k or",
    "as large as 64k.",
    " ",
    "Clipboard size: ",
    "",
};
const char* const kCacheLines[] = {
    " ",
    "Disk caching is used to increase speed.",
    "The larger the cache, the better the",
    "performance.  The minimum cache size",
    "is 8k and the maximum cache size is 60k",
    " ",
    "Cache size: ",
    "",
};
const char* const kChangeBufferLines[] = {
    " ",
    "You can reduce the amount of RAM memory",
    "used by Zk, by using a smaller change",
    "buffer.  Standard change buffer size is",
    "64k bytes, the minumum size is 32k bytes.",
    " ",
    "The change buffer size determines:",
    " ",
    "1. Storage available for holding text",
    "   changes before a file is written.",
    " ",
    "2. The largest file size loadable.",
    " ",
    "Change buffer size: ",
    "",
};
const char* const kAutoSaveLines[] = {
    " ",
    "Zk keeps critical session information in",
    "a temporary file to provide auto-restore",
    "capability in the event of system failure.",
    " ",
    "Whenever the keyboard is idle for longer",
    "than    seconds this file is updated.",
    " ",
    "The auto-save time interval may be set",
    "to any value between 10 and 60 seconds.",
    "",
};

const char* const kQueryPathLines[] = {
    " ",
    "Enter an initial prompt for the query",
    "path.  You may prompt with a pathname",
    "or you may use an entry from the query",
    "path dictionary.",
    "To use an entry from the query path",
    "dictionary type an equal sign followed",
    "by the entry name.  i.e.  =TEXT",
    "If you would like to be prompted with the",
    "current directory use the character '.'",
    " ",
    "QPATH ",
    "",
};

}  // namespace

long ParseLeadingNumber(const char* text) {
    constexpr long kSaturation = 1000000L;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value < kSaturation) value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

KeyCode PageInsertTypeoverMode() {
    return RunChoicePage({" insert/typeover mode ", 11, 44, "Insert", "Typeover", 9,
                          kInsertTypeoverLines, 19, kLeaveOnUpDown});
}

KeyCode PageVideoZoom() {
    return RunChoicePage({" video zoom ", 7, 52, "Yes", "No", 10, kVideoZoomLines, 19, 0});
}

KeyCode PageShowChangeLines() {
    return RunChoicePage({" show change lines ", 9, 63, "On", "Off", 16, kShowChangeLinesLines,
                          19, 0});
}

KeyCode PageAutoPrompt() {
    return RunChoicePage({" auto-prompt ", 8, 46, "On", "Off", 24, kAutoPromptLines, 19, 0});
}

KeyCode PageAutoIndent() {
    return RunChoicePage({" auto-indent ", 9, 46, "On", "Off", 13, kAutoIndentLines, 19, 0});
}

KeyCode PageTabKeyAction() {
    return RunChoicePage({" tab key action ", 15, 37, "motion", "push", 22, kTabKeyActionLines,
                          19, kStoreIndex});
}

KeyCode PageShowHideMargin() {
    return RunChoicePage({" show/hide margin ", 18, 42, "Yes", "No", 14, Margins().lines, 20,
                          kRedrawMenu});
}

KeyCode PageQueryMethod() {
    return RunChoicePage({" query method ", 10, 29, "Natural Language Query",
                          "Reqular Expression", 25, kQueryMethodLines, 19, 0});
}

KeyCode PageIgnoreCaseQuery() {
    return RunChoicePage({" ignore letter capitalization ", 9, 59, "On", "Off", 27,
                          kIgnoreCaseQueryLines, 19, kCapitalization});
}

KeyCode PageQueryMarks() {
    return RunChoicePage({" query marks ", 8, 46, "On", "Off", 26, kQueryMarksLines, 19, 0});
}

KeyCode PageIgnoreCaseSearch() {
    return RunChoicePage({" ignore letter capitalization ", 9, 59, "On", "Off", 0,
                          kIgnoreCaseSearchLines, 19, kCapitalization});
}

KeyCode PageRegularExpressionSearch() {
    return RunChoicePage({" regular expression search ", 12, 56, "On", "Off", 1,
                          kRegularExpressionLines, 19, 0});
}

KeyCode PageRestoreLastSession() {
    return RunChoicePage({" restore last session ", 9, 51, "Yes", "No", 30,
                          kRestoreLastSessionLines, 19, kLeaveOnUpDown});
}

KeyCode PageCursorShape() {
    static const std::uint16_t rows[2] = {8, 9};
    std::uint16_t selected = TogGetFlag(29) == 1 ? 1 : 0;
    DrawPage(2, 30, 19, 74, kCursorShapeLines, " cursor shape ", kBarFooter);
    for (std::uint16_t i = 0; i < 2; ++i) {
        ScrWriteCharsAttr(kCursorShapes[i], 20, rows[i], 53, &SetupAttrs.slot[7], 0);
    }
    KeyCode key = RunLightBar(rows, 2, 53, 20, 53, SetupAttrs.slot[7], selected);
    if (key != kKeyEsc) TogSetFlag(29, selected);
    return key;
}

KeyCode PageTabCharacterProcessing() {
    static const std::uint16_t rows[4] = {7, 10, 13, 16};
    const char* text = TogGetText(23);
    // An empty field, or one that holds no method of the file format, starts on Expansion.
    std::uint16_t selected = 2;
    if (text && text[0] >= '0' && text[0] <= '3' && text[1] == '\0') {
        selected = static_cast<std::uint16_t>(text[0] - '0');
    }
    DrawPage(2, 27, 20, 76, kTabProcessingLines, " tab character processing ", kBarFooter);
    KeyCode key = RunLightBar(rows, 4, 29, 3, 30, SetupAttrs.slot[5], selected);
    if (key != kKeyEsc) {
        const char digit[2] = {static_cast<char>('0' + selected), '\0'};
        TogSetText(23, digit);
    }
    DrawTitleBar();
    DrawMainMenu(0);
    return key;
}

KeyCode PageWordProcessorFiles() {
    static const std::uint16_t rows[3] = {14, 15, 16};
    static const char* const values[3] = {"1", "5", "2"};
    const char* text = TogGetText(12);
    std::uint16_t selected = 0;
    if (text && std::strcmp(text, "5") == 0) selected = 1;
    else if (text && std::strcmp(text, "2") == 0) selected = 2;
    DrawPage(2, 30, 19, 74, kWordProcessorLines, " word processor files ", kBarFooter);
    KeyCode key = RunLightBar(rows, 3, 34, 12, 34, SetupAttrs.slot[5], selected);
    if (key != kKeyEsc) TogSetText(12, values[selected]);
    return key;
}

KeyCode PageMaximumQueryLength() {
    return RunNumberPage({" maximum query length ", 17, 54, 3, 11, "63", 63, 125,
                          kMaximumQueryLengthLines, true});
}

KeyCode PageClipboardSize() {
    return RunNumberPage({" clipboard size ", 11, 48, 2, 35, "8", 1, 64, kClipboardLines, false});
}

KeyCode PageCacheSize() {
    return RunNumberPage({" cache size ", 9, 44, 2, 33, "32", 8, 60, kCacheLines, false});
}

KeyCode PageChangeBufferSize() {
    return RunNumberPage({" change buffer size ", 16, 52, 2, 34, "64", 32, 64, kChangeBufferLines,
                          false});
}

KeyCode PageAutoSave() {
    return RunNumberPage({" auto-save ", 9, 37, 2, 21, "15", 10, 60, kAutoSaveLines, false});
}

KeyCode PageQueryPath() {
    const char* value = SettingsValue(kFixedQpath);
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", value && *value ? value : ".");
    DrawPage(2, 30, 19, 74, kQueryPathLines, " query path ", kNumberFooter);
    ScrFillAttr(&SetupAttrs.slot[8], 35, 14, 38, 0);
    EditLine(14, 38, 35, kNumberExitKeys, 3, nullptr);
    // The editor trims a text of blanks to one blank; that names no path either.
    bool empty = EditBuffer[0] == '\0' || std::strcmp(EditBuffer, " ") == 0;
    if (LastKey != kKeyEsc) SettingsSetValue(kFixedQpath, empty ? "." : EditBuffer);
    ScrFillChar(reinterpret_cast<const char*>(&SetupAttrs.blank), 40, 14, 32, 0);
    return LastKey;
}

}  // namespace zk
