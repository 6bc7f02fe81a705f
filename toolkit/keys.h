// Keyboard input: one 16-bit KeyCode per key (scan code high, character low), the enhanced
// keyboard's extra keys folded onto the classic codes, the last key remembered, and the tone.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace zk {

using KeyCode = std::uint16_t;

enum : KeyCode {
    kKeyEnter = 0x1C0D,
    kKeyEsc = 0x011B,
    kKeyBackspace = 0x0E08,
    kKeyTab = 0x0F09,
    kKeyHome = 0x4700,
    kKeyUp = 0x4800,
    kKeyPgUp = 0x4900,
    kKeyLeft = 0x4B00,
    kKeyRight = 0x4D00,
    kKeyEnd = 0x4F00,
    kKeyDown = 0x5000,
    kKeyPgDn = 0x5100,
    kKeyIns = 0x5200,
    kKeyDel = 0x5300,
    kKeyF1 = 0x3B00,
    kKeyPadMinus = 0x4A2D,
    kKeyPadPlus = 0x4E2B,
};

// The program-wide last key read by KeyGet.
extern KeyCode LastKey;

KeyCode KeyRead(std::uint16_t noWait);
KeyCode KeyGet(std::uint16_t noWait);
void KeyDiscardTypeAhead();
// setup's keyboard map editor: tells shifted cursor-pad keys apart; never waits.
KeyCode KeyReadMarked(KeyRecord* record);
// KeyReadMarked that waits until a key arrives: the map editor has nothing to do between
// keys, and waiting costs no processor time where polling would.
KeyCode KeyReadMarkedWait(KeyRecord* record);

// The tones of the three programs.
enum : std::uint16_t {
    kBeepSetupFrequency = 300, kBeepSetupDuration = 300,
    kBeepZkdFrequency = 900, kBeepZkdDuration = 60,
    kBeepInstallFrequency = 300, kBeepInstallDuration = 110,
};
// setup's tone (300 Hz, 300 ms).
Result Beep();
// Zkd's tone (900 Hz, 60 ms).
Result ZkdBeep();
// install's tone in its two-way choice (300 Hz, 110 ms).
Result InstallBeep();

// Forgets the key record and sets LastKey to 0 (part of ToolkitReset).
void KeyboardReset();

}  // namespace zk
