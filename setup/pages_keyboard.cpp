// The two keyboard pages: " standard keyboard " (the two built-in uses of Ins and ShiftIns,
// and the standard map ZK2 that exchanges them) and " keyboard map " (the maps of the Z
// directory, the one in force, new maps, and the map editor).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "setup/keymap.h"
#include "setup/mapeditor.h"
#include "setup/menu.h"
#include "setup/page.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "setup/stores.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

// Runs the two pages that settle which keyboard map the KBD= line names. The first stores its
// choice in the flag kTogStandardKeyboard and, for the exchanged keys, has CreateStandardMap
// prepare ZK2 before the line names it. The second lists the map files, passes a chosen one to the
// editor, and reads the same flag to know what its Standard entry stands for. Both pages write
// these settings on PgUp or PgDn and leave them alone on Esc.
const char kStandardMap[] = "ZK2";

std::string ZDirectoryWithSlash() { return std::string(Setup().zDirectory) + "\\"; }

// The map named by the KBD= line, or null when there is no line.
const char* KbdName() { return SettingsValue(kFixedKbd); }

void SetKbd(const char* name) {
    if (name == nullptr) SettingsSetLine(kFixedKbd, "");
    else SettingsSetValue(kFixedKbd, name);
}

// The KBD= line of the standard keyboard: KBD=ZK2 for the second use of Ins and ShiftIns, but
// only while ZK2 exists (without it the line would name no map); otherwise no line.
void SetStandardKbd(int choice) {
    bool zk2 = choice == 1 && MapExists(ZDirectoryWithSlash().c_str(), kStandardMap);
    SetKbd(zk2 ? kStandardMap : nullptr);
}

}  // namespace

// ---- The standard keyboard ---------------------------------------------------------------

void CreateStandardMap() {
    MapEditor().order = MapSortOrder::ByKey;
    std::string directory = ZDirectoryWithSlash();
    // Only a map that is not there (or was invalid, and so was deleted) is made: a valid one
    // stays, and without ZK.HLP, or with help files that cannot be read, nothing is made.
    if (MapCheck(directory.c_str(), kStandardMap, false) != kMapNew) return;
    if (MapBuffersObtain() != 0) {
        Beep();
        return;
    }
    Map().fallback = false;
    std::string path = directory + kStandardMap;
    if (MapLoadHelp(path.c_str()) == 0 && MapLoadPairs(path.c_str()) == 0) {
        ShowWorking(1);
        // The map starts from the built-in binding (a map file left without its help file
        // is not read).
        int paste = MapFindByKeyText("ShftIns");
        int insert = MapFindByKeyText("Ins");
        // Without a function on each of the two keys there is nothing to exchange.
        if (paste >= 0 && insert >= 0) {
            MapAssignKey(static_cast<std::uint16_t>(insert), "ShftIns");
            MapAssignKey(static_cast<std::uint16_t>(paste), "Ins");
            MapSave(path.c_str());
        }
        ShowWorking(0);
    }
    MapBuffersRelease();
}

namespace {

const char* const kStandardKeyboardHelp[] = {
    " ",
    "The standard keyboard permits two choices",
    "for Ins key usage:",
    " ",
    "  Ins:       \xF1Insert/Typeover",
    "  ShiftIns:  Paste",
    " ",
    "  Ins:       Paste",
    "  ShiftIns:  \xF1Insert/Typeover",
    " ",
    "Move the lightbar to your choice.",
    "",
};

KeyCode ChooseStandardKeyboard(const Page& page) {
    int choice = StandardKeyboardShown();
    DrawPageWindow(page, " \x18 \x19 PgUp PgDn Esc ");
    for (;;) {
        for (int option = 0; option < 2; ++option) {
            const std::uint8_t* attr = &SetupAttrs.slot[option == choice ? kSlotField : kSlotEmphasis];
            auto row = static_cast<std::uint16_t>(option == 0 ? 7 : 10);
            ScrFillAttr(attr, 27, row, 34, 0);
            ScrFillAttr(attr, 27, static_cast<std::uint16_t>(row + 1), 34, 0);
        }
        VioSetCurPos(choice == 0 ? 8 : 11, 34, 0);
        ScrShow();
        KeyCode key = KeyGet(kIoWait);
        if (key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight) {
            choice ^= 1;
        } else if (key == kKeyEsc) {
            return key;
        } else if (key == kKeyPgUp || key == kKeyPgDn) {
            StandardKeyboardStore(static_cast<std::uint16_t>(choice));
            return key;
        }
    }
}

}  // namespace

std::uint16_t StandardKeyboardShown() { return TogGetFlag(kTogStandardKeyboard) == 1 ? 1 : 0; }

