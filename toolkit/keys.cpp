// Key reading: one KeyCode per key record, the enhanced keyboard's keys folded onto the
// classic codes, LastKey, type-ahead discarding, the marked reader and the tones.
#include "toolkit/keys.h"

#include "platform/console.h"
#include "platform/process.h"

namespace zk {

KeyCode LastKey = 0;

namespace {

// The program's key record.
KeyRecord keyRecord;

KeyCode MakeCode(const KeyRecord& record) {
    return static_cast<KeyCode>(record.scan << 8 | record.chr);
}

}  // namespace

KeyCode KeyRead(std::uint16_t noWait) {
    KbdCharIn(&keyRecord, noWait ? kIoNoWait : kIoWait, 0);
    if ((keyRecord.status & kKeyComplete) == 0) return 0;
    std::uint8_t chr = keyRecord.chr;
    std::uint8_t scan = keyRecord.scan;
    // A gray cursor-pad key reads like its keypad twin. A character 0xE0 typed with Alt and
    // the keypad has scan 0 and stays a character, so that it is not lost as "no key".
    if (chr == 0xE0 && scan != 0) chr = 0;
    // Keypad Enter and keypad slash.
    if (scan == 0xE0) scan = 0x1C;
    return static_cast<KeyCode>(scan << 8 | chr);
}

KeyCode KeyGet(std::uint16_t noWait) {
    LastKey = KeyRead(noWait);
    return LastKey;
}

void KeyDiscardTypeAhead() {
    KeyRecord peeked;
    KbdPeek(&peeked, 0);
    if (peeked.status == kKeyComplete) KbdFlushBuffer(0);
}

namespace {

// The marked code of a complete key record, also stored in the record's first word.
KeyCode MarkRecord(KeyRecord* record) {
    KeyCode code = MakeCode(*record);
    if (record->chr == 0xE0 && record->scan != 0) {
        code = static_cast<KeyCode>(code & 0xFF00);
    } else if (code == 0xE00D) {
        code = kKeyEnter;
    }
    if ((record->shift & (kShiftRight | kShiftLeft)) != 0) {
        if (code == kKeyEnter) {
            code = 0xE00D;
        } else if (code >= 0x4700 && code <= 0x53E0) {
            code = static_cast<KeyCode>((code & 0xFF00) | 0xE0);
            if (code == 0x4AE0) code = 0x8200;       // Shift+keypad minus
            else if (code == 0x4EE0) code = 0x3100;  // Shift+keypad plus
        }
    }
    record->chr = static_cast<std::uint8_t>(code & 0xFF);
    record->scan = static_cast<std::uint8_t>(code >> 8);
    return code;
}

}  // namespace

KeyCode KeyReadMarked(KeyRecord* record) {
    std::uint8_t oldChr = record->chr;
    std::uint8_t oldScan = record->scan;
    KbdCharIn(record, kIoNoWait, 0);
    if ((record->status & kKeyComplete) == 0) {
        record->chr = oldChr;
        record->scan = oldScan;
        return 0;
    }
    return MarkRecord(record);
}

KeyCode KeyReadMarkedWait(KeyRecord* record) {
    KeyCode code = KeyReadMarked(record);
    while (code == 0) {
        KbdCharIn(record, kIoWait, 0);
        if ((record->status & kKeyComplete) != 0) code = MarkRecord(record);
    }
    return code;
}

Result Beep() {
    DosBeep(kBeepSetupFrequency, kBeepSetupDuration);
    return 0;
}

Result ZkdBeep() {
    DosBeep(kBeepZkdFrequency, kBeepZkdDuration);
    return 0;
}

Result InstallBeep() {
    DosBeep(kBeepInstallFrequency, kBeepInstallDuration);
    return 0;
}

void KeyboardReset() {
    keyRecord = KeyRecord{};
    LastKey = 0;
}

}  // namespace zk
