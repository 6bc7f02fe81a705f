// The keyboard map editor: opening a map (with the question for an invalid one), the
// two-column view with its light bar, the keys that move, assign and release, the Esc menu
// with its sort orders, the question before saving, and leaving.
#include "setup/mapeditor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/process.h"
#include "setup/keymap.h"
#include "setup/menu.h"
#include "setup/setup.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

// Runs a full-screen editor over one loaded keyboard map. EditKeyboardMap opens the map through
// OpenMap, then loops: it redraws the list when needed, shows the light bar, reads a key and acts
// on the function under the bar. The list is a sorted vector of entry indices in MapEditor(), the
// state that drawing and moving share, while the texts stay in Map(). A change goes into Map()
// first; entries, display list and bar position are then derived again in that order. The buffers
// are held from OpenMap to Leave, so drawing, comparing and saving must happen in between.
constexpr std::uint16_t kListTop = 2;      // screen row of the first list row
constexpr std::uint16_t kListRows = 21;    // rows 2 to 22
constexpr std::uint16_t kLeftColumn = 2;
// The right slot covers columns 44 to 75, the left one 2 to 33. The second "Key:" stands at offset
// 42 of kHeader, which is written at column 2, so it lands on 44 as well; change the two together.
constexpr std::uint16_t kRightColumn = 44;
constexpr std::uint16_t kSlotWidth = 32;   // a function's slot: key text and name
constexpr std::uint16_t kKeyWidth = 12;    // the key text before the function name
constexpr std::uint16_t kNameWidth = 20;


const char kHeader[] = "Key:        Function:                     Key:        Function: ";
static_assert(sizeof kHeader - 1 == 64, "the header covers 64 cells");
// The blank before Del is needed: a hex escape takes in all the hex digits that follow it, so the
// D would become part of the character.
const char kFooter[] = " F1 \x18 \x19 \x1B \x1A Del PgUp PgDn Esc ";
const char kNotReassignable[] = "not a reassignable key";

const char* const kHelpLines[] = {
    " ",
    "To assign a new keystroke to a function use the up and down arrow keys to",
    "move the lightbar to the function you want to assign.  Then press the key",
    "(or key combination) you want assigned.",
    "",
};
// The first four lines stand in the order of MenuChoice, because RunMenu casts the row number to
// the choice.
const char* const kMenuLines[] = {"Sort by key", "Sort by function", "Save map", "Abandon map", ""};
const char kMenuFooter[] = " \x18 \x19 Enter Esc ";
enum MenuChoice { kMenuSortByKey, kMenuSortByFunction, kMenuSave, kMenuAbandon, kMenuBack };

std::uint16_t Length(const char* text) { return static_cast<std::uint16_t>(std::strlen(text)); }

