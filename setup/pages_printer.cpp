// The printer options page: margins, page size, form type, form feed and device, six fields
// of the TOG= line on one page, moved between with Up and Down.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "setup/page.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "setup/stores.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

// Plain int positions let Up and Down step through the fields by one. The number fields must come
// first, from kLeftMargin to kPageSize, because the page tells them from the rest with "field <=
// kPageSize".
constexpr int kLeftMargin = kPrinterLeftMargin, kPageSize = kPrinterPageSize,
              kFormType = kPrinterFormType, kFormFeed = kPrinterFormFeed,
              kDevice = kPrinterDevice, kFields = kPrinterOptions;

struct FieldPlace {
    TogField tog;
    std::uint16_t row, col;
};
// Indexed by field position and by PrinterOption alike, so the entries must keep that order. The
// store functions use the same table, and a swapped pair would write one setting into another's
// field.
const FieldPlace kPlaces[kFields] = {
    {kTogLeftMargin, 4, 46}, {kTogTopMargin, 6, 45},  {kTogPageSize, 8, 44},
    {kTogFormType, 10, 45},  {kTogFormFeed, 12, 61}, {kTogPrinterDevice, 14, 50},
};

constexpr std::uint16_t kDevices = 5;
const char* const kDeviceNames[kDevices] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
// The names are 4 cells wide and the columns 5 apart, which leaves one blank between names. Column
// 50 and kDeviceRow repeat the device entry of kPlaces and have to move with it.
const std::uint16_t kDeviceColumns[kDevices] = {50, 55, 60, 65, 70};
constexpr std::uint16_t kDeviceRow = 14;

const char* const kPrinterHelp[] = {
    " ",
    "Left margin =",
    " ",
    "Top margin =",
    " ",
    "Page size =",
    " ",
    "Form type is",
    " ",
    "Form feed at end of print is",
    " ",
    "Printer device is",
    " ",
    "",
};

// The stored device, LPT1 for an empty field or one outside LPT1 to COM2.
std::uint16_t StoredDevice() {
    // The field holds an index into kDeviceNames as one digit: "3" gives COM1, while "7" and "12"
    // both give 0. Callers index five-entry tables with the result, so it must stay below
    // kDevices.
    const std::string text = TogGetText(kTogPrinterDevice);
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '4') {
        return static_cast<std::uint16_t>(text[0] - '0');
    }
    return 0;
}

void WriteValue(const char* text, std::uint16_t row, std::uint16_t col) {
    ScrWriteCharsAttr(text, static_cast<std::uint16_t>(std::strlen(text)), row, col,
                      &SetupAttrs.slot[kSlotEmphasis], 0);
}

void DrawPrinterPage(const Page& page) {
    DrawPageWindow(page, " \x18 \x19 \x1B \x1A PgUp PgDn Esc ");
    for (int field = kLeftMargin; field <= kPageSize; ++field) {
        const std::string text = TogGetText(kPlaces[field].tog);
        WriteValue(text.empty() ? "0" : text.c_str(), kPlaces[field].row, kPlaces[field].col);
    }
    // Both texts are 12 characters long, the shorter one padded with blanks, so either fully
    // covers the other.
    WriteValue(TogGetFlag(kTogFormType) == 0 ? "single sheet" : "continuous  ", kPlaces[kFormType].row,
               kPlaces[kFormType].col);
    WriteValue(TogGetFlag(kTogFormFeed) == 0 ? "OFF" : "ON", kPlaces[kFormFeed].row, kPlaces[kFormFeed].col);
    // Every device name is on the page for the light bar; the stored one stands out.
    for (std::uint16_t device = 0; device < kDevices; ++device) {
        ScrWriteChars(kDeviceNames[device], 4, kDeviceRow, kDeviceColumns[device], 0);
    }
    // Only the attribute changes here, so the names must already be written. A stored "2"
    // highlights the 4 cells from column 60.
    ScrFillAttr(&SetupAttrs.slot[kSlotEmphasis], 4, kDeviceRow, kDeviceColumns[StoredDevice()], 0);
    ScrShow();
}

KeyCode EditNumberField(int field) {
    static const KeyCode exitKeys[] = {kKeyEsc, kKeyPgDn, kKeyPgUp, kKeyUp, kKeyDown};
    const FieldPlace& place = kPlaces[field];
    const auto option = static_cast<PrinterOption>(field);
    // EditLine gets no buffer argument; the text goes in and comes back through the shared
    // EditBuffer, which must be filled before the call and read before another editor reuses it.
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", PrinterNumberShown(option).c_str());
    ScrFillAttr(&SetupAttrs.slot[kSlotField], kPrinterNumberWidth, place.row, place.col, 0);
    EditLine(place.row, place.col, kPrinterNumberWidth, exitKeys, 5, nullptr);
    ScrFillAttr(&SetupAttrs.slot[kSlotEmphasis], kPrinterNumberWidth, place.row, place.col, 0);
    // Esc drops only this field's edit. Fields left earlier with another key have already been
    // stored.
    if (LastKey != kKeyEsc) PrinterNumberStore(option, EditBuffer);
    return LastKey;
}

