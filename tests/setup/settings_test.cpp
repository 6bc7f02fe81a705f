// Z.ENV: what a load keeps and a save writes back (as tables of cases), the TOG= fields,
// the creation of a new Z.ENV, the failures that end the load, and saves that cannot
// complete.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "setup/settings.h"
#include "tests/setup/setup_fixture.h"

namespace zk::test {
namespace {

// Runs the settings loader and saver against real files in a test directory and compares the bytes
// written, the values held in memory and the names left in the directory. Most inputs and expected
// results are built here by joining lines with CR LF. One fixture adds a load-and-save round trip
// and a check for a refused save; a second one prepares a source directory and queues the keys
// before the load that will read them. The setup state is global, so loops over round trips reset
// it first. The tests that need a mount skip themselves when mounting is refused.
std::string Crlf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class SettingsTest : public SetupTest {
protected:
    // Loads content, saves without a change, and gives the file written.
    std::string RoundTrip(const std::string& content) {
        // Expects a save count of exactly 1, so the count must be 0 on entry. A test that calls
        // this more than once has to call SetupReset before each further call, or the second save
        // would count 2.
        Load(content);
        EXPECT_EQ(SettingsSave(), 0);
        EXPECT_EQ(zk::Setup().SaveCount, 1);
        return ReadEnv();
    }
    // Loads the Z.ENV in place, changes a field and saves: the save must fail and leave the
    // file exactly as it was.
    void ExpectSaveRefused() {
        // Z.ENV must already be in place, because its content is the reference. The directory's
        // names are compared as well, so a refused save that leaves a temporary file behind fails
        // the test too.
        const std::string old = ReadEnv();
        const std::set<std::string> names = dir.Names("ZK");
        OpenScreen();
        ASSERT_EQ(SettingsLoad(), 0);
        // Without this change the text to be saved could equal the old file, and a save that went
        // through by mistake would go unnoticed.
        TogSetText(35, "20");
        SettingsSave();
        EXPECT_EQ(zk::Setup().SaveCount, 0);
        EXPECT_EQ(ReadEnv(), old);
        EXPECT_EQ(dir.Names("ZK"), names);
    }
};

struct RoundTripCase {
    const char* name;
    std::string input;
    std::string output;
};

// A save writes the fixed keys first, from COLORS= to TEMP=, and then the lists in the order
// COMP., TAB., PATH., QREF., whatever order the input had. The spelling of a key is kept, so
// "colors=" and "temp=" come back in lower case.
TEST_F(SettingsTest, LoadThenSaveWritesTheFixedOrder) {
    // An input without a TOG= line still gives one in the output, which is why nearly every
    // expected text contains this default.
    const std::string tog = kDefaultTog;
    // In the two-field TOG= case, fields 0 and 1 come from the file and the other 34 from the
    // default. In the 40-comma case, the values a to d lie past the 36th comma and are lost, while
    // the 9 in fields 15, 17 to 20, 28, 31 and 32 comes back empty. The NUL case passes its
    // length, 23, because a string built from the bare literal would stop at the NUL.
    const RoundTripCase cases[] = {
        {"every fixed key, shuffled and in mixed case",
         Crlf({"temp=C:\\T", "RES=C:\\R", "MAC=C:\\M", "Macs=STD", "BAK=C:\\B", "QPATH=.",
               "KBD=ZK2", "BEEP=1,2", "TAB=9,17", "SKIP=OBJ,EXE", tog, "colors=1F,70,"}),
         Crlf({"colors=1F,70,", tog, "SKIP=OBJ,EXE", "TAB=9,17", "BEEP=1,2", "KBD=ZK2", "QPATH=.",
               "BAK=C:\\B", "Macs=STD", "MAC=C:\\M", "RES=C:\\R", "temp=C:\\T"})},
        {"list lines sorted by key, lists in their order",
         Crlf({"QREF.b=x", "PATH.TEXT=C:\\TEXT", "QREF.a=y", "TAB.C=5,9", "COMP.C=cc %",
               "comp.asm=masm %", "TAB.ASM=9,17"}),
         Crlf({tog, "COMP.C=cc %", "comp.asm=masm %", "TAB.ASM=9,17", "TAB.C=5,9",
               "PATH.TEXT=C:\\TEXT", "QREF.a=y", "QREF.b=x"})},
        {"TAB= is the fixed line, TAB.C a list line, a list line without = is dropped",
         Crlf({"TAB.C=5,9", "TAB=9,17", "COMP.C"}), Crlf({tog, "TAB=9,17", "TAB.C=5,9"})},
        {"unknown lines, comments and empty lines are dropped",
         Crlf({"; comment", "", "FOO=1", "RES=C:\\Z", "   ", "TOGGLE=1", "BAKX=1"}),
         Crlf({tog, "RES=C:\\Z"})},
        {"a last line without CR LF", Crlf({"RES=C:\\Z"}) + "TEMP=C:\\T",
         Crlf({tog, "RES=C:\\Z", "TEMP=C:\\T"})},
        {"lines ended by LF alone", "RES=C:\\Z\nTEMP=C:\\T\nSKIP=OBJ\r\n",
         Crlf({tog, "SKIP=OBJ", "RES=C:\\Z", "TEMP=C:\\T"})},
        {"two RES= lines: the second wins", Crlf({"RES=C:\\ONE", "RES=C:\\TWO"}),
         Crlf({tog, "RES=C:\\TWO"})},
        {"TOG= with two fields", Crlf({"TOG=0,1"}),
         Crlf({"TOG=0,1,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,,"})},
        {"TOG= with 40 commas is cut after the 36th",
         Crlf({"TOG=0,1,0,5,3,66,0,0,2,0,1,90,5,0,0,9,1,9,9,9,9,30,1,3,1,0,0,0,9,1,1,9,9,40,40,"
               "40,a,b,c,d,"}),
         Crlf({"TOG=0,1,0,5,3,66,0,0,2,0,1,90,5,0,0,,1,,,,,30,1,3,1,0,0,0,,1,1,,,40,40,40,"})},
        {"a CR inside a line ends its text", "SKIP=OBJ\rEXE\r\nRES=C:\\Z\r\r\n",
         Crlf({tog, "SKIP=OBJ", "RES=C:\\Z"})},
        {"a NUL byte ends the text of its line", std::string("RES=C:\\Z\0junk\r\nTEMP=X\r\n", 23),
         Crlf({tog, "RES=C:\\Z", "TEMP=X"})},
        {"an empty file", "", Crlf({tog})},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case loaded and sets the save count back, which RoundTrip relies
        // on.
        SetupReset();
        zk::Setup().errorPauseMs = 0;
        EXPECT_EQ(RoundTrip(c.input), c.output);
    }
}

// Two limits apply one after the other: 253 characters for any line, then a smaller storage for
// some keys. A line over either limit is dropped as a whole and never shortened; the one exception
// is TOG=, which is first cut after its 36th comma.
TEST_F(SettingsTest, OverLongLinesAreDroppedWhole) {
    const std::string tog = kDefaultTog;
    // The key counts towards the length: 4 + 296 = 300 here, and 7 + 246 = 253 and 7 + 247 = 254
    // in the two lines below.
    const std::string long300 = "RES=" + std::string(296, 'R');
    const std::string line253 = "QREF.A=" + std::string(246, 'q');
    const std::string line254 = "QREF.B=" + std::string(247, 'q');
    // A line too long for its key's storage is dropped: a cut path would name another place.
    const std::string res80 = "RES=" + std::string(76, 'D');
    // 4 + 75 = 79 characters is the longest RES= line that is kept. In its case the 80-character
    // line comes second, so the test also shows that a dropped line does not replace an earlier
    // good one.
    const std::string res79 = "RES=" + std::string(75, 'D');
    // The last case has 4 + 36 + 200 = 240 characters, which passes the line limit. The cut leaves
    // 40, so it fits the TOG= storage, and its 36 empty fields give the default line. The 154
    // characters of the case before it hold no comma to cut at, so that line is dropped.
    const RoundTripCase cases[] = {
        {"300 characters, and the line after it", Crlf({long300, "TEMP=C:\\T"}),
         Crlf({tog, "TEMP=C:\\T"})},
        {"a key inside an over-long line is not taken for a line",
         Crlf({"SKIP=" + std::string(260, 'x') + "RES=C:\\BAD"}), Crlf({tog})},
        {"253 characters are kept, 254 are not", Crlf({line254, line253}), Crlf({tog, line253})},
        {"254 characters as the last line without a line end", line254, Crlf({tog})},
        {"fixed lines over their storage", Crlf({res79, res80, "KBD=" + std::string(12, 'K')}),
         Crlf({tog, res79})},
        {"a KBD= line of 15 characters fits", Crlf({"KBD=" + std::string(11, 'K')}),
         Crlf({tog, "KBD=" + std::string(11, 'K')})},
        {"a COMP. line of 50 characters is dropped, 49 kept",
         Crlf({"COMP.A=" + std::string(43, 'c'), "COMP.B=" + std::string(42, 'c')}),
         Crlf({tog, "COMP.B=" + std::string(42, 'c')})},
        {"a TOG= line too long for 127 characters reads as absent",
         Crlf({"TOG=" + std::string(150, '7')}), Crlf({tog})},
        {"a long TOG= line that fits once it is cut after the 36th comma",
         Crlf({"TOG=" + std::string(36, ',') + std::string(200, 'x')}), Crlf({tog})},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetupReset();
        EXPECT_EQ(RoundTrip(c.input), c.output);
    }
}

// A full list refuses further lines, so the first ones in the file stay. With a maximum of 38, the
// keys E000 to E037 are kept and E038 is not found.
TEST_F(SettingsTest, ListsKeepAtMostTheirMaximum) {
    struct Case {
        const char* prefix;
        int most;
    } cases[] = {{"COMP.", 38}, {"TAB.", 37}, {"PATH.", 23}, {"QREF.", 201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        SetupReset();
        std::string content;
        // Writes one line more than the list holds. The number is padded to three digits so that
        // sorting by key gives the same order as counting, which makes E000 the entry at index 0.
        for (int i = 0; i < c.most + 1; ++i) {
            char line[40];
            std::snprintf(line, sizeof line, "%sE%03d=value %d\r\n", c.prefix, i, i);
            content += line;
        }
        // Once full, a list drops even a line whose key it already holds.
        content += std::string(c.prefix) + "E000=replaced\r\n";
        Load(content);
        // The maximum doubles as the key for choosing the list. This works only while the four
        // maxima differ; if two become equal, the mapping must use the prefix instead.
        ListKind kind = c.most == 38 ? kListCompile
                      : c.most == 37 ? kListTabs
                      : c.most == 23 ? kListPaths : kListPatterns;
        const StringList& list = SettingsList(kind);
        EXPECT_EQ(ListCount(list), c.most);
        EXPECT_EQ(std::string(ListAt(list, 0)), std::string(c.prefix) + "E000=value 0");
        char last[40];
        std::snprintf(last, sizeof last, "%sE%03d", c.prefix, c.most - 1);
        EXPECT_NE(ListFind(list, last), nullptr);
        std::snprintf(last, sizeof last, "%sE%03d", c.prefix, c.most);
        EXPECT_EQ(ListFind(list, last), nullptr);
    }
}

// The directory is also turned to upper case: "c:\zk\" is stored as "C:\ZK". The variable has to
// be set before RoundTrip, since the load is what reads it.
TEST_F(SettingsTest, TrailingBackslashOfZIsRemoved) {
    setenv("Z", "c:\\zk\\", 1);
    EXPECT_EQ(RoundTrip(Crlf({"RES=C:\\ZK"})), Crlf({kDefaultTog, "RES=C:\\ZK"}));
    EXPECT_STREQ(zk::Setup().zDirectory, "C:\\ZK");
    EXPECT_FALSE(dir.Exists("ZK/Z$ENV.TMP"));
}

// An over-long line is reported once, with an empty text, and the next call goes on with the line
// after it. CR LF, LF alone and the end of the file all end a line.
TEST_F(SettingsTest, ReadLineReportsLinesEndsAndOverLongLines) {
    dir.Write("LINES.TXT", "one\r\ntwo\n" + std::string(600, 'x') + "\r\nthree\r\nlast");
    HFile file = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("C:\\LINES.TXT", &file, &action, 0, 0, kOpenExistOpen, kShareDenyWrite, 0),
              0);
    char line[kSettingsLineBuffer];
    const std::pair<int, std::string> expected[] = {
        {kReadLine, "one"}, {kReadLine, "two"}, {kReadTooLong, ""},
        {kReadLine, "three"}, {kReadLine, "last"}, {kReadEnd, ""},
    };
    for (const auto& [result, text] : expected) {
        int got = SettingsReadLine(file, line);
        EXPECT_EQ(got, result);
        // At the end of the file only the result counts; what the buffer then holds is left open.
        if (got != kReadEnd) {
            EXPECT_EQ(std::string(line), text);
        }
    }
    DosClose(file);
}

// ---- TOG= fields ------------------------------------------------------------------------------

TEST_F(SettingsTest, TogFieldsReadAndWrite) {
    // Valid field numbers run from 0 to 35. Field 4 is empty here and gives the flag -1, which
    // differs from field 36, where a number out of range gives 0 and an empty text.
    Load(Crlf({"TOG=1,0,0,5,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,abc,"}));
    EXPECT_EQ(TogGetText(3), "5");
    EXPECT_EQ(TogGetText(4), "");
    EXPECT_EQ(TogGetText(35), "abc");
    EXPECT_EQ(TogGetText(36), "");
    EXPECT_EQ(TogGetFlag(0), 1);
    EXPECT_EQ(TogGetFlag(1), 0);
    EXPECT_EQ(TogGetFlag(4), -1);
    EXPECT_EQ(TogGetFlag(35), 1);  // anything but a leading 0 counts as set
    EXPECT_EQ(TogGetFlag(36), 0);

    EXPECT_EQ(TogSetText(35, "20"), 0);
    EXPECT_EQ(TogSetText(4, "12"), 0);
    EXPECT_EQ(TogSetFlag(0, 0), 0);
    EXPECT_STREQ(SettingsLine(kFixedTog),
                 "TOG=0,0,0,5,12,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,20,");
    EXPECT_EQ(TogSetText(4, ""), 0);
    EXPECT_EQ(TogGetText(4), "");

    // Each of these three calls must return 1 and change nothing: a number out of range, a comma
    // in the value, and a value too long. The comparison of the whole line below proves that no
    // part of them was stored.
    EXPECT_EQ(TogSetText(36, "1"), 1);
    EXPECT_EQ(TogSetText(5, "1,2"), 1);  // a comma would move every later field
    EXPECT_EQ(TogSetText(5, std::string(100, '9').c_str()), 1);
    EXPECT_STREQ(SettingsLine(kFixedTog),
                 "TOG=0,0,0,5,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,20,");
}

// Filling in the missing fields and setting a field both rebuild the line, and neither may replace
// the key as the file spelled it.
TEST_F(SettingsTest, TogKeepsTheSpellingOfItsKey) {
    Load(Crlf({"tog=0"}));
    EXPECT_STREQ(SettingsLine(kFixedTog),
                 "tog=0,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,,");
    TogSetText(35, "9");
    EXPECT_EQ(TogGetText(35), "9");
}

// ---- Failures of the load -----------------------------------------------------------------------

TEST_F(SettingsTest, LoadFailsWithoutADirectory) {
    // An unset, an empty and a blank Z count the same: there is no directory to work with, so the
    // load returns 1 without offering to create a file.
    OpenScreen();
    unsetenv("Z");
    EXPECT_EQ(SettingsLoad(), 1);
    setenv("Z", "", 1);
    EXPECT_EQ(SettingsLoad(), 1);
    setenv("Z", "   ", 1);
    EXPECT_EQ(SettingsLoad(), 1);
    // A drive that does not exist, and a directory that does not: nothing to create in.
    setenv("Z", "Q:\\ZK", 1);
    EXPECT_EQ(SettingsLoad(), 1);
    // No question was asked.
    EXPECT_EQ(console.StarvedReads(), 0);
    EXPECT_EQ(console.Text(1).find("SET Z="), std::string::npos);
}

// Only a Z.ENV that is absent leads to the creation question. One that exists but cannot be read
// ends the load, since going on could overwrite the user's settings. Row 1 is where the question
// would show "SET Z=".
TEST_F(SettingsTest, AZEnvThatCannotBeReadIsNotReplaced) {
    OpenScreen();
    dir.MakeDir("ZK/Z.ENV");  // a directory where the file should be
    EXPECT_EQ(SettingsLoad(), 1);
    EXPECT_EQ(console.StarvedReads(), 0);
    EXPECT_EQ(console.Text(1).find("SET Z="), std::string::npos);
}

TEST_F(SettingsTest, AZEnvPastTheSizeLimitIsUnreadable) {
    // Sixteen megabytes are read; one byte more is not, and nothing is offered or replaced.
    const std::string lines = "TOG=1,\r\nPATH.A=C:\\A\r\n";
    for (std::uint64_t size : {kSettingsFileMax, kSettingsFileMax + 1}) {
        SCOPED_TRACE(size);
        {
            std::FILE* file = std::fopen((dir / "ZK/Z.ENV").c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(lines.data(), 1, lines.size(), file);
            std::fclose(file);
            // Growing a file with truncate fills it with NUL bytes, so the two short lines become
            // a file of exactly the wanted size without writing megabytes. The limit itself still
            // loads; one byte more gives 1.
            ASSERT_EQ(truncate((dir / "ZK/Z.ENV").c_str(), static_cast<off_t>(size)), 0);
        }
        OpenScreen();
        EXPECT_EQ(SettingsLoad(), size <= kSettingsFileMax ? 0 : 1);
        EXPECT_EQ(console.StarvedReads(), 0);
        struct stat status {};
        ASSERT_EQ(stat((dir / "ZK/Z.ENV").c_str(), &status), 0);
        EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), size);
    }
    // A Z.ENV that is a device (through a link) is never read.
    ASSERT_EQ(std::remove((dir / "ZK/Z.ENV").c_str()), 0);
    // /dev/zero yields bytes without end, so a loader that read until the end of the file would
    // never return.
    ASSERT_EQ(symlink("/dev/zero", (dir / "ZK/Z.ENV").c_str()), 0);
    OpenScreen();
    EXPECT_EQ(SettingsLoad(), 1);
    EXPECT_EQ(console.StarvedReads(), 0);
}

// ---- Creation of a new Z.ENV -----------------------------------------------------------------------

class CreationTest : public SettingsTest {
protected:
    // The Z directory gets no Z.ENV here, so SettingsLoad takes the path that asks for the
    // installation directory. KBD=ZK2 names the map whose two files, ZK2.HLP and ZK2.KBD, are to
    // be copied along.
    void SetUp() override {
        SettingsTest::SetUp();
        dir.Write("DIST/Z.ENV", Crlf({"KBD=ZK2", "RES=C:\\DIST", "TOG=0"}));
        dir.Write("DIST/ZK.HLP", "help text");
        dir.Write("DIST/ZK2.HLP", "map help");
        dir.Write("DIST/ZK2.KBD", "map!");
        OpenScreen();
    }
    // Accepts the question and types the directory over the offered C:\Z.
    void Answer(const std::string& directory) {
        // Must run before SettingsLoad, which reads these keys while it is running. The first
        // Enter takes Yes, the second one ends the directory prompt.
        console.PushKey(kKeyEnter);
        console.PushText(directory);
        console.PushKey(kKeyEnter);
    }
};

TEST_F(CreationTest, CopiesTheSettingsHelpAndMapFromTheTypedDirectory) {
    Answer("C:\\DIST");
    ASSERT_EQ(SettingsLoad(), 0);
    // The copy is exact: its order and its short TOG=0 stay as they were in the source. The fields
    // are filled in only in memory, and reach the file with the first save.
    EXPECT_EQ(ReadEnv(), dir.Read("DIST/Z.ENV"));
    EXPECT_EQ(dir.Read("ZK/ZK.HLP"), "help text");
    EXPECT_EQ(dir.Read("ZK/ZK2.HLP"), "map help");
    EXPECT_EQ(dir.Read("ZK/ZK2.KBD"), "map!");
    EXPECT_STREQ(SettingsLine(kFixedRes), "RES=C:\\DIST");
    EXPECT_STREQ(SettingsLine(kFixedTog),
                 "TOG=0,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,,");
    // The save goes to the Z directory.
    TogSetText(35, "20");
    SettingsSave();
    // The copied file began with KBD=; after a save TOG= comes first, which shows that the file
    // was rewritten in the fixed order.
    EXPECT_EQ(Lines(ReadEnv())[0], "TOG=0,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,20,");
    EXPECT_EQ(dir.Read("DIST/Z.ENV"), Crlf({"KBD=ZK2", "RES=C:\\DIST", "TOG=0"}));
}

// The question is too wide for one row, so "file." wraps to row 2. Columns 2 and 61 of row 5 share
// the attribute 0x70, so the input field is painted well past the end of the offered text.
TEST_F(CreationTest, DrawsTheQuestionAndThePrompt) {
    console.PushKey(kKeyEnter);
    console.PushKey(kKeyEsc);  // leaves the directory prompt
    EXPECT_EQ(SettingsLoad(), 1);
    EXPECT_EQ(console.Text(0, 35, 11), " setup.exe ");
    EXPECT_EQ(console.Text(1, 2, 73),
              "The directory specified in your SET Z= statement does not contain a Z.ENV");
    EXPECT_EQ(console.Text(2, 2, 5), "file.");
    EXPECT_EQ(console.Text(4, 2, 56), "Enter the pathname of the directory Zk was installed in:");
    EXPECT_EQ(console.Text(5, 2, 4), "C:\\Z");
    EXPECT_EQ(console.Attr(5, 2), 0x70);
    EXPECT_EQ(console.Attr(5, 61), 0x70);
    EXPECT_EQ(console.Attr(3, 0), SetupAttrs.slot[0]);
    EXPECT_FALSE(dir.Exists("ZK/Z.ENV"));
}

TEST_F(CreationTest, FailsAndCopiesNothing) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        std::string typed;
    } cases[] = {
        {"No", {kKeyRight, kKeyEnter}, ""},
        {"Esc on the directory", {kKeyEnter, kKeyEsc}, ""},
        {"a directory without Z.ENV", {kKeyEnter}, "C:\\NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may end before it has read all its keys. Any left in the queue would answer the
        // question of the next case.
        console.FlushKeys();
        for (std::uint16_t key : c.keys) console.PushKey(key);
        if (!c.typed.empty()) {
            console.PushText(c.typed);
            console.PushKey(kKeyEnter);
        }
        EXPECT_EQ(SettingsLoad(), 1);
        EXPECT_FALSE(dir.Exists("ZK/Z.ENV"));
        EXPECT_FALSE(dir.Exists("ZK/ZK.HLP"));
    }
}