void StandardKeyboardStore(std::uint16_t choice) {
    TogSetFlag(kTogStandardKeyboard, choice);
    if (choice == 1) CreateStandardMap();
    // A map of the user's own that is in force stays in force.
    const char* name = KbdName();
    if (name == nullptr || std::strcmp(name, kStandardMap) == 0) SetStandardKbd(choice);
}

const Page PageStandardKeyboard =
    CustomPage(" standard keyboard ", ChooseStandardKeyboard).Help(kStandardKeyboardHelp);

// ---- The keyboard map page ---------------------------------------------------------------

namespace {

// Seven items from row 12 end on row 18, the last one inside a window whose bottom border is on
// row 19.
constexpr std::uint16_t kItemRows = 7;
constexpr std::uint16_t kFirstItemRow = 12;
constexpr std::uint16_t kItemColumn = 32;
constexpr std::size_t kNameLimit = 14;

struct MapPage {
    StringList maps{};
    std::uint16_t top = 0;
    std::uint16_t barRow = 0;
    char current[kNameLimit + 1] = "";
    // The map in force is not among the items (a read-only map, or one not there): until the
    // user moves the light bar, leaving the page keeps its KBD= line as it was.
    bool unlisted = false;

    ~MapPage() { ListFree(maps); }

    std::uint16_t Items() const { return static_cast<std::uint16_t>(ListCount(maps) + 2); }
    std::uint16_t Selected() const { return static_cast<std::uint16_t>(top + barRow); }

    // Item 0 "Standard", item 1 "New", then the map names.
    std::string Label(std::uint16_t item) const {
        if (item == 0) return "Standard";
        if (item == 1) return "New";
        std::string text = ListAt(maps, static_cast<std::uint16_t>(item - 2));
        // MINE.KBD becomes MINE, the form that is also stored in the KBD line. A name with neither
        // character comes back whole.
        return text.substr(0, text.find_first_of(".="));
    }

    void Fill() {
        ListFree(maps);
        std::string pattern = std::string(Setup().zDirectory) + "\\*.KBD";
        ListFillFromFiles(maps, pattern.c_str(), 0);
        // ZK2 is reached through the Standard entry, so it is not listed a second time under its
        // own name.
        ListRemove(maps, "ZK2.KBD");
    }

    // Fills the list and puts the light bar on the map in force.
    void Open() {
        Fill();
        if (const char* name = KbdName()) std::snprintf(current, sizeof current, "%.14s", name);
        // ZK2 is the standard map, which "Standard" stands for.
        unlisted = !PlaceBar() && !(std::strlen(current) == 3 && EqualNoCase(current, kStandardMap, 3));
    }