KeyCode EditChoiceField(int field) {
    const FieldPlace& place = kPlaces[field];
    const bool formType = field == kFormType;
    // Clears the value drawn by DrawPrinterPage before the two labels appear: 25 cells from column
    // 45 for the form type, 10 from column 61 for the form feed.
    ScrFillChar(reinterpret_cast<const char*>(&SetupAttrs.blank), formType ? 25 : 10, place.row,
                place.col, 0);
    const auto option = static_cast<PrinterOption>(field);
    std::uint16_t initial = PrinterChoiceShown(option);
    // Up and Down store the choice and move to the neighbouring field.
    std::uint16_t choice = ChooseTwo(place.row, formType ? 42 : 58, PrinterChoice(option, 0),
                                     PrinterChoice(option, 1), initial, kLeaveOnUpDown);
    if (LastKey != kKeyEsc) PrinterChoiceStore(option, choice);
    return LastKey;
}

// Left and Right move the bar among the devices, which leaves Up and Down free as exit keys for
// changing fields. The bar updates device in place, and it is stored on every exit but Esc.
KeyCode EditDeviceField() {
    static const KeyCode kExitKeys[] = {kKeyUp, kKeyDown, kKeyPgUp, kKeyPgDn, kKeyEsc};
    std::uint16_t device = StoredDevice();
    LightBar bar;
    bar.count = kDevices;
    bar.row = kDeviceRow;
    bar.cols = kDeviceColumns;
    bar.width = 4;
    bar.previous = kKeyLeft;
    bar.next = kKeyRight;
    bar.exitKeys = kExitKeys;
    bar.exitCount = 5;
    KeyCode key = RunLightBar(bar, device);
    if (key != kKeyEsc) PrinterChoiceStore(kPrinterDevice, device);
    return key;
}

KeyCode EditPrinterOptions(const Page& page) {
    int field = kLeftMargin;
    for (;;) {
        // Redrawing on each pass reads the settings again, so a number just stored shows in its
        // final form.
        DrawPrinterPage(page);
        KeyCode key;
        if (field <= kPageSize) key = EditNumberField(field);
        else if (field == kDevice) key = EditDeviceField();
        else key = EditChoiceField(field);
        if (key == kKeyEsc || key == kKeyPgUp || key == kKeyPgDn) return key;
        // The fields form a ring: Up from the left margin goes to the device, and Down from the
        // device goes back to the left margin.
        if (key == kKeyUp) field = field == kLeftMargin ? kDevice : field - 1;
        else if (key == kKeyDown) field = field == kDevice ? kLeftMargin : field + 1;
    }
}

}  // namespace

const Page PagePrinterOptions = CustomPage(" printer options ", EditPrinterOptions).Help(kPrinterHelp);

// Gives null for a number option or an index past the last choice, so callers must check before
// using the text.
const char* PrinterChoice(PrinterOption option, std::uint16_t index) {
    static const char* const kFormTypes[] = {"continuous", "single sheet"};
    static const char* const kOnOff[] = {"On", "Off"};
    if (option == kPrinterFormType && index < 2) return kFormTypes[index];
    if (option == kPrinterFormFeed && index < 2) return kOnOff[index];
    if (option == kPrinterDevice && index < kDevices) return kDeviceNames[index];
    return nullptr;
}

std::string PrinterNumberShown(PrinterOption option) {
    const std::string text = TogGetText(kPlaces[option].tog);
    return text.empty() ? "0" : text;
}

std::uint16_t PrinterChoiceShown(PrinterOption option) {
    if (option == kPrinterDevice) return StoredDevice();
    // Index 0 is the "continuous" or "On" label and stands for a nonzero flag; a zero flag gives
    // index 1. PrinterChoiceStore applies the reverse mapping, so the two must change together.
    return TogGetFlag(kPlaces[option].tog) == 0 ? 1 : 0;
}

// Text without a leading number is stored as 0, and "12x" as 12. A typed "-3" becomes 0 for the
// left margin.
void PrinterNumberStore(PrinterOption option, const char* typed) {
    long value = ParseLeadingNumber(typed);
    if (option == kPrinterLeftMargin && value < 0) value = 0;
    char stored[24];
    std::snprintf(stored, sizeof stored, "%ld", value);
    TogSetText(kPlaces[option].tog, stored);
}

void PrinterChoiceStore(PrinterOption option, std::uint16_t index) {
    if (option == kPrinterDevice) {
        // The index must be 0 to 4, since StoredDevice reads back just those digits. Index 4 is
        // stored as "4", which is COM2.
        const char digit[2] = {static_cast<char>('0' + index), '\0'};
        TogSetText(kTogPrinterDevice, digit);
    } else {
        TogSetFlag(kPlaces[option].tog, index == 0 ? 1 : 0);
    }
}

}  // namespace zk
