// The pages of single settings: two-way switches, light-bar choices, numbers, and the query
// path prompt. All but the query path live in fields of the TOG= line. Each page is one
// record below, its help lines just above it; the bodies of the kinds come first.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "setup/menu.h"
#include "setup/page.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "setup/stores.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

// A hex escape takes in every hex digit that follows it, so the blank after each one is also what
// ends it.
const char kChoiceFooter[] = " \x1B \x1A PgUp PgDn Esc ";
const char kBarFooter[] = " \x18 \x19 PgUp PgDn Esc ";
const char kNumberFooter[] = " PgUp PgDn Esc ";
const KeyCode kNumberExitKeys[] = {kKeyEsc, kKeyPgDn, kKeyPgUp};
// The column at which every page's prompt and help lines start.
constexpr std::uint16_t kTextColumn = 32;

// The page's own drawing comes after the window, so frames land on top of the help text. The hook
// is optional and may be null.
void DrawPage(const Page& page, const char* footer) {
    DrawPageWindow(page, footer);
    if (page.draws) page.draws();
}

// Expects low to be no greater than high. Both ends belong to the range: with 8 and 60, 5 gives 8
// and 60 stays 60.
long Clamp(long value, long low, long high) {
    return value < low ? low : (value > high ? high : value);
}

std::string DecimalText(long value) {
    // A 64-bit long needs at most 20 characters with its sign, plus the terminator, so 24 bytes
    // hold any value.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

}  // namespace