// Folds A to Z by arithmetic, without the locale; other bytes, those above 127 included, pass
// unchanged.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Letters folded to lower case, then byte values.
int CompareFolded(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
    std::size_t n = aLength < bLength ? aLength : bLength;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes above 127 sort after the ASCII characters whether or not plain
        // char is signed.
        auto x = static_cast<unsigned char>(Fold(a[i]));
        auto y = static_cast<unsigned char>(Fold(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text comes first: F1 sorts before F10.
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

// An entry is a byte offset into the help text, hence the cast to char before adding. The text
// holds the function name, a tab and the key text; the result points into the map's buffer and is
// not a copy.
const char* EntryText(std::uint16_t entry) {
    return reinterpret_cast<const char*>(Map().help) + Map().entry[entry];
}

// The records sorted are entry indices, read with memcpy so that no alignment is assumed. The text
// of an unassigned key starts with a blank, which sorts before the other printable characters, so
// unassigned functions gather at the top.
int CompareByKey(const void* a, const void* b) {
    std::uint16_t x = 0, y = 0;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    std::size_t xLength = 0, yLength = 0;
    const char* xText = MapKeyText(x, &xLength);
    const char* yText = MapKeyText(y, &yLength);
    return CompareFolded(xText, xLength, yText, yLength);
}

// The whole entry texts: the tab sorts before every printable character, so this orders by
// function name, then by key text.
int CompareByFunction(const void* a, const void* b) {
    std::uint16_t x = 0, y = 0;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    const char* xText = EntryText(x);
    const char* yText = EntryText(y);
    return CompareFolded(xText, std::strlen(xText), yText, std::strlen(yText));
}

std::string ZPath(const char* name) { return std::string(Setup().zDirectory) + "\\" + name; }

// The display row shown at a list row of a column, or -1 when that slot is empty.
int DisplayAt(std::uint16_t row, bool right) {
    const MapEditorState& state = MapEditor();
    int position = state.top + row;
    // Tested before the right column's offset is added; otherwise a left row below the end of its
    // column would show functions of the right one. With 45 functions and 23 rows per column, the
    // last right slot would be position 45, which does not exist and gives -1.
    if (position >= state.rowsPerColumn) return -1;
    if (right) position += state.rowsPerColumn;
    return position < static_cast<int>(state.display.size()) ? position : -1;
}

std::uint16_t SlotColumn(bool right) { return right ? kRightColumn : kLeftColumn; }

void DrawSlot(std::uint16_t row, bool right) {
    std::uint16_t screenRow = static_cast<std::uint16_t>(kListTop + row);
    std::uint16_t col = SlotColumn(right);
    // The whole slot is blanked first, so a shorter text leaves no remains of the previous one and
    // an empty slot needs no more drawing.
    ScrFillChar(reinterpret_cast<const char*>(&SetupAttrs.blank), kSlotWidth, screenRow, col, 0);
    int position = DisplayAt(row, right);
    if (position < 0) return;
    std::uint16_t entry = MapEditor().display[static_cast<std::size_t>(position)];
    std::size_t keyLength = 0;
    const char* key = MapKeyText(entry, &keyLength);
    if (key[0] != ' ') {
        ScrWriteChars(key, static_cast<std::uint16_t>(keyLength < kKeyWidth ? keyLength : kKeyWidth),
                      screenRow, col, 0);
    }
    const char* name = EntryText(entry);
    const char* tab = std::strchr(name, '\t');
    if (name[0] == ' ') ++name;  // a leading blank is not shown
    // Measured from the start after the skipped blank: with the tab at offset 5 and the name
    // starting at 1, four characters are written. Nothing before the tab gives 0.
    std::size_t nameLength = tab > name ? static_cast<std::size_t>(tab - name) : 0;
    if (nameLength > kNameWidth) nameLength = kNameWidth;
    ScrWriteChars(name, static_cast<std::uint16_t>(nameLength), screenRow,
                  static_cast<std::uint16_t>(col + kKeyWidth), 0);
}

// Draws the frame again as well as the rows, which also removes a help window, menu or message
// lying over the list. Showing the result is left to the caller.
void DrawList() {
    MapEditorState& state = MapEditor();
    std::string title = std::string(" Keyboard map: ") + state.name + " ";
    DrawWindow(0, 0, 23, 79, SetupAttrs.slot[kSlotPage], nullptr, title.c_str(), 0, kFooter);
    ScrWriteCharsAttr(kHeader, Length(kHeader), 1, 2, &SetupAttrs.slot[kSlotEmphasis], 0);
    for (std::uint16_t row = 0; row < kListRows; ++row) {
        DrawSlot(row, false);
        DrawSlot(row, true);
    }
}

// The selected function's entry, or -1 on an empty slot.
int SelectedEntry() {
    const MapEditorState& state = MapEditor();
    int position = DisplayAt(state.barRow, state.right);
    return position < 0 ? -1 : state.display[static_cast<std::size_t>(position)];
}

// After a change the list is sorted anew; the light bar follows the function.
void FollowEntry(std::uint16_t entry) {
    MapEditorState& state = MapEditor();
    for (std::size_t i = 0; i < state.display.size(); ++i) {
        if (state.display[i] != entry) continue;
        auto position = static_cast<std::uint16_t>(i);
        state.right = position >= state.rowsPerColumn;
        // Undoes what DisplayAt adds: with 30 rows per column, position 47 is row 17 of the right
        // column.
        if (state.right) position = static_cast<std::uint16_t>(position - state.rowsPerColumn);
        if (position >= state.top && position < state.top + kListRows) {
            state.barRow = static_cast<std::uint16_t>(position - state.top);
        } else {
            // Outside the rows in view, the function's row becomes the first on the screen. If it
            // is in view, the list does not scroll and only the bar moves.
            state.top = position;
            state.barRow = 0;
        }
        return;
    }
}

// Keys other than Esc are read and dropped. The window stays on the screen afterwards, so the
// caller has to redraw the list.
void ShowHelp() {
    DrawWindow(1, 1, 7, 78, SetupAttrs.slot[kSlotMainScreen], kHelpLines, "  help ", 0, " Esc ");
    ScrShow();
    while (KeyGet(kIoWait) != kKeyEsc) {
    }
}

void NotReassignable() {
    const MapEditorState& state = MapEditor();
    char message[kSlotWidth + 1];
    // Padded to 32 cells so that the message covers the whole slot, the key and name under it
    // included. The caller redraws the list to bring them back.
    std::snprintf(message, sizeof message, "%-32s", kNotReassignable);
    ScrWriteCharsAttr(message, kSlotWidth, static_cast<std::uint16_t>(kListTop + state.barRow),
                      SlotColumn(state.right), &SetupAttrs.slot[kSlotMapEditor], 0);
    ScrShow();
    Beep();
    DosSleep(state.messagePauseMs);
}

// Returns the row chosen with Enter, or kMenuBack for Esc. The bar stops at the first and last row
// and does not wrap.
MenuChoice RunMenu() {
    DrawWindow(10, 32, 15, 52, SetupAttrs.slot[kSlotMainScreen], kMenuLines, nullptr, 0, kMenuFooter);
    int choice = 0;
    for (;;) {
        auto row = static_cast<std::uint16_t>(11 + choice);
        ScrFillAttr(&SetupAttrs.slot[kSlotReverse], 19, row, 33, 0);
        ScrShow();
        KeyCode key = KeyGet(kIoWait);
        // Takes the bar off the old row before the key is acted on; the next pass paints it on the
        // new row, and one ScrShow brings out both changes.
        ScrFillAttr(&SetupAttrs.slot[kSlotMainScreen], 19, row, 33, 0);
        if (key == kKeyEsc) return kMenuBack;
        if (key == kKeyEnter) return static_cast<MenuChoice>(choice);
        if (key == kKeyUp && choice > 0) --choice;
        if (key == kKeyDown && choice < 3) ++choice;
    }
}

// Asks about unassigned functions before saving: true to save.
bool ConfirmUnassigned() {
    std::uint16_t unassigned = 0;
    // Counts over all entries of the map, also those MapBuildDisplay leaves out, so the number can
    // be larger than the count of blank keys seen in the list.
    for (std::uint16_t e = 0; e < Map().entryCount; ++e) {
        std::size_t length = 0;
        if (MapKeyText(e, &length)[0] == ' ') ++unassigned;
    }
    if (unassigned == 0) return true;
    DrawWindow(10, 17, 15, 60, SetupAttrs.slot[kSlotMainScreen], nullptr, nullptr, 0, " Enter Esc ");
    char text[48];
    std::snprintf(text, sizeof text, "There are %u unassigned keys.", unsigned{unassigned});
    ScrWriteChars(text, Length(text), 13, 19, 0);
    ChoiceOnScreen(1);
    // The column follows the text's length, which grows with the digits of the count: a one-digit
    // count makes 28 characters and gives column 45.
    std::uint16_t choice = ChooseTwo(13, static_cast<std::uint16_t>(Length(text) + 17), "OK", "Redo", 0);
    ChoiceOnScreen(0);
    // Esc means the same as Redo, whichever of the two was marked; the caller then goes back to
    // editing.
    return choice == 0 && LastKey != kKeyEsc;
}

// Opens the map: false when it cannot be (the buffers are then released).
bool OpenMap(const char* name, bool fallback) {
    // From here on each failing return has to release the buffers itself, because EditKeyboardMap
    // returns without calling Leave when the map does not open.
    if (MapBuffersObtain() != 0) {
        Beep();
        return false;
    }
    MapEditorState& state = MapEditor();
    // The state object outlives a run, so order and bar position of the previous map are reset
    // here. The order has to be set before MapBuildDisplay sorts by it.
    state.order = MapSortOrder::ByKey;
    state.top = 0;
    state.barRow = 0;
    state.right = false;
    std::snprintf(state.name, sizeof state.name, "%s", name);
    ShowWorking(0);
    std::string directory = std::string(Setup().zDirectory) + "\\";
    int check = MapCheck(directory.c_str(), name, true);
    if (check == kMapDeclined || check == kMapNoStandard) {
        MapBuffersRelease();
        return false;
    }
    // The name of the standard help file, or a help file that cannot be searched for: the
    // tone, and nothing is opened, written or deleted.
    if (check == kMapStandardName || check == kMapUnreadable) {
        MapBuffersRelease();
        Beep();
        return false;
    }
    ShowWorking(1);
    // Set before loading, since the two load calls are handed nothing but the path.
    Map().fallback = fallback;
    std::string path = ZPath(name);
    // A file of the map that cannot be read whole: the tone, and the editor does not open
    // (a map opened without its pairs or its key texts would be saved over the user's).
    if (MapLoadHelp(path.c_str()) != 0 || MapLoadPairs(path.c_str()) != 0) {
        ShowWorking(0);
        MapBuffersRelease();
        Beep();
        return false;
    }
    CursorHide();
    MapBuildDisplay();
    ShowWorking(0);
    return true;
}

// Ends a run that did open. It comes after MapSave, because the map's contents are given up here.
void Leave() {
    RedrawMenu();
    MapBuffersRelease();
    CursorShow();
}

}  // namespace

MapEditorState& MapEditor() {
    // Created on the first call and kept until the program ends, so messagePauseMs holds its value
    // from one run to the next.
    static MapEditorState state;
    return state;
}

bool MapAskRebuild(const char* name) {
    // The first line is a blank one that keeps row 15 free for the sentence with the map's name,
    // written separately below.
    static const char* const lines[] = {" ", "Do you want to rebuild it?", ""};
    DrawWindow(14, 32, 17, 72, SetupAttrs.slot[kSlotMainScreen], lines, nullptr, 0, " Enter Esc ");
    std::string text = std::string("The keyboard map ") + name + " is invalid.";
    ScrWriteChars(text.c_str(), static_cast<std::uint16_t>(text.size()), 15, 34, 0);
    ChoiceOnScreen(1);
    std::uint16_t choice = ChooseTwo(16, 58, "Yes", "No", 0);
    ChoiceOnScreen(0);
    return choice == 0 && LastKey != kKeyEsc;
}

void MapBuildDisplay() {
    MapEditorState& state = MapEditor();
    const KeyMap& map = Map();
    state.display.clear();
    for (std::uint16_t e = 0; e < map.entryCount; ++e) {
        if (map.standard[e] == 0) continue;
        bool seen = false;
        for (std::uint16_t earlier = 0; earlier < e && !seen; ++earlier)
            seen = map.group[earlier] == map.group[e];
        // Only an entry with no earlier member of its group is listed: if 3 and 7 share a group
        // and both have a nonzero standard value, the list gets 3 alone.
        if (!seen) state.display.push_back(e);
    }
    // front() and back() must not be called on an empty vector, and a single record needs no
    // sorting. The sort takes the addresses of the first and the last record, not one past the
    // end.
    if (state.display.size() > 1) {
        std::uint8_t work[kSortWorkSize];
        SortRecords(sizeof(std::uint16_t), &state.display.front(), &state.display.back(),
                    state.order == MapSortOrder::ByKey ? CompareByKey : CompareByFunction, work);
    }
    // Rounded up, so an odd count puts the extra function in the left column: 45 gives 23 rows. An
    // empty list gives 0, and DisplayAt then reports each slot as empty.
    state.rowsPerColumn = static_cast<std::uint16_t>((state.display.size() + 1) / 2);
}

void EditKeyboardMap(const char* name, bool fallback) {
    if (!OpenMap(name, fallback)) return;
    MapEditorState& state = MapEditor();
    KeyRecord record{};
    // -1 equals no value of the unsigned top, so it forces a redraw. It is set again below
    // wherever something has covered or changed the list.
    int drawnTop = -1;
    for (;;) {
        if (drawnTop != state.top) {
            DrawList();
            drawnTop = state.top;
        }
        auto barRow = static_cast<std::uint16_t>(kListTop + state.barRow);
        ScrFillAttr(&SetupAttrs.slot[kSlotReverse], kSlotWidth, barRow, SlotColumn(state.right), 0);
        ScrShow();
        // Taken back right after showing, before the key can move the bar. The change comes out
        // with the next ScrShow, together with the new bar.
        ScrFillAttr(&SetupAttrs.slot[kSlotPage], kSlotWidth, barRow, SlotColumn(state.right), 0);
        KeyCode key = KeyReadMarkedWait(&record);
        std::uint16_t rows = state.rowsPerColumn;
        // The top at which the last row stands at the bottom of the screen: 30 rows give 9, and 21
        // or fewer give 0.
        std::uint16_t lastTop = rows > kListRows ? static_cast<std::uint16_t>(rows - kListRows) : 0;
        bool changed = false;
        int entry = SelectedEntry();
        switch (key) {
            case kKeyF1:
                ShowHelp();
                drawnTop = -1;
                break;
            case kKeyHome:
                state.top = 0;
                state.barRow = 0;
                break;
            case kKeyEnd:
                state.top = lastTop;
                state.barRow = 0;
                break;
            case kKeyUp:
                if (state.barRow > 0) --state.barRow;
                else if (state.top > 0) --state.top;
                break;
            case kKeyDown:
                // The bar moves first and the list scrolls once it is on the bottom row. It may
                // rest on an empty slot, where SelectedEntry gives -1 and Del and assigning do
                // nothing.
                if (state.barRow < kListRows - 1) ++state.barRow;
                else if (state.top + kListRows < rows) ++state.top;
                break;
            case kKeyPgUp:
                // The test keeps the unsigned subtraction from wrapping: top 30 goes to 9, top 15
                // to 0.
                state.top = state.top <= kListRows ? 0 : static_cast<std::uint16_t>(state.top - kListRows);
                break;
            case kKeyPgDn:
                // Moves by a full page and may pass lastTop: with 50 rows the top goes 0, 21, 42
                // and stops, showing the last eight rows.
                if (state.top < lastTop) state.top = static_cast<std::uint16_t>(state.top + kListRows);
                break;
            case kKeyLeft:
            case kKeyRight:
                state.right = !state.right;
                break;
            case kKeyDel:
                if (entry >= 0) {
                    MapReleaseKey(static_cast<std::uint16_t>(entry));
                    changed = true;
                }
                break;
            case kKeyEsc: {
                MenuChoice choice = RunMenu();
                if (choice == kMenuSortByKey || choice == kMenuSortByFunction) {
                    state.order = choice == kMenuSortByKey ? MapSortOrder::ByKey
                                                           : MapSortOrder::ByFunction;
                    // Only the order changes here; the bar stays at its place on the screen and
                    // may stand on another function afterwards.
                    MapBuildDisplay();
                } else if (choice == kMenuSave) {
                    if (ConfirmUnassigned()) {
                        MapSave(ZPath(state.name).c_str());
                        Leave();
                        return;
                    }
                } else if (choice == kMenuAbandon) {
                    Leave();
                    return;
                }
                drawnTop = -1;
                break;
            }
            // Keys with a case above act as commands and never reach this point, so they cannot be
            // assigned from here.
            default:
                if (entry < 0) break;
                if (const char* keyName = MapKeyNameOf(key)) {
                    MapAssignKey(static_cast<std::uint16_t>(entry), keyName);
                    changed = true;
                } else {
                    NotReassignable();
                    drawnTop = -1;
                }
                break;
        }
        if (changed) {
            // The order matters: the entry texts are rebuilt first, the list is sorted by them,
            // and only then can the function's new position be found.
            MapBuildEntries();
            MapBuildDisplay();
            FollowEntry(static_cast<std::uint16_t>(entry));
            drawnTop = -1;
        }
        KbdFlushBuffer(0);  // each key press is one action
    }
}

}  // namespace zk
