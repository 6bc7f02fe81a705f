// The printer options page: margins, page size, form type, form feed and device, six fields
// of the TOG= line on one page, moved between with Up and Down.
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

enum PrinterField { kLeftMargin, kTopMargin, kPageSize, kFormType, kFormFeed, kDevice, kFields };

struct FieldPlace {
    std::uint16_t tog;
    std::uint16_t row, col;
};
const FieldPlace kPlaces[kFields] = {
    {3, 4, 46}, {4, 6, 45}, {5, 8, 44}, {7, 10, 45}, {6, 12, 61}, {8, 14, 50},
};

const char* const kDeviceNames[5] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
constexpr std::uint16_t kDeviceRow = 14;

const char* const kPrinterLines[] = {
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

std::uint16_t DeviceColumn(std::uint16_t device) {
    return static_cast<std::uint16_t>(50 + 5 * device);
}

// The stored device, LPT1 for an empty field or one outside LPT1 to COM2.
std::uint16_t StoredDevice() {
    const char* text = TogGetText(8);
    if (text && text[0] >= '0' && text[0] <= '4' && text[1] == '\0') {
        return static_cast<std::uint16_t>(text[0] - '0');
    }
    return 0;
}

void WriteValue(const char* text, std::uint16_t row, std::uint16_t col) {
    ScrWriteCharsAttr(text, static_cast<std::uint16_t>(std::strlen(text)), row, col,
                      &SetupAttrs.slot[7], 0);
}

void DrawPrinterPage() {
    DrawWindow(2, 30, 19, 74, SetupAttrs.slot[5], kPrinterLines, " printer options ", 0,
               " \x18 \x19 \x1B \x1A PgUp PgDn Esc ");
    for (int field = kLeftMargin; field <= kPageSize; ++field) {
        const char* text = TogGetText(kPlaces[field].tog);
        WriteValue(text ? text : "0", kPlaces[field].row, kPlaces[field].col);
    }
    WriteValue(TogGetFlag(7) == 0 ? "single sheet" : "continuous  ", kPlaces[kFormType].row,
               kPlaces[kFormType].col);
    WriteValue(TogGetFlag(6) == 0 ? "OFF" : "ON", kPlaces[kFormFeed].row, kPlaces[kFormFeed].col);
    // Every device name is on the page for the light bar; the stored one stands out.
    for (std::uint16_t device = 0; device < 5; ++device) {
        ScrWriteChars(kDeviceNames[device], 4, kDeviceRow, DeviceColumn(device), 0);
    }
    ScrFillAttr(&SetupAttrs.slot[7], 4, kDeviceRow, DeviceColumn(StoredDevice()), 0);
    ScrShow();
}

KeyCode EditNumberField(int field) {
    static const KeyCode exitKeys[] = {kKeyEsc, kKeyPgDn, kKeyPgUp, kKeyUp, kKeyDown};
    const FieldPlace& place = kPlaces[field];
    const char* text = TogGetText(place.tog);
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", text ? text : "0");
    ScrFillAttr(&SetupAttrs.slot[8], 2, place.row, place.col, 0);
    EditLine(place.row, place.col, 2, exitKeys, 5, nullptr);
    ScrFillAttr(&SetupAttrs.slot[7], 2, place.row, place.col, 0);
    if (LastKey != kKeyEsc) {
        long value = ParseLeadingNumber(EditBuffer);
        if (field == kLeftMargin && value < 0) value = 0;
        char stored[24];
        std::snprintf(stored, sizeof stored, "%ld", value);
        TogSetText(place.tog, stored);
    }
    return LastKey;
}

KeyCode EditChoiceField(int field) {
    const FieldPlace& place = kPlaces[field];
    const bool formType = field == kFormType;
    ScrFillChar(reinterpret_cast<const char*>(&SetupAttrs.blank), formType ? 25 : 10, place.row,
                place.col, 0);
    LeaveOnUpDown = 1;
    std::uint16_t initial = TogGetFlag(place.tog) == 0 ? 1 : 0;
    std::uint16_t choice =
        formType ? ChooseTwo(place.row, 42, "continuous", "single sheet", initial)
                 : ChooseTwo(place.row, 58, "On", "Off", initial);
    if (LastKey != kKeyEsc) TogSetFlag(place.tog, choice == 0 ? 1 : 0);
    return LastKey;
}

KeyCode EditDeviceField() {
    std::uint16_t device = StoredDevice();
    for (;;) {
        std::uint16_t col = DeviceColumn(device);
        ScrFillAttr(&SetupAttrs.slot[8], 4, kDeviceRow, col, 0);
        VioSetCurPos(kDeviceRow, col, 0);
        ScrShow();
        ScrFillAttr(&SetupAttrs.slot[5], 4, kDeviceRow, col, 0);
        KeyCode key = KeyGet(kIoWait);
        if (key == kKeyLeft) {
            device = device == 0 ? 4 : static_cast<std::uint16_t>(device - 1);
        } else if (key == kKeyRight) {
            device = device == 4 ? 0 : static_cast<std::uint16_t>(device + 1);
        } else if (key == kKeyUp || key == kKeyDown || key == kKeyPgUp || key == kKeyPgDn) {
            const char digit[2] = {static_cast<char>('0' + device), '\0'};
            TogSetText(8, digit);
            return key;
        } else if (key == kKeyEsc) {
            return key;
        }
    }
}

}  // namespace

KeyCode PagePrinterOptions() {
    int field = kLeftMargin;
    for (;;) {
        DrawPrinterPage();
        KeyCode key;
        if (field <= kPageSize) key = EditNumberField(field);
        else if (field == kDevice) key = EditDeviceField();
        else key = EditChoiceField(field);
        if (key == kKeyEsc || key == kKeyPgUp || key == kKeyPgDn) return key;
        if (key == kKeyUp) field = field == kLeftMargin ? kDevice : field - 1;
        else if (key == kKeyDown) field = field == kDevice ? kLeftMargin : field + 1;
    }
}

}  // namespace zk