// Reads blanks or tabs, one optional sign and then digits, stopping at the first other character:
// " -5" gives -5, "12k" gives 12, and "" or "abc" gives 0. Callers can't tell a typed 0 from text
// without a number. The text must not be null.
long ParseLeadingNumber(const char* text) {
    constexpr long kSaturation = 1000000L;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    // The sign is compared and stepped over in one go; a plus sign is skipped and leaves the
    // number positive.
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Once the value reaches 1000000, further digits are skipped but still consumed, so a long
        // entry can't overflow. "12345678" stops at 1234567, and the largest result is 9999999,
        // far above the upper limit of any number page here.
        if (value < kSaturation) value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

// ---- The bodies of the kinds ---------------------------------------------------------------

std::uint16_t ChoiceShown(const Page& page) {
    // Two encodings exist. With kStoreIndex the flag is the choice itself, and any flag but 1
    // shows the first label. Otherwise the first label stands for a set flag, so 0 shows the
    // second label and any other value the first.
    int flag = TogGetFlag(page.field);
    if (page.store == kStoreIndex) return flag == 1 ? 1 : 0;
    return flag == 0 ? 1 : 0;
}

void ChoiceStore(const Page& page, std::uint16_t choice) {
    // The inverse of ChoiceShown. On an ordinary On/Off page, On is choice 0 and is stored as 1,
    // while Off is choice 1 and is stored as 0. Changing one mapping without the other would flip
    // the setting at each visit.
    std::uint16_t value = page.store == kStoreIndex ? choice : (choice == 0 ? 1 : 0);
    TogSetFlag(page.field, value);
}

KeyCode RunChoicePage(const Page& page) {
    // The starting choice comes from the setting, so leaving the page without moving stores the
    // same choice again.
    std::uint16_t initial = ChoiceShown(page);
    DrawPage(page, kChoiceFooter);
    // Just the pages whose help text lacks the question set a prompt; it shares the row with the
    // two labels.
    if (page.prompt) {
        ScrWriteChars(page.prompt, static_cast<std::uint16_t>(std::strlen(page.prompt)), page.row,
                      kTextColumn, 0);
    }
    std::uint16_t choice = ChooseTwo(page.row, page.col, page.first, page.second, initial,
                                     page.upDown);
    // ChooseTwo reports the key that ended it through LastKey. Esc leaves the setting as it was,
    // while any other exit key saves the choice.
    if (LastKey != kKeyEsc) ChoiceStore(page, choice);
    EndPage(page);
    return LastKey;
}

std::uint16_t BarShown(const Page& page) {
    // For such a page the flag picks between the first two options, and anything but 1 gives
    // option 0.
    if (page.readsFlag) return TogGetFlag(page.field) == 1 ? 1 : 0;
    // Used when the field is empty or matches no option. The comparison is on the exact text, so
    // "02" does not match an option value of "2".
    std::uint16_t selected = page.initial;
    const std::string text = TogGetText(page.field);
    for (std::uint16_t option = 0; option < page.options; ++option) {
        // Every option needs a value here, even one without a label, because comparing a
        // std::string with a null pointer is undefined.
        if (text == page.optionValues[option]) selected = option;
    }
    return selected;
}

void BarStore(const Page& page, std::uint16_t option) {
    // The option's text is stored, not its position: on the word processor page the second option
    // writes "5". A page that reads a flag therefore needs the values "0" and "1" in that order to
    // read back what it stored.
    TogSetText(page.field, page.optionValues[option]);
}

KeyCode RunBarPage(const Page& page) {
    std::uint16_t selected = BarShown(page);
    DrawPage(page, kBarFooter);
    for (std::uint16_t option = 0; option < page.options; ++option) {
        const char* label = page.optionLabels[option];
        // An option without a label already has its line in the help text, so the bar simply lies
        // over that text.
        if (!label) continue;
        ScrWriteCharsAttr(label, static_cast<std::uint16_t>(std::strlen(label)),
                          page.optionRows[option], page.col, &SetupAttrs.slot[kSlotEmphasis], 0);
    }
    LightBar bar;
    bar.count = page.options;
    bar.rows = page.optionRows;
    bar.col = page.col;
    bar.width = page.width;
    // The cursor's place is kept as a screen column but the bar wants it relative to its own left
    // edge: 30 - 29 puts it on the second cell. cursorCol must not be less than col, or the
    // unsigned result wraps.
    bar.cursorOffset = static_cast<std::uint16_t>(page.cursorCol - page.col);
    // Lines the bar is not on get this attribute, so it should match how they were drawn: emphasis
    // for labels written above, the page attribute for lines that belong to the help text.
    bar.restAttr = SetupAttrs.slot[page.restSlot];
    KeyCode key = RunLightBar(bar, selected);
    // selected is the variable the bar moves, so it holds the final option here.
    if (key != kKeyEsc) BarStore(page, selected);
    EndPage(page);
    return key;
}

std::string NumberShown(const Page& page) {
    std::string text = TogGetText(page.field);
    // An empty field shows the page's fallback, so each number page needs one. Leaving with a key
    // other than Esc then stores that number, which turns the default into an explicit setting.
    if (text.empty()) return page.fallback;
    // With a range of 63 to 125, a stored "200" is offered as "125". Pages without clampShown
    // offer the stored text unchanged, and it meets the range only when stored.
    if (page.clampShown) return DecimalText(Clamp(ParseLeadingNumber(text.c_str()), page.low, page.high));
    return text;
}

void NumberStore(const Page& page, const char* typed) {
    // Whatever was typed ends up inside the range: on the cache page "5", "abc" and an empty entry
    // all store "8", and "99" stores "60".
    TogSetText(page.field, DecimalText(Clamp(ParseLeadingNumber(typed), page.low, page.high)).c_str());
}

KeyCode RunNumberPage(const Page& page) {
    // The number must be in the shared EditBuffer before EditLine starts, since EditLine is given
    // only the place, width and exit keys.
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", NumberShown(page).c_str());
    DrawPage(page, kNumberFooter);
    ScrFillAttr(&SetupAttrs.slot[kSlotField], page.width, page.row, page.col, 0);
    EditLine(page.row, page.col, page.width, kNumberExitKeys, 3, nullptr);
    ScrFillAttr(&SetupAttrs.slot[kSlotEmphasis], page.width, page.row, page.col, 0);
    // Returns before NumberStore, so the edited text in EditBuffer is dropped and the setting
    // keeps its value.
    if (LastKey == kKeyEsc) return kKeyEsc;
    NumberStore(page, EditBuffer);
    return LastKey;
}

// ---- Two-way choices -----------------------------------------------------------------------

const char* const kInsertTypeoverHelp[] = {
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
// Insert is the first label, so it sets the start-insert flag to 1 and Typeover sets it to 0.
// Swapping the labels would reverse the meaning of settings already stored.
const Page PageInsertTypeoverMode =
    ChoicePage(" insert/typeover mode ", kInsertTypeoverHelp)
        .ChoiceAt(11, 44).Labels("Insert", "Typeover").Stores(kTogStartInsert).LeavesOnUpDown();

// A blank line is written as a single space, and the empty string stands last. The choice's row
// counts on the number of lines, so adding or removing one means moving ChoiceAt too.
const char* const kVideoZoomHelp[] = {
    " ",
    "If you have an EGA (or VGA) display, you",
    "can display 43 (or 50) screen lines.",
    " ",
    "Start-up in this mode?",
    "",
};
const Page PageVideoZoom = ChoicePage(" video zoom ", kVideoZoomHelp)
                               .ChoiceAt(7, 52).Labels("Yes", "No").Stores(kTogVideoZoom);

const char* const kShowChangeLinesHelp[] = {
    " ",
    "The \"show change lines\" feature",
    "highlights all edited lines in a file.",
    "This feature can be turned on and off",
    "from inside Zk.",
    " ",
    "Start-up with show changes lines:",
    "",
};
// Column 63 places the choice beside the longest question of the On/Off pages; rewording the
// question calls for a new column.
const Page PageShowChangeLines =
    ChoicePage(" show change lines ", kShowChangeLinesHelp)
        .ChoiceAt(9, 63).Labels("On", "Off").Stores(kTogShowChangeLines);

const char* const kAutoPromptHelp[] = {
    " ",
    "If auto-prompt is on, context sensitive",
    "help will be supplied automatically",
    "whenever command input is required.",
    " ",
    "Set auto-prompt:",
    "",
};
const Page PageAutoPrompt = ChoicePage(" auto-prompt ", kAutoPromptHelp)
                                .ChoiceAt(8, 46).Labels("On", "Off").Stores(kTogAutoPrompt);

const char* const kAutoIndentHelp[] = {
    " ",
    "If auto-indent is on, each time you add",
    "or insert a new line it will be indented",
    "the same number of spaces as the current",
    "line.",
    " ",
    "Set auto-indent:",
    "",
};
const Page PageAutoIndent = ChoicePage(" auto-indent ", kAutoIndentHelp)
                                .ChoiceAt(9, 46).Labels("On", "Off").Stores(kTogAutoIndent);

const char* const kTabKeyActionHelp[] = {
    " ",
    "You can specify Tab key action as either",
    // "cusor" is the program's own spelling, kept on purpose.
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
// StoresIndex makes the flag the choice itself: "motion" stores 0 and "push" stores 1. Without it
// the two would be stored the other way round.
const Page PageTabKeyAction = ChoicePage(" tab key action ", kTabKeyActionHelp)
                                  .ChoiceAt(15, 37).Labels("motion", "push")
                                  .Stores(kTogTabKeyAction).StoresIndex();

// The margin drawn on a sample of text (column 64), and the same sample without it; the two
// frames are drawn over the blank lines around each sample.
const char* const kShowHideMarginHelp[] = {
    "When a right margin is set, Zk can either",
    "show the margin:",
    " ",
    "  XXX XXXXX X XXXX XXXXX XXXX X.\xB0",
    "  X XXXX XXX XXXXX XXX.  XXX    \xB0",
    "  XXXXXXX XXXXX XXX XXXX? XXXXX \xB0",
    "  XXX XXXX XXXXXXX XXXXX XX XXXX\xB0",
    " ",
    "or hide it:",
    " ",
    "  XXX XXXXX X XXXX XXXXX XXXX X.",
    "  X XXXX XXX XXXXX XXX.  XXX",
    "  XXXXXXX XXXXX XXX XXXX? XXXXX",
    "  XXX XXXX XXXXXXX XXXXX XX XXXX",
    " ",
    "Show margin?",
    "",
};
// The four sample lines stand on rows 6 to 9 and 13 to 16, so the frames on rows 5 to 10 and 12 to
// 17 just enclose them. A change in the number of help lines has to be followed here.
void DrawMarginSampleFrames() {
    DrawFrame(5, 32, 10, 68);
    DrawFrame(12, 32, 17, 68);
}
// The longer help text needs its own bottom row, 20, with the choice on row 18 beneath the second
// sample.
const Page PageShowHideMargin = ChoicePage(" show/hide margin ", kShowHideMarginHelp)
                                    .Bottom(20).ChoiceAt(18, 42).Labels("Yes", "No")
                                    .Draws(DrawMarginSampleFrames).Stores(kTogShowMargin)
                                    .RedrawsMenu();

const char* const kQueryMethodHelp[] = {
    " ",
    "The Natural Language Query provides the",
    // "specifing" is the program's own spelling, kept on purpose.
    "easiest method for specifing query",
    "patterns.  For most people it will be the",
    "most useful query interface.",
    " ",
    "Select a query method:",
    "",
};
// "Reqular" is the program's own spelling, kept on purpose.
const Page PageQueryMethod =
    ChoicePage(" query method ", kQueryMethodHelp)
        .ChoiceAt(10, 29).Labels("Natural Language Query", "Reqular Expression")
        .Stores(kTogQueryMethod);

// Both capitalization pages write this prompt on the choice's row.
const char kIgnoreCasePrompt[] = "Ignore letter capitalization: ";

// The help stops short of the question; RunChoicePage writes kIgnoreCasePrompt on row 9 instead,
// and its 30 characters from column 32 end at column 61.
const char* const kIgnoreCaseQueryHelp[] = {
    " ",
    "This setting determines whether capital",
    "letters are considered as matching their",
    "lower-case equivalents or not, when",
    "performing a query.",
    " ",
    "",
};
// This page and PageIgnoreCaseSearch share a title and prompt but store separate flags, so queries
// and searches can differ in how they treat capitals.
const Page PageIgnoreCaseQuery =
    ChoicePage(" ignore letter capitalization ", kIgnoreCaseQueryHelp)
        .ChoiceAt(9, 59).Prompt(kIgnoreCasePrompt).Labels("On", "Off").Stores(kTogQueryIgnoreCase);

const char* const kQueryMarksHelp[] = {
    " ",
    "Query Marks are a visual aid consisting",
    "of a small arrow located in the left",
    "border of the current query line.",
    " ",
    "Set Query Marks:",
    "",
};
const Page PageQueryMarks = ChoicePage(" query marks ", kQueryMarksHelp)
                                .ChoiceAt(8, 46).Labels("On", "Off").Stores(kTogQueryMarks);

const char* const kIgnoreCaseSearchHelp[] = {
    " ",
    "This setting determines whether capital",
    "letters are considered as matching their",
    "lower-case equivalents or not, when using",
    "the search and translate commands.",
    " ",
    "",
};
const Page PageIgnoreCaseSearch =
    ChoicePage(" ignore letter capitalization ", kIgnoreCaseSearchHelp)
        .ChoiceAt(9, 59).Prompt(kIgnoreCasePrompt).Labels("On", "Off").Stores(kTogSearchIgnoreCase);

const char* const kRegularExpressionHelp[] = {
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
const Page PageRegularExpressionSearch =
    ChoicePage(" regular expression search ", kRegularExpressionHelp)
        .ChoiceAt(12, 56).Labels("On", "Off").Stores(kTogRegularExpression);

const char* const kRestoreLastSessionHelp[] = {
    " ",
    "If you're not going to use Zk's restore",
    "last session start-up (zz or z/r) you can",
    "disable it,  causing Zk to delete the",
    "Z.RES file at the end of each session.",
    " ",
    "Disable z/r start-up?",
    "",
};
// The flag has a negative sense: Yes stores 1 and disables the restore start-up, and No stores 0
// and keeps it.
const Page PageRestoreLastSession =
    ChoicePage(" restore last session ", kRestoreLastSessionHelp)
        .ChoiceAt(9, 51).Labels("Yes", "No").Stores(kTogDisableRestore).LeavesOnUpDown();

// ---- Light bars ----------------------------------------------------------------------------

const char* const kCursorShapeHelp[] = {
    " ",
    "When you switch between Insert and",
    "Typeover mode the shape of the cursor",
    "changes.",
    " ",
    "Select cursor shape:",
    "",
};
// The stored flag says which line is chosen; the lines stand in slot 7.
const Page PageCursorShape = BarPage(" cursor shape ", kCursorShapeHelp)
                                 .Stores(kTogCursorShape).ReadsFlag()
                                 .Option(8, "0", "Insert \x16 Typeover \xDB ")
                                 .Option(9, "1", "Insert \xDB Typeover \x16 ")
                                 .Bar(53, 20, 53, kSlotEmphasis);

const char* const kTabProcessingHelp[] = {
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
// A field that holds no method of the file format starts on Expansion.
const Page PageTabCharacterProcessing =
    BarPage(" tab character processing ", kTabProcessingHelp)
        .Window(2, 27, 20, 76).Stores(kTogTabProcessing)
        .Option(7, "0").Option(10, "1").Option(13, "2").Option(16, "3").Otherwise(2)
        .Bar(29, 3, 30, kSlotPage).RedrawsMenu();

// The last three lines double as the options of the bar, so their order and rows must agree with
// the Option calls below.
const char* const kWordProcessorHelp[] = {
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
// Any other value starts on ASCII.
const Page PageWordProcessorFiles = BarPage(" word processor files ", kWordProcessorHelp)
                                        .Stores(kTogUnrecognizedFiles)
                                        .Option(14, "1").Option(15, "5").Option(16, "2")
                                        .Bar(34, 12, 34, kSlotPage);

// ---- Numbers -------------------------------------------------------------------------------

const char* const kMaximumQueryLengthHelp[] = {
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
// The width of 3 leaves room for 125. ShowsClamped brings a stored number outside the range to the
// nearest limit before it is offered, so "40" appears as "63".
const Page PageMaximumQueryLength =
    NumberPage(" maximum query length ", kMaximumQueryLengthHelp)
        .FieldAt(17, 54, 3).Stores(kTogMaxQueryLength).Range(63, 125).ShowsEmptyAs("63")
        .ShowsClamped();

const char* const kClipboardHelp[] = {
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
// Works in k, so two digits are enough for 64. An empty field is offered as 8, and a typed 0 is
// stored as 1.
const Page PageClipboardSize = NumberPage(" clipboard size ", kClipboardHelp)
                                   .FieldAt(11, 48, 2).Stores(kTogClipboardSize).Range(1, 64)
                                   .ShowsEmptyAs("8");

const char* const kCacheHelp[] = {
    " ",
    "Disk caching is used to increase speed.",
    "The larger the cache, the better the",
    "performance.  The minimum cache size",
    "is 8k and the maximum cache size is 60k",
    " ",
    "Cache size: ",
    "",
};
// The field starts at column 44, right after the 12 characters of "Cache size: " from column 32.
const Page PageCacheSize = NumberPage(" cache size ", kCacheHelp)
                               .FieldAt(9, 44, 2).Stores(kTogCacheSize).Range(8, 60)
                               .ShowsEmptyAs("32");

const char* const kChangeBufferHelp[] = {
    " ",
    "You can reduce the amount of RAM memory",
    "used by Zk, by using a smaller change",
    "buffer.  Standard change buffer size is",
    // "minumum" is the program's own spelling, kept on purpose.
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
// The default is also the upper limit, so this page can only lower the buffer from its standard
// size: 16 is stored as 32, and 100 as 64.
const Page PageChangeBufferSize = NumberPage(" change buffer size ", kChangeBufferHelp)
                                      .FieldAt(16, 52, 2).Stores(kTogChangeBufferSize)
                                      .Range(32, 64).ShowsEmptyAs("64");

const char* const kAutoSaveHelp[] = {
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
// The field stands in the gap of "than    seconds".
const Page PageAutoSave = NumberPage(" auto-save ", kAutoSaveHelp)
                              .FieldAt(9, 37, 2).Stores(kTogAutoSaveInterval).Range(10, 60)
                              .ShowsEmptyAs("15");

// ---- The query path prompt ------------------------------------------------------------------

namespace {

// "QPATH " is 6 characters long, so the edit field starts at column 38, on the row of that line.
// EditQueryPath has both numbers written out and must follow any change here.
const char* const kQueryPathHelp[] = {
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

KeyCode EditQueryPath(const Page& page) {
    // Text longer than EditBuffer is cut off by snprintf, and leaving with a key other than Esc
    // would store the shortened path.
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", QueryPathShown().c_str());
    DrawPage(page, kNumberFooter);
    ScrFillAttr(&SetupAttrs.slot[kSlotField], kQueryPathWidth, 14, 38, 0);
    EditLine(14, 38, kQueryPathWidth, kNumberExitKeys, 3, nullptr);
    // The path goes through QueryPathStore because it lives outside the TOG= line, so NumberStore
    // and its clamping don't apply.
    if (LastKey != kKeyEsc) QueryPathStore(EditBuffer);
    // Wipes the prompt and the start of the field, 40 cells from column 32, after the text has
    // been stored; only the screen changes, not EditBuffer.
    ScrFillChar(reinterpret_cast<const char*>(&SetupAttrs.blank), 40, 14, 32, 0);
    return LastKey;
}

}  // namespace

const Page PageQueryPath = CustomPage(" query path ", EditQueryPath).Help(kQueryPathHelp);

// The prompt is the QPATH= line; an empty one is offered, and stored, as ".".
std::string QueryPathShown() {
    // The value may be null or empty, and both show as ".", the character the help text gives for
    // the current directory.
    const char* value = SettingsValue(kFixedQpath);
    return value && *value ? value : ".";
}

void QueryPathStore(const char* typed) {
    // The editor trims a text of blanks to one blank; that names no path either.
    bool empty = typed[0] == '\0' || std::strcmp(typed, " ") == 0;
    // Mirrors QueryPathShown: clearing the field stores ".", never an empty value, so what is
    // stored is also what the next visit shows.
    SettingsSetValue(kFixedQpath, empty ? "." : typed);
}

}  // namespace zk