    // Puts the light bar on the current name; false when no item has it.
    bool PlaceBar() {
        std::size_t length = std::strlen(current);
        if (length == 0) {
            top = 0;
            barRow = 0;
            return true;
        }
        for (std::uint16_t item = 0; item < Items(); ++item) {
            std::string label = Label(item);
            if (label.size() != length || !EqualNoCase(label.c_str(), current, length)) continue;
            if (item < kItemRows) {
                top = 0;
                barRow = item;
            } else {
                barRow = kItemRows - 1;
                top = static_cast<std::uint16_t>(item - (kItemRows - 1));
            }
            return true;
        }
        return false;
    }
};

const char* const kKeyboardMapHelp[] = {
    "The light-bar designates the current",
    "keyboard map.",
    " ",
    "To create a new keyboard map select",
    "'New' and press Enter.",
    " ",
    "To modify a keyboard map select its",
    "name and press Enter.",
    "",
};

void DrawMapPage(const Page& record, const MapPage& page) {
    DrawPageWindow(record, " \x18 \x19 PgUp PgDn Enter Esc ");
    for (std::uint16_t row = 0; row < kItemRows; ++row) {
        auto item = static_cast<std::uint16_t>(page.top + row);
        if (item >= page.Items()) break;
        std::string label = page.Label(item);
        ScrWriteCharsAttr(label.c_str(), static_cast<std::uint16_t>(label.size()),
                          static_cast<std::uint16_t>(kFirstItemRow + row), kItemColumn,
                          &SetupAttrs.slot[item == 1 ? kSlotListRow : kSlotPage], 0);
    }
}

// A character that cannot stand in a file's base name, or 0 when the name is usable.
char IllegalCharacter(const char* name) {
    for (const char* p = name; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // The unsigned value keeps characters from 0x80 up from counting as control characters.
        // The period and the equals sign matter to Label as well, which cuts a name at either.
        if (c < 0x21 || c == 0x7F || std::strchr("=.\\/:*?\"<>|+,;[]", c) != nullptr) return *p;
    }
    return 0;
}

// The refusals of the name prompt cover this many cells, up to the window's frame.
constexpr std::uint16_t kMessageWidth = 28;

// The name prompt for a new map: the name typed, or "" when cancelled.
std::string AskMapName() {
    static const char* const lines[] = {"Enter a name for this keyboard map.", ""};
    static const KeyCode exitKeys[] = {kKeyEnter, kKeyEsc};
    DrawWindow(15, 32, 18, 72, SetupAttrs.slot[kSlotMainScreen], lines, nullptr, 0, " Enter Esc ");
    CursorShow();
    for (;;) {
        ScrFillChar(reinterpret_cast<const char*>(&SetupAttrs.blank), 8, 17, 34, 0);
        ScrFillAttr(&SetupAttrs.slot[kSlotReverse], 8, 17, 34, 0);
        EditBuffer[0] = '\0';
        EditLine(17, 34, 8, exitKeys, 2, nullptr);
        if (LastKey == kKeyEsc || EditBuffer[0] == '\0') return "";
        char bad = IllegalCharacter(EditBuffer);
        // The map ZK would be the standard help file itself.
        if (bad == 0 && !MapIsStandardName(EditBuffer)) return EditBuffer;
        std::string message = bad != 0 ? std::string("'") + bad + "' is an illegal character."
                                       : std::string("'") + EditBuffer + "' is an illegal name.";
        // Blank-padded, so that a shorter message covers a longer one.
        message.resize(kMessageWidth, ' ');
        ScrWriteChars(message.c_str(), kMessageWidth, 17, 43, 0);
    }
}

KeyCode ChooseKeyboardMap(const Page& record) {
    MapPage page;
    page.Open();
    for (;;) {
        DrawMapPage(record, page);
        for (;;) {
            auto row = static_cast<std::uint16_t>(kFirstItemRow + page.barRow);
            std::uint16_t item = page.Selected();
            VioSetCurPos(row, kItemColumn, 0);
            ScrFillAttr(&SetupAttrs.slot[item == 1 ? kSlotListBar : kSlotReverse], 8, row,
                        kItemColumn, 0);
            ScrShow();
            ScrFillAttr(&SetupAttrs.slot[kSlotPage], 8, row, kItemColumn, 0);
            KeyCode key = KeyGet(kIoWait);
            if (key == kKeyEsc) return key;
            if (key == kKeyUp) {
                if (page.barRow > 0) --page.barRow;
                else if (page.top > 0) --page.top;
            } else if (key == kKeyDown) {
                if (page.barRow < page.Items() - 1) {
                    if (page.barRow < kItemRows - 1) ++page.barRow;
                    else if (page.top + kItemRows < page.Items()) ++page.top;
                }
            } else if (key == kKeyPgUp || key == kKeyPgDn) {
                if (page.unlisted) return key;
                if (item == 0) KeyboardMapStore(nullptr);
                else if (item >= 2) KeyboardMapStore(page.Label(item).c_str());
                return key;
            } else if (key == kKeyEnter && item != 0) {
                std::string name = item == 1 ? AskMapName() : page.Label(item);
                if (!name.empty()) {
                    ShowWorking(1);
                    EditKeyboardMap(name.c_str(), TogGetFlag(kTogStandardKeyboard) == 1);
                    page.Fill();
                    RedrawMenu();
                    std::snprintf(page.current, sizeof page.current, "%.14s", name.c_str());
                    page.PlaceBar();
                    ShowWorking(0);
                }
                break;  // the page is drawn anew
            } else {
                continue;
            }
            if (page.Selected() != item) page.unlisted = false;
            DrawMapPage(record, page);
        }
    }
}

}  // namespace

const Page PageKeyboardMap = CustomPage(" keyboard map ", ChooseKeyboardMap).Help(kKeyboardMapHelp);

std::vector<std::string> KeyboardMapNames() {
    MapPage page;
    page.Fill();
    std::vector<std::string> names;
    for (std::uint16_t item = 2; item < page.Items(); ++item) names.push_back(page.Label(item));
    return names;
}

std::string KeyboardMapShown() {
    MapPage page;
    page.Open();
    // A map in force that the page does not list stays in force: it is told by its name.
    if (page.unlisted) return KbdName();
    return page.Label(page.Selected());
}

void KeyboardMapStore(const char* name) {
    if (name == nullptr) SetStandardKbd(TogGetFlag(kTogStandardKeyboard));
    else SetKbd(name);
}

}  // namespace zk
