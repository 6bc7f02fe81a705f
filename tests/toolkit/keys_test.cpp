// Key reading: the enhanced keyboard's folds, LastKey, the marked reader, type-ahead.
#include <gtest/gtest.h>

#include "tests/toolkit/console_fixture.h"

namespace zk {
namespace {

using KeysTest = test::ConsoleTest;

// Codes carry the scan code in the high byte and the character in the low byte, so 0x48E0 is scan
// 0x48 with character 0xE0.
struct FoldCase {
    const char* what;
    std::uint16_t pushed;
    KeyCode read;
};

// The gray and keypad forms of a key must read as one code. An 0xE0 in the character byte is
// folded only when there is a scan code: 0x48E0 becomes Up, but 0x00E0 has scan 0 and is kept as a
// typed character.
TEST_F(KeysTest, KeyReadFoldsTheEnhancedKeys) {
    const FoldCase cases[] = {
        {"gray Up", 0x48E0, kKeyUp},
        {"keypad Up", 0x4800, kKeyUp},
        {"gray Del", 0x53E0, kKeyDel},
        {"keypad Del", 0x5300, kKeyDel},
        {"keypad Enter", 0xE00D, kKeyEnter},
        {"main Enter", 0x1C0D, kKeyEnter},
        {"keypad slash", 0xE02F, 0x1C2F},
        {"letter", 0x1E61, 0x1E61},
        {"F1", 0x3B00, kKeyF1},
        // A character 0xE0 typed with Alt and the keypad stays a character.
        {"Alt+224", 0x00E0, 0x00E0},
    };
    // All keys are queued before the first read, so this loop and the next must run through the
    // cases in the same order.
    for (const FoldCase& c : cases) console->PushKey(c.pushed);
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyRead(0), c.read);
    }
    EXPECT_EQ(LastKey, 0);  // KeyRead alone leaves LastKey alone
}

// Only KeyGet records the key, and it records "none" as well. After an empty KeyGet(1), LastKey is
// 0 and the Enter read before it is forgotten.
TEST_F(KeysTest, KeyGetKeepsTheLastKeyIncludingNone) {
    console->PushKey(0xE00D);
    EXPECT_EQ(KeyGet(0), kKeyEnter);
    EXPECT_EQ(LastKey, kKeyEnter);
    EXPECT_EQ(KeyRead(1), 0);
    EXPECT_EQ(LastKey, kKeyEnter);
    EXPECT_EQ(KeyGet(1), 0);  // no key waiting
    EXPECT_EQ(LastKey, 0);
    EXPECT_EQ(console->StarvedReads(), 0);
}

struct MarkedCase {
    const char* what;
    std::uint16_t pushed;
    std::uint16_t shift;
    KeyCode read;
};

// In this reader 0xE0 in the low byte of a cursor key means Shift, whichever key block sent it.
// Plain gray Up goes from 0x48E0 to 0x4800, and Shift+keypad Up goes the other way. Enter works
// likewise: 0xE00D arrives for the keypad key but is returned only with Shift.
TEST_F(KeysTest, KeyReadMarkedTellsShiftedCursorKeysApart) {
    const MarkedCase cases[] = {
        {"Up", 0x4800, 0, 0x4800},
        {"gray Up", 0x48E0, 0, 0x4800},
        {"Shift+Up (left Shift)", 0x4800, kShiftLeft, 0x48E0},
        {"Shift+gray Up (right Shift)", 0x48E0, kShiftRight, 0x48E0},
        {"Shift+Home", 0x4700, kShiftLeft, 0x47E0},
        {"Shift+keypad 5", 0x4C00, kShiftLeft, 0x4CE0},
        {"Shift+Del", 0x53E0, kShiftLeft, 0x53E0},
        {"keypad minus", 0x4A2D, 0, 0x4A2D},
        {"Shift+keypad minus", 0x4A2D, kShiftLeft, 0x8200},
        {"keypad plus", 0x4E2B, 0, 0x4E2B},
        {"Shift+keypad plus", 0x4E2B, kShiftRight, 0x3100},
        {"keypad Enter", 0xE00D, 0, kKeyEnter},
        {"Shift+keypad Enter", 0xE00D, kShiftLeft, 0xE00D},
        {"Shift+main Enter", 0x1C0D, kShiftRight, 0xE00D},
        {"keypad slash keeps its code", 0xE02F, 0, 0xE02F},
        {"Alt+keypad 224 stays", 0x00E0, 0, 0x00E0},
        {"Ctrl+Up is not shifted", 0x8D00, kShiftCtrl, 0x8D00},
        {"Shift+letter", 0x1E41, kShiftLeft, 0x1E41},
        {"Shift+F1 outside the pad", 0x5400, kShiftLeft, 0x5400},
    };
    for (const MarkedCase& c : cases) {
        SCOPED_TRACE(c.what);
        console->PushKey(c.pushed, c.shift);
        KeyRecord record;
        EXPECT_EQ(KeyReadMarked(&record), c.read);
        // The record must hold the same code as the return value: scan 0x48 and character 0xE0
        // join to 0x48E0.
        EXPECT_EQ(record.scan << 8 | record.chr, c.read);
    }
}

// With no key waiting the result is 0 and the record keeps its old contents, so a caller must test
// the result before using the record.
TEST_F(KeysTest, KeyReadMarkedNeverWaitsAndLeavesTheRecordsFirstWord) {
    KeyRecord record;
    record.chr = 0x61;
    record.scan = 0x1E;
    EXPECT_EQ(KeyReadMarked(&record), 0);
    EXPECT_EQ(record.chr, 0x61);
    EXPECT_EQ(record.scan, 0x1E);
    EXPECT_EQ(console->StarvedReads(), 0);
}

// The first call finds nothing waiting and must come back at once instead of blocking for a key.
TEST_F(KeysTest, DiscardTypeAheadEmptiesOnlyAWaitingBuffer) {
    KeyDiscardTypeAhead();
    EXPECT_EQ(console->KeysLeft(), 0u);
    console->PushText("abc");
    KeyDiscardTypeAhead();
    EXPECT_EQ(console->KeysLeft(), 0u);
    EXPECT_EQ(KeyRead(1), 0);
}

TEST_F(KeysTest, TonesRingTheBell) {
    EXPECT_EQ(Beep(), 0);
    EXPECT_EQ(ZkdBeep(), 0);
    EXPECT_EQ(InstallBeep(), 0);
    // One bell for each of the three calls.
    EXPECT_EQ(console->Bells(), 3);
}

}  // namespace
}  // namespace zk