// The help file is required: a usable Z.ENV in the typed directory is not enough for the load to
// succeed.
TEST_F(CreationTest, FailsWithoutAHelpFile) {
    std::remove((dir / "DIST/ZK.HLP").c_str());
    Answer("C:\\DIST");
    EXPECT_EQ(SettingsLoad(), 1);
}

// Esc means different things at the two steps. On the question it goes on with Yes, as Enter
// would; on the directory prompt it ends the load with 1.
TEST_F(CreationTest, EscOnTheQuestionKeepsYes) {
    console.PushKey(kKeyEsc);
    console.PushText("C:\\DIST");
    console.PushKey(kKeyEnter);
    EXPECT_EQ(SettingsLoad(), 0);
    EXPECT_TRUE(dir.Exists("ZK/Z.ENV"));
}

// A KBD= value with a path in it could lead a copy out of the Z directory. The load still
// succeeds, and no map help appears in the Z directory or in its parent.
TEST_F(CreationTest, AMapNameThatIsNoBaseNameIsNotCopied) {
    dir.Write("DIST/Z.ENV", Crlf({"KBD=..\\ZK2"}));
    Answer("C:\\DIST");
    ASSERT_EQ(SettingsLoad(), 0);
    EXPECT_FALSE(dir.Exists("ZK2.HLP"));
    EXPECT_FALSE(dir.Exists("ZK/ZK2.HLP"));
}

