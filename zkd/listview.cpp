// The directory list's light-bar view: the framed window, the header and footer, the bar, the
// directory changes, the help window and the key loop.
#include "zkd/listview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/console.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"
#include "zkd/viewers.h"

namespace zk {

namespace {

// Draws the scrolling entry list and turns keys into changes of the state behind Zkd(). Two values
// together say which entry is current: window.topIndex, the record on the first list row, and
// barRow, a screen row; ListCurrent combines them. A directory change rewrites directory and
// pattern, rebuilds searchPath from them, reads the list again and lets ListPlaceBar set both
// values; drawing is left to the caller. ListRedraw brings topIndex into range, paints the page
// and ends in ListHighlight, which paints the bar and shows the screen.
constexpr char kListTitle[] = " Zk directory display ";
// The key footer: 61 cells, with the arrow glyphs of code page 437.
constexpr char kKeyFooter[] =
    " F1 \x18 \x19 PgUp PgDn Home End keypad+ keypad- Del A H D E N Esc ";
// sizeof counts the closing NUL, hence the less one. Each \x18 is one cell, and the blank behind
// it ends the escape; a hex digit there would be read as part of the code.
static_assert(sizeof kKeyFooter - 1 == 61, "key footer is 61 cells");

constexpr const char* kHelpLines[] = {
    " \x18 \x19       move the lightbar",
    " PgUp      page up",
    " PgDn      page down",
    " Home      top of directory",
    " End       end of directory",
    " keypad-   view parent directory",
    " keypad+   view subdirectory",
    " Del       delete a file",
    " A         ascii file display",
    " H         hex file display",
    " D         view by date/time",
    " E         view by extension",
    " N         view by name",
    "",
};

// Keys of the list.
enum : KeyCode {
    // The low byte is the character (0x41 is 'A', 0x61 is 'a') and the high byte is the same for
    // both cases, so the key loop needs two labels for each letter.
    kKeyUpperA = 0x1E41, kKeyLowerA = 0x1E61,
    kKeyUpperH = 0x2348, kKeyLowerH = 0x2368,
    kKeyUpperD = 0x2044, kKeyLowerD = 0x2064,
    kKeyUpperE = 0x1245, kKeyLowerE = 0x1265,
    kKeyUpperN = 0x314E, kKeyLowerN = 0x316E,
};

// End moves the top index past any list; the redraw's clamp turns it into the last page.
constexpr std::int32_t kBeyondAnyList = std::numeric_limits<std::int32_t>::max();

// Rows of the list window.
std::int32_t Height() { return Zkd().window.height; }
// The window's first row holds the title, the next the header and the last the footer. With top 0
// and height 25 the list has rows 2 to 23, which is Height() - 3 = 22 rows.
std::int32_t LastListRow() { return Zkd().window.top + Height() - 2; }
// Signed, so that an empty list gives -1 and the comparisons with topIndex still hold.
std::int32_t LastIndex() { return static_cast<std::int32_t>(Zkd().count) - 1; }

// The status is filled here for the rows that Up and Down scroll in, which no page-wide call has
// covered. A record without the status-later bit costs no platform call.
void WriteEntryLine(std::uint32_t index, std::int32_t row) {
    char line[kListLineLength];
    ListFillStatus(index, 1);
    ListFormatLine(*ListRecord(index), line);
    ScrWriteChars(line, kListLineLength, U16(row), Zkd().listColumn, 0);
}

// Must run after each change of directory or pattern and before ListRead, which searches by
// searchPath alone. Both "C:\" and "C:" with the pattern "*.*" give "C:\*.*".
void FullSpecFromDirectory() {
    ZkdState& s = Zkd();
    std::size_t length = std::strlen(s.directory);
    const char* separator = (length == 0 || s.directory[length - 1] != '\\') ? "\\" : "";
    std::string searchPath = std::string(s.directory) + separator + s.pattern;
    searchPath.resize(std::min(searchPath.size(), kMaxSearchPath));  // callers check the length beforehand
    std::memcpy(s.searchPath, searchPath.c_str(), searchPath.size() + 1);
}

// The header: "path: " and the path at column 7, "files", two blanks and the entry count,
// right-aligned in at least 3 columns and ending at column 78. A count of more digits takes
// the blanks before "files"; the path is cut at the left with "..." to the room before it.
void WriteHeader() {
    ZkdState& s = Zkd();
    const std::uint8_t* attr = &s.colours.header;
    std::uint16_t row = U16(s.window.top + 1);
    ScrWriteCharsAttr("path: ", 6, row, 1, attr, 0);

    char count[16];
    // At least 3, because of the %3u. Five digits make the text 12 cells long and start it at
    // column 67, so it still ends at column 78.
    int digits = std::snprintf(count, sizeof count, "%3u", static_cast<unsigned>(s.count));
    char files[24];
    std::memcpy(files, "files  ", 7);
    std::memcpy(files + 7, count, static_cast<std::size_t>(digits));
    const std::uint16_t filesLength = U16(7 + digits);
    const std::uint16_t filesColumn = U16(79 - filesLength);  // 69 for three digits
    ScrWriteCharsAttr(files, filesLength, row, filesColumn, attr, 0);

    char path[2 * (kMaxSearchPath + 1)];
    std::strcpy(path, s.directory);
    // A root such as "C:\" has three characters and brings its own backslash.
    if (std::strlen(s.directory) != 3) std::strcat(path, "\\");
    std::strcat(path, s.pattern);
    const std::size_t room = filesColumn - 7u;  // columns 7 up to "files"
    std::size_t length = std::strlen(path);
    if (length > room) {
        char shown[80];
        std::memcpy(shown, "...", 3);
        // With three digits the room is 62 cells, so a path of 80 characters shows "..." and its
        // last 59. The room is never larger than that, which keeps it within shown.
        std::memcpy(shown + 3, path + length - (room - 3), room - 3);
        ScrWriteCharsAttr(shown, U16(room), row, 7, attr, 0);
    } else {
        ScrWriteCharsAttr(path, U16(length), row, 7, attr, 0);
    }
}

// Blanks line offsets 46 to 77, where ListFormatLine writes nothing but blanks, so no entry text
// is lost. It goes by previousBarRow because barRow may already have moved when ListHighlight
// calls it.
void ClearMessage() {
    ZkdState& s = Zkd();
    if (s.message[0] == '\0') return;
    const char blank = ' ';
    ScrFillChar(&blank, 32, U16(s.previousBarRow), U16(s.listColumn + 46), 0);
    s.message[0] = '\0';
}

void ShowViewerScreen() {
    const std::uint8_t cell[2] = {' ', Zkd().colours.list};
    ScrScrollUp(0, 0, U16(Zkd().rows - 1), 79, 0xFFFF, cell, 0);
}

// The sign is tested first, so that the -1 of an empty row never reaches ListRecord.
bool CurrentIsFile(std::int32_t current) {
    return current >= 0 && !ListIsDirectory(*ListRecord(ToIndex(current)));
}

// A: the text viewer runs without the list memory, which is obtained and read again after.
// Returns false when the list memory cannot be had again.
bool RunAsciiView(std::int32_t current) {
    char path[kMaxSearchPath + 1];
    if (!ListEntryPath(ToIndex(current), path)) {
        ZkdBeep();
        return true;
    }
    // The path had to be built before this, since ListEntryPath reads the entry's name from the
    // list memory released here.
    ZkdRelease();
    ShowViewerScreen();
    if (AsciiView(path, Zkd().message, sizeof Zkd().message - 1) != 0) ZkdBeep();
    // The redraw that follows clears the failure text without showing it.
    Zkd().message[0] = '\0';
    if (!ZkdInit(false)) return false;
    // topIndex and barRow are left as they were, so the view returns to the same place; if the
    // list has become shorter, the redraw corrects topIndex.
    ListRead();
    return true;
}

// H: returns kListFatal when the viewer ended the program.
int RunHexView(std::int32_t current) {
    char path[kMaxSearchPath + 1];
    if (!ListEntryPath(ToIndex(current), path)) {
        ZkdBeep();
        return 0;
    }
    // The search may have left the size unread, and the viewer is given the size from the record.
    ListFillStatus(ToIndex(current), 1);
    std::uint32_t size = ListRecord(ToIndex(current))->size;
    ShowViewerScreen();
    int result = HexView(path, size);
    if (result == kHexFatal) return kListFatal;
    if (result != 0) ZkdBeep();
    return 0;
}

// Sorts the records in memory without reading the directory again. The bar keeps its screen row,
// so it may stand on another entry afterwards.
void SetOrder(std::uint16_t order) {
    Zkd().order = order;
    ListSort();
    ListRedraw();
}

}  // namespace

// With top 0, topIndex 10 and barRow 5 the entry is 10 + 5 - 2 = 13. In a list shorter than the
// page the bar can stand below the last entry, so callers must check for -1.
std::int32_t ListCurrent() {
    ZkdState& s = Zkd();
    std::int32_t index = s.window.topIndex + s.barRow - (s.window.top + 2);
    if (index < 0 || index >= static_cast<std::int32_t>(s.count)) return -1;
    return index;
}

void ListDrawWindow(const ListWindow& window) {
    const std::uint16_t top = window.top;
    const std::uint16_t left = window.left;
    const std::uint16_t bottom = U16(window.top + window.height - 1);
    const std::uint16_t right = U16(window.left + window.width - 1);
    const std::uint8_t cell[2] = {' ', window.attr};
    // The count 0xFFFF clears the whole rectangle to the cell. The title and footer are written
    // after the frame because they lie on its top and bottom rows.
    ScrScrollUp(top, left, bottom, right, 0xFFFF, cell, 0);

    DrawFrame(top, left, bottom, right);

    if (window.title != nullptr) {
        std::uint16_t length = U16(std::strlen(window.title));
        // Sets the four foreground bits and keeps the background: 0x17 becomes 0x1F. The footer's
        // colour below gets 0x0E in the same way, so 0x17 becomes 0x1E.
        std::uint8_t attr = static_cast<std::uint8_t>(window.attr | 0x0F);
        ScrWriteCharsAttr(window.title, length, top, U16(left + window.width / 2 - length / 2),
                          &attr, 0);
    }
    if (window.lines != nullptr) {
        // No count is passed: the loop stops at the first empty line, so an array without one
        // would be read past its end. The lines are not cut to the window either; its height must
        // have room for them.
        for (std::uint16_t i = 0; window.lines[i][0] != '\0'; ++i) {
            ScrWriteChars(window.lines[i], U16(std::strlen(window.lines[i])), U16(top + 1 + i),
                          U16(left + 1), 0);
        }
    }
    if (window.footer != nullptr) {
        std::uint8_t attr = static_cast<std::uint8_t>((window.attr & 0xFE) | 0x0E);
        ScrWriteCharsAttr(window.footer, U16(std::strlen(window.footer)), bottom, U16(left + 2),
                          &attr, 0);
    }
}

void ListRedraw() {
    ZkdState& s = Zkd();
    ListDrawWindow(s.window);
    WriteHeader();
    ScrWriteCharsAttr(kKeyFooter, U16(sizeof kKeyFooter - 1), U16(s.window.top + Height() - 1), 2,
                      &s.colours.header, 0);

    const std::int32_t listRows = Height() - 3;
    // For 100 entries and height 25, End gives 99 - 21 = 78, and the page shows 78 to 99. An empty
    // list gives a negative top and so 0.
    if (s.window.topIndex > LastIndex()) {
        std::int32_t top = LastIndex() - (Height() - 4);
        s.window.topIndex = top > 0 ? top : 0;
    }
    // Page up subtracts a whole page without a check and relies on this.
    if (s.window.topIndex < 0) s.window.topIndex = 0;
    // The statuses of the page in one call, before its rows are written one by one.
    ListFillStatus(ToIndex(s.window.topIndex), ToIndex(listRows));
    for (std::int32_t row = 0; row < listRows; ++row) {
        std::int32_t index = s.window.topIndex + row;
        // The rows below the last entry stay blank from the clearing in ListDrawWindow.
        if (index > LastIndex()) break;
        WriteEntryLine(ToIndex(index), s.window.top + 2 + row);
    }
    s.listShown = true;
    ListHighlight();
}

// Changes only the colours of the row, so its text stays. The message must be cleared before
// previousBarRow is updated, or the wrong row would be blanked.
void ListHighlight() {
    ZkdState& s = Zkd();
    ClearMessage();
    ScrFillAttr(&s.colours.bar, kListLineLength, U16(s.barRow), s.listColumn, 0);
    VioSetCurPos(U16(s.barRow), s.listColumn, 0);
    s.previousBarRow = s.barRow;
    ScrShow();
}

// Must run before barRow changes, otherwise the old row keeps the bar's colour.
void ListRemoveBar() {
    ZkdState& s = Zkd();
    ScrFillAttr(&s.colours.list, kListLineLength, U16(s.barRow), s.listColumn, 0);
}

// At height 25, index 10 fits the first page: topIndex 0, row 12. Index 30 goes on the last list
// row: topIndex 9, row 23, and 9 + 21 = 30.
void ListPlaceBar() {
    ZkdState& s = Zkd();
    std::int32_t index = s.rememberedIndex;
    std::int32_t firstRow = s.window.top + 2;
    if (index < Height() - 3) {
        s.window.topIndex = 0;
        s.barRow = firstRow + index;
    } else {
        s.window.topIndex = index - (Height() - 4);
        s.barRow = LastListRow();
    }
    s.rememberedIndex = 0;
}

void ListParent() {
    ZkdState& s = Zkd();
    // Taken before the pattern is overwritten, as it decides whether a root must be read again.
    bool wasAll = std::strcmp(s.pattern, "*.*") == 0;
    std::strcpy(s.pattern, "*.*");
    if (std::strlen(s.directory) <= 3) {
        // At the root the header now says "*.*": list what it says.
        if (!wasAll) {
            FullSpecFromDirectory();
            ListRead();
            s.rememberedIndex = 0;
            ListPlaceBar();
        }
        return;
    }
    char* separator = std::strrchr(s.directory, '\\');
    char left[kMaxSearchPath + 1];
    // A copy is needed: when the parent is a root, the backslash put back below writes over the
    // first character of this name in s.directory.
    std::strcpy(left, separator != nullptr ? separator + 1 : "");
    if (separator != nullptr) *separator = '\0';
    FullSpecFromDirectory();
    ListRead();
    // "C:\DOS" was cut to "C:"; this stores the root as "C:\".
    if (std::strlen(s.directory) <= 3 && s.directory[std::strlen(s.directory) - 1] != '\\') {
        std::strcat(s.directory, "\\");
    }
    s.rememberedIndex = 0;
    // Looks for the directory just left, so that the bar lands on it. Index 0 needs no test, being
    // the value already set for a name that is not found.
    for (std::int32_t i = LastIndex(); i >= 1; --i) {
        char plain[13];
        ListPlainName(ListRecord(ToIndex(i))->name, plain);
        if (std::strcmp(plain, left) == 0) {
            s.rememberedIndex = i;
            break;
        }
    }
    ListPlaceBar();
}

bool ListSubDirectory() {
    ZkdState& s = Zkd();
    std::int32_t current = ListCurrent();
    if (current < 0 || !ListIsDirectory(*ListRecord(ToIndex(current)))) return false;
    char directory[kMaxSearchPath + 1];
    // Leaves room for the four characters of "\*.*", so FullSpecFromDirectory cuts nothing off.
    // The path is built in a local buffer, so a refusal leaves directory, pattern and list
    // unchanged.
    if (!ListEntryPath(ToIndex(current), directory) ||
        std::strlen(directory) + std::strlen("\\*.*") > kMaxSearchPath) {
        ZkdBeep();  // the sub-directory's path would not fit
        return false;
    }
    std::strcpy(s.directory, directory);
    std::strcpy(s.pattern, "*.*");
    FullSpecFromDirectory();
    ListRead();
    s.rememberedIndex = 0;
    ListPlaceBar();
    return true;
}

void ListHelp() {
    ZkdState& s = Zkd();
    ListWindow help;
    help.top = 2;
    // The 13 lines of kHelpLines and the two frame rows.
    help.height = 15;
    help.left = 44;
    help.width = 35;
    help.title = " help ";
    help.footer = " Esc ";
    help.lines = kHelpLines;
    help.attr = s.colours.help;
    ListDrawWindow(help);
    ScrShow();
    while (KeyRead(0) != kKeyEsc) {
    }
    // Nothing under the help window was saved, so the whole list is painted again.
    ListRedraw();
}

int ListView() {
    ZkdState& s = Zkd();
    s.window = ListWindow{};
    s.window.height = s.rows;
    s.window.title = kListTitle;
    s.window.attr = s.colours.list;
    s.listColumn = U16(s.window.left + 1);
    if (s.listBlocks.empty() && !ZkdInit(false)) return 1;
    if (s.initialOrder != kOrderNone) s.order = s.initialOrder;
    ListRead();
    s.rememberedIndex = 0;
    ListPlaceBar();
    // Set before the first redraw, because ListHighlight may clear a message on that row.
    s.previousBarRow = s.barRow;
    ListRedraw();

    const std::uint8_t blankCell[2] = {' ', s.colours.list};
    const std::uint16_t firstRow = U16(s.window.top + 2);
    for (;;) {
        KeyCode key = KeyRead(0);
        switch (key) {
            case kKeyUp:
                // The message goes before any scrolling, which would move its text away from
                // previousBarRow. The bar's colour is removed first for the same reason: the
                // scroll would carry it along.
                ClearMessage();
                ListRemoveBar();
                if (s.barRow > firstRow) {
                    --s.barRow;
                } else if (s.window.topIndex > 0) {
                    --s.window.topIndex;
                    // Only columns 1 to 78 of the list rows move, so the frame, header and footer
                    // stay. The bar keeps its row, and the one entry that comes into view is
                    // written there.
                    ScrScrollDown(firstRow, 1, U16(LastListRow()), 78, 1, blankCell, 0);
                    WriteEntryLine(ToIndex(s.window.topIndex), s.barRow);
                }
                ListHighlight();
                break;
            case kKeyDown:
                ClearMessage();
                ListRemoveBar();
                if (s.barRow < LastListRow()) {
                    ++s.barRow;
                } else if (s.window.topIndex + Height() - 4 < LastIndex()) {
                    ++s.window.topIndex;
                    ScrScrollUp(firstRow, 1, U16(LastListRow()), 78, 1, blankCell, 0);
                    WriteEntryLine(ToIndex(s.window.topIndex + Height() - 4), s.barRow);
                }
                ListHighlight();
                break;
            case kKeyPgUp:
                s.window.topIndex -= Height() - 3;
                ListRedraw();
                break;
            case kKeyPgDn:
                // Moves only if the next page has at least one entry. With 100 entries and 22
                // rows, topIndex 66 goes to 88 and shows 88 to 99; from 88 the key does nothing.
                if (s.window.topIndex + Height() - 3 <= LastIndex()) {
                    s.window.topIndex += Height() - 3;
                    ListRedraw();
                }
                break;
            case kKeyHome:
                s.window.topIndex = 0;
                ListRedraw();
                break;
            case kKeyEnd:
                s.window.topIndex = kBeyondAnyList;
                ListRedraw();
                break;
            // Keyboards without a keypad: Backspace is keypad minus, Enter keypad plus.
            case kKeyPadMinus:
            case kKeyBackspace:
                ListParent();
                ListRedraw();
                break;
            case kKeyPadPlus:
            case kKeyEnter:
                // On false the list and the screen are unchanged, so nothing is drawn.
                if (ListSubDirectory()) ListRedraw();
                break;
            case kKeyDel:
                DeleteCurrent();
                break;
            case kKeyUpperA:
            case kKeyLowerA: {
                std::int32_t current = ListCurrent();
                if (CurrentIsFile(current)) {
                    if (!RunAsciiView(current)) return 1;
                }
                ListRedraw();
                break;
            }
            case kKeyUpperH:
            case kKeyLowerH: {
                std::int32_t current = ListCurrent();
                // Leaves at once without a redraw; after other results the list is painted over
                // the cleared viewer screen.
                if (CurrentIsFile(current) && RunHexView(current) == kListFatal) return kListFatal;
                ListRedraw();
                break;
            }
            case kKeyUpperD:
            case kKeyLowerD: SetOrder(kOrderDate); break;
            case kKeyUpperE:
            case kKeyLowerE: SetOrder(kOrderExtension); break;
            case kKeyUpperN:
            case kKeyLowerN: SetOrder(kOrderName); break;
            case kKeyF1: ListHelp(); break;
            case kKeyEsc: return 0;
            default: break;
        }
    }
}

}  // namespace zk
