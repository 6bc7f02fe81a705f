// The line editor: cursor moves, overtyping, Del, trimming, in setup's and install's forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/toolkit/console_fixture.h"

namespace zk {
namespace {

using LineEditTest = test::ConsoleTest;

// The editors get the list and its length separately, so the 2 in the calls must follow any change
// here.
constexpr KeyCode kExits[] = {kKeyEnter, kKeyEsc};

// One key or a run of typed text.
struct Input {
    // Used only while text is null; the loops that feed the console test text first.
    KeyCode key = 0;
    const char* text = nullptr;
    Input(KeyCode k) : key(k) {}          // NOLINT: tables read better without braces
    Input(const char* t) : text(t) {}     // NOLINT
};

// One editing session: the buffer before it, the keys sent, and the buffer, result and cursor
// expected after it.
struct EditCase {
    const char* what;
    const char* initial;
    std::uint16_t width;
    std::vector<Input> keys;
    const char* text;        // EditBuffer afterwards
    // The length before trailing blanks are trimmed, so it can exceed the length of text: "abc   "
    // leaves "abc" but returns 6.
    std::uint16_t result;
    std::int16_t cursor;     // cursor position variable afterwards
};

// The cursor may move past the text, and typing there fills the gap with blanks: three Rights and
// x give "   x". It never leaves the field, though. In 3 cells, a and b advance, c lands on the
// last cell and the cursor stays, so d replaces c and the text is "abd".
TEST_F(LineEditTest, SetupEditorRules) {
    const EditCase cases[] = {
        {"Enter at once", "C:\\Z", 60, {kKeyEnter}, "C:\\Z", 4, 0},
        {"Right three times then x", "", 60, {kKeyRight, kKeyRight, kKeyRight, "x", kKeyEnter},
         "   x", 4, 4},
        {"the last cell is overtyped", "", 3, {"abcd", kKeyEnter}, "abd", 3, 2},
        {"Del at the end does nothing", "abc", 10, {kKeyEnd, kKeyDel, kKeyEnter}, "abc", 3, 3},
        {"Del on the first character", "abc", 10, {kKeyDel, kKeyEnter}, "bc", 2, 0},
        {"Del in the middle", "abcd", 10, {kKeyRight, kKeyDel, kKeyDel, kKeyEnter}, "ad", 2, 1},
        {"Del on an empty text", "", 10, {kKeyDel, kKeyEnter}, "", 0, 0},
        {"Del beyond the end", "ab", 10, {kKeyRight, kKeyRight, kKeyRight, kKeyDel, kKeyEnter},
         "ab", 2, 3},
        {"trailing blanks trimmed, result before trimming", "abc   ", 10, {kKeyEsc}, "abc", 6,
         0},
        {"blanks only become one blank", "    ", 10, {kKeyEnter}, " ", 4, 0},
        {"tabs and line ends count as blanks", "ab \t\r\n", 10, {kKeyEnter}, "ab", 6, 0},
        {"leading blanks stay", "  ab", 10, {kKeyEnter}, "  ab", 4, 0},
        {"empty stays empty", "", 10, {kKeyEsc}, "", 0, 0},
        {"accented letter and Tab change nothing", "ab", 10,
         {0x0082, kKeyTab, kKeyF1, 0x1E00, kKeyEnter}, "ab", 2, 0},
        {"overtype, not insert", "abcd", 10, {kKeyRight, "XY", kKeyEnter}, "aXYd", 4, 3},
        {"Backspace only moves left", "abc", 10, {kKeyEnd, kKeyBackspace, "x", kKeyEnter},
         "abx", 3, 3},
        {"Left stops at the first cell", "abc", 10, {kKeyLeft, kKeyLeft, "x", kKeyEnter}, "xbc",
         3, 1},
        {"Home", "abc", 10, {kKeyEnd, kKeyHome, "z", kKeyEnter}, "zbc", 3, 1},
        {"End on a full field stays on the last cell", "abc", 3, {kKeyEnd, "Z", kKeyEnter},
         "abZ", 3, 2},
        {"Right stops at the last cell", "", 4,
         {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, "q", kKeyEnter}, "   q", 4, 3},
        {"typed blanks are trimmed too", "ab", 10, {kKeyEnd, "  ", kKeyEnter}, "ab", 4, 4},
        {"keys outside the exit list do not end it", "ab", 10, {kKeyPgDn, kKeyUp, kKeyEnter},
         "ab", 2, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        std::strcpy(EditBuffer, c.initial);
        for (const Input& in : c.keys) {
            if (in.text) console->PushText(in.text);
            else console->PushKey(in.key);
        }
        // EditLine reads this as the starting cell and writes the final one back, so it has to be
        // 0 again for every case.
        std::int16_t cursor = 0;
        EXPECT_EQ(EditLine(5, 10, c.width, kExits, 2, &cursor), c.result);
        EXPECT_STREQ(EditBuffer, c.text);
        EXPECT_EQ(cursor, c.cursor);
        // No key may be left over, which shows that the editor ended on the last key pushed and
        // not on an earlier one.
        EXPECT_EQ(console->KeysLeft(), 0u);
        EXPECT_EQ(console->StarvedReads(), 0);
        EXPECT_EQ(console->Bells(), 0);
    }
}

// The return value is a length, so LastKey is the only way to learn which key ended the edit.
TEST_F(LineEditTest, EndingKeyIsInLastKey) {
    std::strcpy(EditBuffer, "C:\\Z");
    console->PushKey(kKeyEnter);
    EXPECT_EQ(EditLine(5, 2, 60, kExits, 2, nullptr), 4);
    EXPECT_EQ(LastKey, kKeyEnter);
    const KeyCode pageKeys[] = {kKeyEsc, kKeyPgDn, kKeyPgUp};
    // This Enter must be swallowed; had it ended the edit, LastKey would be Enter and PgUp would
    // still be waiting.
    console->PushKey(kKeyEnter);  // not in this list
    console->PushKey(kKeyPgUp);
    EditLine(5, 2, 60, pageKeys, 3, nullptr);
    EXPECT_EQ(LastKey, kKeyPgUp);
}

// Starting at cell 2, the x replaces c and moves the cursor to 3.
TEST_F(LineEditTest, CursorVariableGivesTheStartAndIsClamped) {
    std::strcpy(EditBuffer, "abcd");
    std::int16_t cursor = 2;
    console->PushText("x");
    console->PushKey(kKeyEnter);
    EditLine(5, 10, 10, kExits, 2, &cursor);
    EXPECT_STREQ(EditBuffer, "abxd");
    EXPECT_EQ(cursor, 3);

    for (std::int16_t start : {std::int16_t{-5}, std::int16_t{40}}) {
        std::strcpy(EditBuffer, "abcd");
        cursor = start;
        console->PushKey(kKeyEnter);
        EditLine(5, 10, 6, kExits, 2, &cursor);
        // A start of -5 becomes 0. A start of 40 becomes 5, the last cell of the 6-cell field, and
        // not 4, the end of the text. On screen these are columns 10 and 15, because the field
        // begins at column 10.
        EXPECT_EQ(cursor, start < 0 ? 0 : 5);
        EXPECT_EQ(console->CursorCol(), start < 0 ? 10 : 15);
    }
}

TEST_F(LineEditTest, FieldIsBlankedAndTheTextWrittenWithoutTouchingAttributes) {
    const std::uint8_t cell[2] = {'#', 0x7E};
    // Fills 12 cells from column 10, which is 4 more than the field is wide, so that writes
    // outside the field would show.
    ScrFillCells(cell, 12, 5, 10, 0);
    std::strcpy(EditBuffer, "abc");
    console->PushKey(kKeyRight);
    console->PushKey(kKeyEsc);
    EditLine(5, 10, 8, kExits, 2, nullptr);
    // Three letters and five blanks fill the field, columns 10 to 17; the four '#' behind it must
    // survive.
    EXPECT_EQ(console->Text(5, 10, 12), "abc     ####");
    EXPECT_EQ(console->Attr(5, 10), 0x7E);
    EXPECT_EQ(console->Attr(5, 17), 0x7E);
    EXPECT_EQ(console->CursorRow(), 5);
    EXPECT_EQ(console->CursorCol(), 11);
}

// Only the cursor is held to the 4 cells. End stops on cell 3, so X replaces the 3 and gives
// "012X456789". Home and Del then remove the 0, and the whole tail moves left, including the part
// beyond the field: "12X456789", 9 characters.
TEST_F(LineEditTest, LongInitialTextIsShownInFullAndEditedOnlyInsideTheField) {
    std::strcpy(EditBuffer, "0123456789");
    console->PushKey(kKeyEnd);  // the cursor stops on the field's last cell
    console->PushText("X");
    console->PushKey(kKeyHome);
    console->PushKey(kKeyDel);
    console->PushKey(kKeyEnter);
    EXPECT_EQ(EditLine(5, 10, 4, kExits, 2, nullptr), 9);
    EXPECT_STREQ(EditBuffer, "12X456789");
    EXPECT_EQ(console->Text(5, 10, 9), "12X456789");
}

TEST_F(LineEditTest, TheTextNeverOutgrowsTheBuffer) {
    // The buffer has no zero byte, so the editor has to put one in the last place before it can
    // measure the text. That leaves room for kEditBufferSize - 1 characters.
    std::memset(EditBuffer, 'a', kEditBufferSize);  // not even terminated
    console->PushKey(kKeyEnd);
    console->PushText("bb");
    console->PushKey(kKeyEnter);
    // The width of 2000 is larger than the text can be, so the buffer and not the field sets the
    // limit. Keys typed at the end overwrite the last character instead of adding to it.
    std::uint16_t len = EditLine(0, 0, 2000, kExits, 2, nullptr);
    EXPECT_EQ(len, kEditBufferSize - 1);
    EXPECT_EQ(std::strlen(EditBuffer), kEditBufferSize - 1u);
    EXPECT_EQ(EditBuffer[kEditBufferSize - 2], 'b');
}

// The result points into the caller's list, so a repeated key gives its first position. A count of
// 0 finds nothing, even though the key stands in the first entry.
TEST_F(LineEditTest, FindKeyReturnsTheFirstEqualEntry) {
    const KeyCode keys[] = {kKeyUp, kKeyEnter, kKeyUp};
    EXPECT_EQ(FindKey(keys, kKeyUp, 3), &keys[0]);
    EXPECT_EQ(FindKey(keys, kKeyEnter, 3), &keys[1]);
    EXPECT_EQ(FindKey(keys, kKeyEsc, 3), nullptr);
    EXPECT_EQ(FindKey(keys, kKeyUp, 0), nullptr);
}

// ---- install's editor -----------------------------------------------------------------------

struct InstallCase {
    const char* what;
    const char* initial;
    std::uint16_t width;
    std::vector<Input> keys;
    const char* text;
    // The same as the length of text in every case, since this editor does not trim.
    std::uint16_t result;
    std::int16_t cursor;  // InstallEditCursor afterwards
};

// Install's editor always ends on Enter or Esc and takes no list of keys. Home, End and the page
// keys do nothing here, trailing blanks stay, and in the one-cell field e simply replaces d.
TEST_F(LineEditTest, InstallEditorRules) {
    const InstallCase cases[] = {
        {"Enter at once", "C:\\Z", 44, {kKeyEnter}, "C:\\Z", 4, 0},
        {"Esc ends too", "C:\\Z", 44, {kKeyEsc}, "C:\\Z", 4, 0},
        {"Home and End do not move", "abc", 44, {kKeyRight, kKeyEnd, kKeyHome, "X", kKeyEnter},
         "aXc", 3, 2},
        {"PgDn, Up, Down, PgUp and F1 neither end nor move", "abc", 44,
         {kKeyPgDn, kKeyUp, kKeyDown, kKeyPgUp, kKeyF1, "Y", kKeyEnter}, "Ybc", 3, 1},
        {"Backspace and Left move left", "abc", 44,
         {kKeyRight, kKeyRight, kKeyBackspace, kKeyLeft, kKeyLeft, "Z", kKeyEsc}, "Zbc", 3, 1},
        {"Del deletes", "abc", 44, {kKeyRight, kKeyDel, kKeyEnter}, "ac", 2, 1},
        {"only printable ASCII is typed", "", 44, {0x0082, kKeyTab, 0x0E7F, "a~", kKeyEnter},
         "a~", 2, 2},
        {"no trimming", "ab  ", 44, {kKeyEnter}, "ab  ", 4, 0},
        {"one-cell boot drive field", "C", 1, {"d", "e", kKeyEnter}, "e", 1, 0},
        {"Right stops at the last cell", "", 3,
         {kKeyRight, kKeyRight, kKeyRight, kKeyRight, "q", kKeyEnter}, "  q", 3, 2},
    };
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        // No case sets InstallEditCursor, yet each expects to begin in cell 0. The Y in the PgDn
        // case lands there although the case before it finished on cell 2.
        std::strcpy(InstallEditBuffer, c.initial);
        for (const Input& in : c.keys) {
            if (in.text) console->PushText(in.text);
            else console->PushKey(in.key);
        }
        EXPECT_EQ(InstallEditLine(4, 34, c.width), c.result);
        EXPECT_STREQ(InstallEditBuffer, c.text);
        EXPECT_EQ(InstallEditCursor, c.cursor);
        EXPECT_EQ(console->KeysLeft(), 0u);
        EXPECT_EQ(console->StarvedReads(), 0);
    }
}

// The two editors keep separate buffers but report the ending key through the same LastKey.
TEST_F(LineEditTest, InstallEditorShowsItsOwnBuffer) {
    std::strcpy(EditBuffer, "setup's");
    std::strcpy(InstallEditBuffer, "C:\\Z");
    console->PushKey(kKeyEnter);
    InstallEditLine(4, 34, 44);
    // The two blanks after the text come from clearing the rest of the 44-cell field.
    EXPECT_EQ(console->Text(4, 34, 6), "C:\\Z  ");
    EXPECT_STREQ(EditBuffer, "setup's");
    EXPECT_EQ(LastKey, kKeyEnter);
}

}  // namespace
}  // namespace zk