// ---- Saves that cannot complete ---------------------------------------------------------------------

TEST_F(SettingsTest, SaveReplacesTheFileWhole) {
    Load(Crlf({"RES=C:\\ZK", "FOO=dropped"}));
    // Files of the user's that bear the names older saves used are nobody's business.
    dir.Write("ZK/Z$ENV.TMP", "user's");
    dir.Write("ZK/Z$ENV.OLD", "user's too");
    TogSetText(35, "20");
    SettingsSave();
    EXPECT_EQ(zk::Setup().SaveCount, 1);
    EXPECT_EQ(ReadEnv(), Crlf({"TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,20,",
                               "RES=C:\\ZK"}));
    EXPECT_EQ(dir.Read("ZK/Z$ENV.TMP"), "user's");
    EXPECT_EQ(dir.Read("ZK/Z$ENV.OLD"), "user's too");
    // Comparing the full set of names shows that the save left no temporary file of its own
    // behind.
    EXPECT_EQ(dir.Names("ZK"), (std::set<std::string>{"Z$ENV.OLD", "Z$ENV.TMP", "Z.ENV"}));
    // A Z.ENV removed meanwhile is simply written.
    std::remove((dir / "ZK/Z.ENV").c_str());
    SettingsSave();
    EXPECT_EQ(zk::Setup().SaveCount, 2);
    EXPECT_TRUE(dir.Exists("ZK/Z.ENV"));
}

