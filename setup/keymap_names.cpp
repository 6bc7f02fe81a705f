// The map key-name table: the names that help files give keys, with their key codes, in the
// order in which they are searched. The arrow keys are "Shft" or "Ctrl" followed by the
// code-page-437 arrow characters 0x18 (up), 0x19 (down), 0x1A (right) and 0x1B (left).
#include "setup/keymap.h"

namespace zk {

// Supplies the one table that turns key texts into codes and codes back into names. Row order is
// part of the data: a code shared by two rows gets the name of the earlier one, so 0x3920 comes
// back as "AltSp", although "CtrlSp" is also accepted and yields the same code. The blank name
// with code 0 is the unassigned marker. The rows must number exactly kMapKeyNameCount, now 154:
// one more does not compile, while one fewer leaves a last row with a null name and code 0. The
// extern declaration in the header gives this const array external linkage, so the include has to
// stay.
const MapKeyName kMapKeyNames[kMapKeyNameCount] = {
    {"F2", 0x3C00}, {"F3", 0x3D00}, {"F4", 0x3E00}, {"F5", 0x3F00}, {"F6", 0x4000},
    {"F7", 0x4100}, {"F8", 0x4200}, {"F9", 0x4300}, {"F10", 0x4400}, {"F11", 0x8500},
    {"F12", 0x8600}, {"keypad*", 0x372A}, {"keypad/", 0xE02F}, {"keypad-", 0x4A2D},
    {"keypad+", 0x4E2B}, {"Ins", 0x5200}, {"Center", 0x4C00}, {"ShftEnter", 0xE00D},
    {"CtrlEnter", 0x1C0A}, {"ShftF1", 0x5400}, {"ShftF2", 0x5500}, {"ShftF3", 0x5600},
    {"ShftF4", 0x5700}, {"ShftF5", 0x5800}, {"ShftF6", 0x5900}, {"ShftF7", 0x5A00},
    {"ShftF8", 0x5B00}, {"ShftF9", 0x5C00}, {"ShftF10", 0x5D00}, {"ShftF11", 0x8700},
    {"ShftF12", 0x8800}, {"ShftBack", 0xE008}, {"ShftHome", 0x47E0}, {"Shft\x18", 0x48E0},
    {"ShftPgUp", 0x49E0}, {"Shft\x1B", 0x4BE0}, {"ShftNum5", 0x4CE0}, {"Shft\x1A", 0x4DE0},
    {"ShftEnd", 0x4FE0}, {"Shft\x19", 0x50E0}, {"ShftPgDn", 0x51E0}, {"ShftIns", 0x52E0},
    {"ShftDel", 0x53E0}, {"AltA", 0x1E00}, {"AltB", 0x3000}, {"AltC", 0x2E00}, {"AltD", 0x2000},
    {"AltE", 0x1200}, {"AltF", 0x2100}, {"AltG", 0x2200}, {"AltH", 0x2300}, {"AltI", 0x1700},
    {"AltJ", 0x2400}, {"AltK", 0x2500}, {"AltL", 0x2600}, {"AltM", 0x3200}, {"AltN", 0x3100},
    {"AltO", 0x1800}, {"AltP", 0x1900}, {"AltQ", 0x1000}, {"AltR", 0x1300}, {"AltS", 0x1F00},
    {"AltT", 0x1400}, {"AltU", 0x1600}, {"AltV", 0x2F00}, {"AltW", 0x1100}, {"AltX", 0x2D00},
    {"AltY", 0x1500}, {"AltZ", 0x2C00}, {"Alt0", 0x8100}, {"Alt1", 0x7800}, {"Alt2", 0x7900},
    {"Alt3", 0x7A00}, {"Alt4", 0x7B00}, {"Alt5", 0x7C00}, {"Alt6", 0x7D00}, {"Alt7", 0x7E00},
    {"Alt8", 0x7F00}, {"Alt9", 0x8000}, {"Alt-", 0x8200}, {"Alt=", 0x8300}, {"AltEnter", 0x1C00},
    {"Alt[", 0x1A00}, {"Alt]", 0x1B00}, {"Alt\\", 0x2B00}, {"AltSp", 0x3920}, {"AltF1", 0x6800},
    {"AltF2", 0x6900}, {"AltF3", 0x6A00}, {"AltF4", 0x6B00}, {"AltF5", 0x6C00}, {"AltF6", 0x6D00},
    {"AltF7", 0x6E00}, {"AltF8", 0x6F00}, {"AltF9", 0x7000}, {"AltF10", 0x7100},
    {"AltF11", 0x8B00}, {"AltF12", 0x8C00}, {"CtrlA", 0x1E01}, {"CtrlB", 0x3002},
    {"CtrlC", 0x2E03}, {"CtrlD", 0x2004}, {"CtrlE", 0x1205}, {"CtrlF", 0x2106}, {"CtrlG", 0x2207},
    {"CtrlH", 0x2308}, {"CtrlI", 0x1709}, {"CtrlJ", 0x240A}, {"CtrlK", 0x250B}, {"CtrlL", 0x260C},
    {"CtrlM", 0x320D}, {"CtrlN", 0x310E}, {"CtrlO", 0x180F}, {"CtrlP", 0x1910}, {"CtrlQ", 0x1011},
    {"CtrlR", 0x1312}, {"CtrlS", 0x1F13}, {"CtrlT", 0x1414}, {"CtrlU", 0x1615}, {"CtrlV", 0x2F16},
    {"CtrlW", 0x1117}, {"CtrlX", 0x2D18}, {"CtrlY", 0x1519}, {"CtrlZ", 0x2C1A}, {"Ctrl2", 0x0300},
    {"Ctrl6", 0x071E}, {"CtrlTab", 0x9400}, {"CtrlBack", 0x0E7F}, {"Ctrl[", 0x1A1B},
    {"Ctrl]", 0x1B1D}, {"Ctrl\\", 0x2B1C}, {"CtrlSp", 0x3920}, {"CtrlIns", 0x9200},
    {"CtrlDel", 0x9300}, {"CtrlF1", 0x5E00}, {"CtrlF2", 0x5F00}, {"CtrlF3", 0x6000},
    {"CtrlF4", 0x6100}, {"CtrlF5", 0x6200}, {"CtrlF6", 0x6300}, {"CtrlF7", 0x6400},
    {"CtrlF8", 0x6500}, {"CtrlF9", 0x6600}, {"CtrlF10", 0x6700}, {"CtrlF11", 0x8900},
    {"CtrlF12", 0x8A00}, {"CtrlHome", 0x7700}, {"CtrlPgUp", 0x8400}, {"Ctrl\x1B", 0x7300},
    {"Ctrl\x1A", 0x7400}, {"CtrlEnd", 0x7500}, {"CtrlPgDn", 0x7600}, {"Ctrl-", 0x0C1F},
    {" ", 0x0000},
};

}  // namespace zk
