// Macro sets: the .SET file read and written, the set editor, the page of sets (written and
// deleted on disk at once) and the default set page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "setup/macrosets.h"
#include "setup/menu.h"
#include "setup/pages.h"
#include "setup/setup.h"
#include "tests/setup/lists_fixture.h"
#include "toolkit/toolkit.h"

namespace zk::test {
namespace {

// Checks macro sets from the file up to the pages, comparing what the code under test returns and
// draws with the raw bytes on disk. The fixture points MAC= at a directory in the test tree. Tests
// there put set files down directly, queue the keys first and then call the editor or a page,
// which uses those keys up. Checks of the screen are hooked in before the call, because that
// screen exists only while the call runs. The hooks go by the number of the key read, so adding or
// removing a queued key shifts them.
class MacroSetsTest : public ListPagesTest {
protected:
    void SetUp() override {
        ListPagesTest::SetUp();
        LoadEnv("MAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\n");
    }
    // Writes the bytes as given, past the code under test, so a test can start from a line that
    // the editor itself would not save.
    void WriteSet(const std::string& name, const std::string& content) {
        dir.Write("ZK/MAC/" + name, content);
    }
    // Gives the raw file, line end included, so the tests can tell a normalised line from one left
    // alone.
    std::string ReadSet(const std::string& name) { return dir.Read("ZK/MAC/" + name); }
    bool SetExists(const std::string& name) { return dir.Exists("ZK/MAC/" + name); }
};

// Ten fields come back. A blank goes in after a comma that has nothing behind it: "A,B" becomes A,
// B and eight blank fields. An empty first field stays empty, so a missing file gives a line that
// starts with a comma. The comma after the tenth field is there only when the file had ten or more
// fields.
TEST_F(MacroSetsTest, ReadNormalisesTheLine) {
    struct Case {
        const char* name;
        std::string content;   // none when empty: the file is not made
        const char* line;
    } cases[] = {
        {"a missing file is the empty set", "", ", , , , , , , , , "},
        {"empty fields get a blank", "EDIT,,FIND\r\n", "EDIT, ,FIND, , , , , , , "},
        {"a full line stays", "EDIT, ,FIND, , , , , , , ,\r\n", "EDIT, ,FIND, , , , , , , ,"},
        {"no line end", "A,B", "A,B, , , , , , , , "},
        {"a line end of LF alone", "A,B\n", "A,B, , , , , , , , "},
        {"only the first line", "A\r\nB,C\r\n", "A, , , , , , , , , "},
        {"commas only", ",,,,,,,,,,,,,,\r\n", ", , , , , , , , , ,"},
        {"a trailing comma gets its blank too", "A,B,\r\n", "A,B, , , , , , , , "},
        {"past the tenth field is not kept", "1,2,3,4,5,6,7,8,9,10,11,12\r\n",
         "1,2,3,4,5,6,7,8,9,10,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.MakeDir("ZK/MAC");
        if (!c.content.empty()) WriteSet("T.SET", c.content);
        EXPECT_EQ(ReadMacroSetFile("T.SET"), c.line);
        std::remove((dir / "ZK/MAC/T.SET").c_str());
    }
    // Without MAC= the sets are looked for in the Z directory's MAC directory.
    SettingsSetLine(kFixedMac, "");
    // The helper writes to ZK/MAC whatever the settings say, so finding X,Y here proves that the
    // fallback leads to the same directory.
    WriteSet("U.SET", "X,Y\r\n");
    EXPECT_EQ(MacroDirectory(), "C:\\ZK\\MAC");
    EXPECT_EQ(ReadMacroSetFile("U.SET"), "X,Y, , , , , , , , ");
    // A backslash at the end of MAC= must not be doubled when the file name is joined on.
    SettingsSetLine(kFixedMac, "MAC=C:\\ZK\\MAC\\");
    EXPECT_EQ(MacroPath("U.SET"), "C:\\ZK\\MAC\\U.SET");
}

// The line is passed without a line end, and the write adds CR LF.
TEST_F(MacroSetsTest, WriteReplacesTheFileAndKeepsItOnFailure) {
    WriteSet("EDIT.SET", "OLD, , , , , , , , , ,\r\n");
    EXPECT_EQ(WriteMacroSetFile("EDIT.SET", "NEW, , , , , , , , , ,"), 0);
    EXPECT_EQ(ReadSet("EDIT.SET"), "NEW, , , , , , , , , ,\r\n");
    // A directory that cannot be written: 1, and the old set as it was.
    chmod((dir / "ZK/MAC").c_str(), 0555);
    // access asks about the file, not about the directory that lost its write bits, so it cannot
    // tell by itself whether the write will fail. The user id settles it, as root is not held back
    // by the mode.
    if (access((dir / "ZK/MAC/EDIT.SET").c_str(), W_OK) == 0 && getuid() == 0) {
        // root writes anyway; make the directory go instead.
        chmod((dir / "ZK/MAC").c_str(), 0755);
    } else {
        // The directory's mode stops a write that needs a new entry there. It would not stop one
        // that opened the old file in place, so the 1 depends on how the set is replaced.
        EXPECT_EQ(WriteMacroSetFile("EDIT.SET", "LOST, , , , , , , , , ,"), 1);
        EXPECT_EQ(ReadSet("EDIT.SET"), "NEW, , , , , , , , , ,\r\n");
        chmod((dir / "ZK/MAC").c_str(), 0755);
    }
    // A directory that does not exist fails for root too, so this part runs for every user.
    SettingsSetLine(kFixedMac, "MAC=C:\\ZK\\NOWHERE");
    EXPECT_EQ(WriteMacroSetFile("EDIT.SET", "X,"), 1);
}

TEST_F(MacroSetsTest, MacroFileExistsLooksForTheCompiledMacro) {
    WriteSet("EDIT.MAC", "xx");
    // A directory with a fitting name must not count as a macro.
    dir.MakeDir("ZK/MAC/DIR.MAC");
    EXPECT_EQ(MacroFileExists("EDIT"), 1);
    EXPECT_EQ(MacroFileExists("edit"), 1);
    EXPECT_EQ(MacroFileExists("FIND"), 0);
    EXPECT_EQ(MacroFileExists("DIR"), 0);
    // EDIT.MAC would match both this pattern and E?IT, so a 0 shows that wildcards are not
    // expanded.
    EXPECT_EQ(MacroFileExists("*"), 0);
    EXPECT_EQ(MacroFileExists("E?IT"), 0);
}

TEST_F(MacroSetsTest, TheEditorShowsTheFieldsAndMarksMissingMacros) {
    WriteSet("EDIT.MAC", "xx");
    WriteSet("WORK.SET", "EDIT,,FIND\r\n");
    LookAt(0, [&] {
        EXPECT_EQ(At(2, 40, 24), " assign macro set: WORK ");
        EXPECT_EQ(At(4, 32, 38), "Enter the name of a macro file next to");
        EXPECT_EQ(At(9, 32, 9), "Alt1 EDIT");
        // EDIT.MAC exists, so the message area beside Alt1 is blank. FIND has no such file and
        // gets the message two rows down. Alt2 is blank and gets none.
        EXPECT_EQ(At(9, 47, 20), "                    ");
        EXPECT_EQ(At(10, 32, 6), "Alt2  ");
        EXPECT_EQ(At(11, 32, 9), "Alt3 FIND");
        EXPECT_EQ(At(11, 47, 20), "macro file not found");
        EXPECT_EQ(At(17, 32, 4), "Alt9");
        EXPECT_EQ(At(20, 32, 13), " \x18 \x19 End Esc ");
        // The bar is eight cells wide, columns 37 to 44, the longest name a field holds. It starts
        // on Alt1, and the Alt3 row has the plain attribute.
        for (std::uint16_t col = 37; col < 45; ++col) EXPECT_EQ(screen.Attr(9, col), 0x7E);
        EXPECT_EQ(screen.Attr(11, 37), 0x6E);
    });
    Press({kKeyEsc});
    EXPECT_FALSE(EditMacroSet("WORK.SET", ReadMacroSetFile("WORK.SET")));
    // The editor was given the normalised line, yet the file still has its empty second field: Esc
    // writes nothing, not even the normalised form.
    EXPECT_EQ(ReadSet("WORK.SET"), "EDIT,,FIND\r\n");
}

// The saved line has a comma after the tenth field even where the line read had none. Typing
// replaces the character under the cursor, so X on EDIT gives XDIT, and four Dels empty the field,
// which is stored as one blank.
TEST_F(MacroSetsTest, TheEditorSavesWithEndAndLeavesTheFileOnEsc) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;  // 0 types the case's text
        std::string typed;
        bool written;
        const char* content;
    } cases[] = {
        {"End writes the normalised line", {kKeyEnd}, "", true, "EDIT, ,FIND, , , , , , , ,\r\n"},
        {"a cleared field stores a blank", {kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyEnd}, "", true,
         " , ,FIND, , , , , , , ,\r\n"},
        {"a macro typed on Alt2", {kKeyDown, 0, kKeyEnd}, "grep", true,
         "EDIT,grep,FIND, , , , , , , ,\r\n"},
        {"Up from Alt1 stays on Alt1", {kKeyUp, 0, kKeyEnd}, "X", true,
         "XDIT, ,FIND, , , , , , , ,\r\n"},
        {"Esc leaves the file as it was", {kKeyDown, 0, kKeyEsc}, "grep", false, "EDIT,,FIND\r\n"},
    };
    // A damaged line with an '=' is all fields.
    WriteSet("EQ.SET", "A=B,C\r\n");
    Press({kKeyEnd});
    EXPECT_TRUE(EditMacroSet("EQ.SET", ReadMacroSetFile("EQ.SET")));
    EXPECT_EQ(ReadSet("EQ.SET"), "A=B,C, , , , , , , , ,\r\n");
    // A set of fewer fields that ends in a comma keeps every key in its place.
    WriteSet("SHORT.SET", "A,B,\r\n");
    // Three Downs go from Alt1 to Alt4. D must land in the fourth field, with the third still a
    // blank between B and D.
    Press({kKeyDown, kKeyDown, kKeyDown});
    Type("D");
    Press({kKeyEnd});
    EXPECT_TRUE(EditMacroSet("SHORT.SET", ReadMacroSetFile("SHORT.SET")));
    EXPECT_EQ(ReadSet("SHORT.SET"), "A,B, ,D, , , , , , ,\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same file, since the case before may have saved over it.
        WriteSet("WORK.SET", "EDIT,,FIND\r\n");
        for (KeyCode key : c.keys) {
            // A key of 0 is only a marker in the table and is never pressed. It shows where the
            // typed text goes among the keys.
            if (key == 0) Type(c.typed);
            else Press({key});
        }
        EXPECT_EQ(EditMacroSet("WORK.SET", ReadMacroSetFile("WORK.SET")), c.written);
        EXPECT_EQ(ReadSet("WORK.SET"), c.content);
    }
}

TEST_F(MacroSetsTest, AFailedWriteKeepsTheOldSetAndBeeps) {
    WriteSet("WORK.SET", "EDIT,,FIND\r\n");
    SettingsSetLine(kFixedMac, "MAC=C:\\ZK\\MAC");
    // The directory goes away between the read and the write.
    const std::string line = ReadMacroSetFile("WORK.SET");
    // The line must be read before this switch. Afterwards the write goes to a directory that is
    // not there, while the old set stays in ZK/MAC to be compared.
    SettingsSetLine(kFixedMac, "MAC=C:\\ZK\\GONE");
    Press({kKeyEnd});
    EXPECT_FALSE(EditMacroSet("WORK.SET", line));
    EXPECT_EQ(screen.Bells(), 1);
    EXPECT_EQ(ReadSet("WORK.SET"), "EDIT,,FIND\r\n");
}

TEST_F(MacroSetsTest, TheSetsPageCreatesAndDeletesOnDiskAtOnce) {
    WriteSet("EDIT.SET", "EDIT,\r\n");
    LookAt(0, [&] {
        EXPECT_EQ(At(2, 46, 12), " macro sets ");
        EXPECT_EQ(At(4, 32, 37), "A macro set is a list of macro files.");
        EXPECT_EQ(At(9, 32, 3), "New");
        EXPECT_EQ(At(9, 42, 4), "EDIT");
        for (std::uint16_t col = 32; col < 40; ++col) EXPECT_EQ(screen.Attr(9, col), 0x7B);
        EXPECT_EQ(screen.Attr(9, 42), 0x6E);
        EXPECT_EQ(At(20, 32, 33), " \x18 \x19 \x1B \x1A Enter Del PgUp PgDn Esc ");
    });
    // New: a name, a macro on Alt1, End: the file is there before the page ends.
    Press({kKeyEnter});
    Type("work");
    Press({kKeyEnter});
    Type("find");
    Press({kKeyEnd});
    screen.look = [&](int read) {
        // Reads count from 0: Enter is 0, "work" 1 to 4, Enter 5, "find" 6 to 9 and End 10. Read
        // 11 is the first one back on the page.
        if (read == 11) {
            EXPECT_EQ(ReadSet("work.SET"), "find, , , , , , , , , ,\r\n");
            // The page shows the name in capitals, but the file keeps the case that was typed.
            // Sets stand ten columns apart, with EDIT at 42 and this one at 52.
            EXPECT_EQ(At(9, 52, 4), "WORK");
        }
    };
    // Del on EDIT deletes its file at once.
    Press({kKeyRight, kKeyDel});
    screen.atBell = nullptr;
    Press({kKeyPgDn});
    EXPECT_EQ(PageMacroSets(), kKeyPgDn);
    EXPECT_FALSE(SetExists("EDIT.SET"));
    EXPECT_TRUE(SetExists("work.SET"));
    EXPECT_EQ(screen.Bells(), 0);
}

TEST_F(MacroSetsTest, ANewSetLeftWithEscLeavesNoFile) {
    Press({kKeyEnter});
    Type("temp");
    Press({kKeyEnter, kKeyEsc, kKeyDel, kKeyEsc});
    EXPECT_EQ(PageMacroSets(), kKeyEsc);
    // Both spellings are checked because the file would carry the name as typed, and the host's
    // file names may be case-sensitive.
    EXPECT_FALSE(SetExists("temp.SET"));
    EXPECT_FALSE(SetExists("TEMP.SET"));
}

TEST_F(MacroSetsTest, ANameThatIsNotAPlainNameIsRefused) {
    for (const char* typed : {"..\\x", "a.b", "c:x", "a b"}) {
        SCOPED_TRACE(typed);
        Press({kKeyEnter});
        Type(typed);
        Press({kKeyEnter, kKeyEsc});
        PageMacroSets();
    }
    // One tone for each of the four names.
    EXPECT_EQ(screen.Bells(), 4);
    // This is where "..\x" would have ended up, one level above the sets' directory.
    EXPECT_FALSE(dir.Exists("ZK/x.SET"));
}

TEST_F(MacroSetsTest, TheThirtySecondSetBeeps) {
    // Makes S10.SET to S40.SET, 31 sets, which fill the page. Enter on New then gives the tone.
    for (int i = 0; i < 31; ++i) WriteSet("S" + std::to_string(10 + i) + ".SET", "A,\r\n");
    Press({kKeyEnter, kKeyEsc});
    PageMacroSets();
    EXPECT_EQ(screen.Bells(), 1);
}

TEST_F(MacroSetsTest, ARandomOrLongSetFileOpensAndEscChangesNothing) {
    std::string random;
    unsigned seed = 7;
    for (int i = 0; i < 600; ++i) {
        // The fixed seed and the unsigned wrap-around give the same bytes on every run, so a
        // failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        random += static_cast<char>(seed >> 16);
    }
    const std::string longLine = std::string(10 * 1024, 'M') + "\r\n";
    for (const std::string& content : {random, longLine}) {
        WriteSet("ODD.SET", content);
        // Right goes to ODD and Enter opens it. The first Esc leaves the editor, the second the
        // page.
        Press({kKeyRight, kKeyEnter, kKeyDown, kKeyDown, kKeyEsc, kKeyEsc});
        EXPECT_EQ(PageMacroSets(), kKeyEsc);
        EXPECT_EQ(ReadSet("ODD.SET"), content);
    }
    // Saved, the long line keeps ten fields of at most eight characters.
    Press({kKeyEnd});
    EXPECT_TRUE(EditMacroSet("ODD.SET", ReadMacroSetFile("ODD.SET")));
    // ODD.SET still holds the long line from the last pass. Its first field is cut to eight
    // letters, and the rest is dropped instead of running on into Alt2.
    EXPECT_EQ(ReadSet("ODD.SET"), "MMMMMMMM, , , , , , , , , ,\r\n");
}

// The choices stand at columns 32 (none), 42 (EDIT) and 52 (MAIL). From MAIL two Lefts reach none,
// and PgUp then removes the line. MACS= is matched in any case and stored in capitals. Only Esc
// leaves the line alone: PgDn with an unknown set removes it, because the bar stands on none.
TEST_F(MacroSetsTest, TheDefaultSetPage) {
    WriteSet("EDIT.SET", "A,\r\n");
    WriteSet("MAIL.SET", "B,\r\n");
    struct Case {
        const char* name;
        const char* macs;
        std::vector<KeyCode> keys;
        KeyCode ending;
        const char* after;
        std::uint16_t barCol;   // where the bar stands at the first key
    } cases[] = {
        {"MACS=edit selects EDIT", "MACS=edit", {}, kKeyPgDn, "MACS=EDIT", 42},
        {"none removes the line", "MACS=MAIL", {kKeyLeft, kKeyLeft}, kKeyPgUp, "", 52},
        {"no line: none, and a set chosen", "", {kKeyRight, kKeyRight}, kKeyPgDn, "MACS=MAIL", 32},
        {"Esc leaves the line", "MACS=MAIL", {kKeyLeft}, kKeyEsc, "MACS=MAIL", 52},
        {"an unknown set: none", "MACS=GONE", {}, kKeyPgDn, "", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSetLine(kFixedMacs, c.macs);
        // The screen serves all the cases and its read count goes on rising, so the check is tied
        // to the count at this moment, not to 0.
        LookAt(screen.reads, [&] {
            EXPECT_EQ(At(2, 43, 19), " default macro set ");
            EXPECT_EQ(At(9, 32, 4), "none");
            EXPECT_EQ(screen.CursorCol(), c.barCol);
            EXPECT_EQ(At(20, 32, 23), " \x18 \x19 \x1B \x1A PgUp PgDn Esc ");
        });
        for (KeyCode key : c.keys) Press({key});
        Press({c.ending});
        EXPECT_EQ(PageDefaultMacroSet(), c.ending);
        EXPECT_EQ(Line(kFixedMacs), c.after);
    }
}

TEST_F(MacroSetsTest, DeletingTheDefaultSetLeavesMacs) {
    WriteSet("EDIT.SET", "A,\r\n");
    SettingsSetLine(kFixedMacs, "MACS=EDIT");
    Press({kKeyRight, kKeyDel, kKeyEsc});
    PageMacroSets();
    EXPECT_FALSE(SetExists("EDIT.SET"));
    // The line now names a set that is gone. The default set page treats such a name as none.
    EXPECT_EQ(Line(kFixedMacs), "MACS=EDIT");
}

TEST_F(MacroSetsTest, WithoutSetsTheDefaultPageIsSkippedBothWays) {
    // Through the Macro sets entry: PgDn on the sets page goes past the default set page to
    // the macro directory page, PgUp there comes back to the sets page.
    const Page* const pages[] = {&PageMacroSets, &PageDefaultMacroSet, &PageMacroDirectory};
    screen.look = [&](int read) {
        // Read 0 is the sets page, read 1 the macro directory page after PgDn, and read 2 the sets
        // page again after PgUp.
        const char* title = read == 1 ? " macro directory " : " macro sets ";
        EXPECT_NE(screen.Text(2).find(title), std::string::npos) << read;
    };
    Press({kKeyPgDn, kKeyPgUp, kKeyEsc});
    EXPECT_EQ(PageSequence(pages, 0, 3), kKeyEsc);
    // Three reads for three keys: the default set page was passed twice without reading one.
    EXPECT_EQ(screen.reads, 3);
}

TEST_F(MacroSetsTest, ACommaInAFieldIsRefusedAndTheFieldEditedAgain) {
    // The comma would make eleven fields; the tone sounds and the field keeps its old text.
    WriteSet("WORK.SET", "EDIT,,FIND\r\n");
    for (KeyCode leaving : {kKeyDown, kKeyEnter, kKeyUp, kKeyEnd}) {
        SCOPED_TRACE(leaving);
        // The screen's tone count runs on through the loop, so each pass compares with its own
        // start.
        const int bells = screen.Bells();
        Type("a,b");
        Press({leaving});
        // X lands in the first field and makes XDIT. So the bar did not move, even for Down, and
        // the refused text is gone.
        Type("X");
        Press({kKeyEnd});
        EXPECT_TRUE(EditMacroSet("WORK.SET", ReadMacroSetFile("WORK.SET")));
        EXPECT_EQ(screen.Bells(), bells + 1);
        EXPECT_EQ(ReadSet("WORK.SET"), "XDIT, ,FIND, , , , , , , ,\r\n");
        WriteSet("WORK.SET", "EDIT,,FIND\r\n");
    }
    EXPECT_TRUE(MacroSetFieldAllowed("EDIT"));
    // A single blank must be allowed, as it is how an empty field is stored.
    EXPECT_TRUE(MacroSetFieldAllowed(" "));
    EXPECT_FALSE(MacroSetFieldAllowed("A,B"));
}

}  // namespace
}  // namespace zk::test