// A save must give back the same directory entry it found: the same spelling, the same permission
// bits and, for a link, a link whose target holds the new text.
TEST_F(SettingsTest, SaveKeepsTheFilesNameModeAndLink) {
    const std::string tog = "TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,20,";
    struct Case {
        const char* name;
        const char* host;   // the host name of the file in the Z directory
        mode_t mode;
        bool linked;        // the name is a link to ../REAL/SETTINGS
    } cases[] = {
        {"lower-case host name", "z.env", 0644, false},
        {"mode 0600", "Z.ENV", 0600, false},
        {"mixed case and mode 0640", "Z.Env", 0640, false},
        {"a link to the real file", "Z.ENV", 0600, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The host names differ only in case, so a file left from the previous case could be taken
        // for the Z.ENV of this one.
        std::filesystem::remove_all(dir / "ZK");
        std::filesystem::remove_all(dir / "REAL");
        // The file that holds the text. Its mode and content are checked here, while the name in
        // the Z directory is checked separately below.
        const std::string real = each.linked ? "REAL/SETTINGS" : std::string("ZK/") + each.host;
        dir.Write(real, Crlf({"RES=C:\\ZK"}));
        // Needed for the linked case, where the write above touched only REAL and the Z directory
        // was removed.
        dir.MakeDir("ZK");
        ASSERT_EQ(chmod((dir / real).c_str(), each.mode), 0);
        if (each.linked) {
            ASSERT_EQ(symlink("../REAL/SETTINGS", (dir / "ZK/Z.ENV").c_str()), 0);
        }
        SetupReset();
        OpenScreen();
        ASSERT_EQ(SettingsLoad(), 0);
        TogSetText(35, "20");
        SettingsSave();
        EXPECT_EQ(zk::Setup().SaveCount, 1);
        EXPECT_EQ(dir.Read(real), Crlf({tog, "RES=C:\\ZK"}));
        // A save that wrote "Z.ENV" beside an existing "z.env" would leave two names and fail
        // here.
        EXPECT_EQ(dir.Names("ZK"), std::set<std::string>{each.host});
        struct stat status {};
        ASSERT_EQ(stat((dir / real).c_str(), &status), 0);
        // The mask removes the file type and leaves the permission bits together with set-user-ID,
        // set-group-ID and sticky.
        EXPECT_EQ(status.st_mode & 07777, each.mode);
        // lstat looks at the name itself, where stat would follow the link. It tells a kept link
        // from a regular file put in its place.
        ASSERT_EQ(lstat((dir / (std::string("ZK/") + each.host)).c_str(), &status), 0);
        EXPECT_EQ(S_ISLNK(status.st_mode), each.linked);
    }
}

// Writing through one of the links would change PRECIOUS, and renaming a file onto its name would
// destroy the link. The test checks for both.
TEST_F(SettingsTest, APlantedLinkAtTheOldTemporaryNameIsLeftAlone) {
    Load(Crlf({"RES=C:\\ZK"}));
    dir.Write("PRECIOUS", "precious");
    ASSERT_EQ(symlink((dir / "PRECIOUS").c_str(), (dir / "ZK/Z$ENV.TMP").c_str()), 0);
    ASSERT_EQ(symlink((dir / "PRECIOUS").c_str(), (dir / "ZK/Z$ENV.OLD").c_str()), 0);
    TogSetText(35, "20");
    SettingsSave();
    EXPECT_EQ(zk::Setup().SaveCount, 1);
    EXPECT_EQ(dir.Read("PRECIOUS"), "precious");
    for (const char* name : {"ZK/Z$ENV.TMP", "ZK/Z$ENV.OLD"}) {
        struct stat status {};
        ASSERT_EQ(lstat((dir / name).c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << name;
    }
    EXPECT_EQ(Lines(ReadEnv())[0], "TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,20,");
}

// The refusal cannot be left to the file system: renaming over a file needs write permission on
// the directory only, and root may write to a file of mode 0444. The save has to respect the mode
// by itself.
TEST_F(SettingsTest, ReadOnlyZEnvIsNotReplaced) {
    WriteEnv(Crlf({"RES=C:\\ZK"}));
    ASSERT_EQ(chmod((dir / "ZK/Z.ENV").c_str(), 0444), 0);
    ExpectSaveRefused();
}

// Mounts a file system over the Z directory for one test (root only).
class MountedZ {
public:
    MountedZ(const std::string& path, const char* type, const char* options) : path_(path) {
        // A failed mount is only recorded, not reported as a test failure, and errno is left for
        // the skip message of the caller.
        mounted_ = mount(type, path.c_str(), type, 0, options) == 0;
    }
    ~MountedZ() {
        // MNT_DETACH takes the mount away at once even if something in it is still open, so the
        // test directory can be cleaned up afterwards.
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

TEST_F(SettingsTest, FullDiskLeavesTheOldFileByteForByte) {
    // The mount hides what the Z directory held before, so Z.ENV must be written after it.
    MountedZ tmpfs(dir / "ZK", "tmpfs", "size=64k");
    if (!tmpfs.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    std::string old;
    // Gives 30 lines of 70 or 71 bytes, about 2 KB, which is well below the 201 lines the QREF.
    // list can hold.
    for (int i = 0; i < 30; ++i) old += "QREF.P" + std::to_string(i) + "=" + std::string(60, 'p') + "\r\n";
    WriteEnv(old);
    // Fill the file system to its last byte.
    {
        std::ofstream filler(dir / "ZK/FILLER", std::ios::binary);
        std::string block(4096, 'f');
        // Whole blocks fill most of the space. The second file then takes what is left byte by
        // byte, with a flush after each, so that a full disk shows at once instead of staying
        // hidden in the stream's buffer.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
    }
    {
        std::ofstream filler(dir / "ZK/FILLER2", std::ios::binary);
        while (filler.put('f')) filler.flush();
    }
    // A directory handle opened before the mount would still refer to the hidden directory, so the
    // file layer is started again with the mount in place.
    PlatFilesReset();
    ASSERT_EQ(PlatFilesInit(ConfinedDrives(dir.Path()).c_str(), nullptr), 0);
    ExpectSaveRefused();
    // The helper compares with what it read itself; this compares with what the test wrote.
    EXPECT_EQ(ReadEnv(), old);
}

TEST_F(SettingsTest, ReadOnlyDirectoryLeavesTheOldFile) {
    WriteEnv(Crlf({"RES=C:\\ZK", "TEMP=C:\\ZK"}));
    const std::string zk = dir / "ZK";
    if (mount(zk.c_str(), zk.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    }
    // Declared before the remount is asserted, so the bind mount is also removed when that
    // assertion ends the test early.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{zk};
    // Linux ignores the read-only flag on the call that creates a bind mount, so it takes this
    // second call to make the directory read-only.
    ASSERT_EQ(mount(nullptr, zk.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ExpectSaveRefused();
}

// ---- Bad input ---------------------------------------------------------------------------------------

// Every line of a saved file ends with CR LF, holds no other CR or LF, fits the line limit,
// and starts with a key that the loader knows.
void ExpectWellFormed(const std::string& content) {
    ASSERT_GE(content.size(), 2u);
    ASSERT_EQ(content.substr(content.size() - 2), "\r\n");
    static const char* const keys[] = {"COLORS=", "TOG=", "SKIP=", "TAB=", "BEEP=", "KBD=",
                                       "QPATH=", "BAK=", "MACS=", "MAC=", "RES=", "TEMP=",
                                       "COMP.", "TAB.", "PATH.", "QREF."};
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        std::string line = content.substr(start, end - start);
        // The length 3 puts the NUL into the set of forbidden characters; without it the set would
        // end after LF.
        EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << line;
        EXPECT_LE(line.size(), kSettingsLineMax);
        bool known = false;
        for (const char* key : keys) {
            // Compares without regard to case, because a save keeps the key as the file spelled
            // it, such as "tab.".
            known = known || (line.size() >= std::strlen(key) &&
                              strncasecmp(line.c_str(), key, std::strlen(key)) == 0);
        }
        EXPECT_TRUE(known) << line;
        start = end + 2;
    }
}

TEST_F(SettingsTest, BadFilesLoadAndSaveWellFormed) {
    // The fixed seed makes the generator give the same sequence on every run, so a failure can be
    // repeated.
    std::mt19937 random(1234);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    std::string keyed;
    const char* const starts[] = {"TOG=", "RES=", "COMP.", "QREF.", "tab.", "KBD=", "BEEP="};
    // No line ends are added, so a line ends only where a random byte happens to be LF. Many keys
    // therefore end up in the middle of a line.
    for (int i = 0; i < 3000; ++i) {
        keyed += starts[random() % 7];
        for (int n = static_cast<int>(random() % 300); n > 0; --n) {
            keyed += static_cast<char>(random() & 0xFF);
        }
    }
    std::string many;
    // The QREF. lines end with CR LF and the RES= lines with LF alone, so this input also mixes
    // the two line ends 10,000 times.
    for (int i = 0; i < 10000; ++i) many += "QREF.K" + std::to_string(i) + "=v\r\nRES=C:\\" +
                                           std::to_string(i) + "\n";
    const std::pair<const char*, std::string> cases[] = {
        {"random bytes", noise},
        {"random bytes after keys", keyed},
        {"one line of 100 KB", "RES=" + std::string(100 * 1024, 'x')},
        {"10,000 lines", many},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        SetupReset();
        std::string saved = RoundTrip(content);
        ExpectWellFormed(saved);
        // What was written reads back as itself.
        SetupReset();
        // The first pass may drop or cut what it cannot keep. A second pass over its result must
        // find nothing more to change.
        EXPECT_EQ(RoundTrip(saved), saved);
    }
    SetupReset();
    std::string saved = RoundTrip(many);
    // The QREF. list keeps its 201 lines, while each RES= line replaces the one before it, so
    // C:\9999 remains: 203 lines in all.
    EXPECT_EQ(Lines(saved).size(), 1u + 1u + 201u);  // TOG=, the last RES=, 201 QREF. lines
    EXPECT_EQ(Lines(saved)[1], "RES=C:\\9999");
}

}  // namespace
}  // namespace zk::test
