// Zkd's command line, path resolution, colours and exit path, run in-process.
#include <string>

#include "tests/zkd/zkd_fixture.h"
#include "toolkit/keys.h"
#include "zkd/zkd.h"

namespace zk::test {
namespace {

// Checks what Zkd shows and returns for a given command line by reading single cells and rows of
// recorded screens. SetUp fills C:\WORK with four files and two directories, and the names, orders
// and row numbers expected below rest on that set, so another entry there would change the count
// of 6. A test runs the program through Run, then reads the snapshots of console_ and the text in
// errors_. Snapshot 0 is the first list, and a scripted key has to be queued before Run. Tests
// that loop over a table rebuild or reset the state between runs, because one fixture object
// serves the whole loop.
class ZkdStartup : public ZkdTest {
protected:
    void SetUp() override {
        ZkdTest::SetUp();
        File("readme", "text\r\n");
        File("b.txt", "bb");
        File("a.c", "a");
        File("z.b", "z");
        Dir("sub");
        File("sub/inner.c", "x");
        Dir("empty");
    }
    // The header's path text as the first screen showed it.
    std::string HeaderPath() {
        // Row 1 has the border in column 0, "path: " in columns 1 to 6, the path in 7 to 68 and
        // the count from 69 on. The cut at the first blank drops the padding after the path, which
        // works as long as the path shown has no blank in it.
        const std::string& row = console_->Snapshots().at(0).Row(1);
        std::string path = row.substr(7, 62);
        return path.substr(0, path.find(' '));
    }
    // Columns 69 to 78 are the word "files" and the number right-aligned in five columns, so 6
    // entries read "files    6" and 46 read "files   46".
    std::string Count() { return console_->Snapshots().at(0).Row(1).substr(69, 10); }
};

// The error text decides which outcome is expected: when it is empty the run must return 0 and
// show header, otherwise it must return 1 and header is not looked at.
struct PathCase {
    std::vector<std::string> args;
    const char* header;  // the header's path ("" when the start fails)
    const char* error;   // the error text on standard error ("" when none)
};

TEST_F(ZkdStartup, CommandLineAndPathResolution) {
    // A name that is a directory gets *.* added, as with sub. Any other name is a file pattern,
    // and a missing extension becomes .*, so readme gives README.* and su* gives SU*.*. A last
    // part that does not exist is accepted, as nothere shows, but a missing directory before it is
    // an error. Three arguments give the count error even when two are switches.
    const PathCase cases[] = {
        {{}, "C:\\WORK\\*.*", ""},
        {{"/e"}, "C:\\WORK\\*.*", ""},
        {{"/E"}, "C:\\WORK\\*.*", ""},
        {{"-d"}, "C:\\WORK\\*.*", ""},
        {{"/"}, "C:\\WORK\\*.*", ""},
        {{"sub"}, "C:\\WORK\\SUB\\*.*", ""},
        {{"SUB", "/n"}, "C:\\WORK\\SUB\\*.*", ""},
        {{"/n", "sub\\"}, "C:\\WORK\\SUB\\*.*", ""},
        {{"C:\\WORK\\"}, "C:\\WORK\\*.*", ""},
        {{"readme"}, "C:\\WORK\\README.*", ""},
        {{"nothere"}, "C:\\WORK\\NOTHERE.*", ""},
        {{"*.c"}, "C:\\WORK\\*.C", ""},
        {{"su*"}, "C:\\WORK\\SU*.*", ""},
        {{"sub\\*.c"}, "C:\\WORK\\SUB\\*.C", ""},
        {{"..\\work\\sub"}, "C:\\WORK\\SUB\\*.*", ""},
        {{"C:\\"}, "C:\\*.*", ""},
        {{"C:\\missing.txt"}, "C:\\MISSING.TXT", ""},
        {{"nodir\\*.c"}, "", "directory not found\n"},
        {{"C:\\nodir\\x"}, "", "directory not found\n"},
        {{"a", "b"}, "", "invaild switch\n"},
        {{"/n", "/e", "x"}, "", "Too many parameters\n"},
        {{"a", "b", "c"}, "", "Too many parameters\n"},
        {{"..\\.."}, "", "invalid pathname\n"},
        {{".hidden"}, "", "invalid pathname\n"},
        {{std::string(200, 'x')}, "", "invalid pathname\n"},
        {{"Q:x"}, "", "invalid pathname\n"},
        {{"Q:\\x\\y"}, "", "directory not found\n"},
    };
    for (const PathCase& c : cases) {
        std::string label;
        // Arguments are cut to 20 characters so that the one of 200 does not flood the trace.
        for (const std::string& arg : c.args) label += "[" + arg.substr(0, 20) + "]";
        SCOPED_TRACE(label);
        // gtest has already run SetUp once and runs TearDown after the last case, so tearing down
        // first keeps the calls in pairs and gives the case a new directory tree and console.
        TearDown();
        SetUp();
        Console();
        int status = Run(c.args);
        if (c.error[0] == '\0') {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(errors_, "");
            // HeaderPath reads snapshot 0, so a run without one has to stop here. The ASSERT
            // leaves the whole test, and the cases after it do not run.
            ASSERT_FALSE(console_->Snapshots().empty());
            EXPECT_EQ(HeaderPath(), c.header);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(errors_, c.error);
            // Nothing was drawn: the terminal stays as it was, with the message.
            EXPECT_TRUE(console_->Snapshots().empty());
            EXPECT_TRUE(console_->Transfers().empty());
        }
    }
}

TEST_F(ZkdStartup, HostNamesOnTheCommandLineBecomeTheir83Names) {
    Dir("long directory name");
    File("long directory name/inner.txt", "i");
    File("Long File Name.txt", "l");
    const PathCase cases[] = {
        {{"long directory name"}, "C:\\WORK\\LONGDI~1\\*.*", ""},
        {{"Long Directory Name\\*.txt"}, "C:\\WORK\\LONGDI~1\\*.TXT", ""},
        {{"C:\\work\\long directory name\\inner.txt"}, "C:\\WORK\\LONGDI~1\\INNER.TXT", ""},
        {{"Long File Name.txt"}, "C:\\WORK\\LONGFI~1.TXT", ""},
        {{"sUb"}, "C:\\WORK\\SUB\\*.*", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // The long-named entries are made once, above the loop, and SetUp would not make them
        // again, so only the program's state is reset between cases.
        ZkdReset();
        Console();
        ASSERT_EQ(Run(c.args), 0) << errors_;
        EXPECT_EQ(HeaderPath(), c.header);
    }
    // keypad minus from the directory named by its long name puts the bar on its 8.3 name.
    ZkdReset();
    ScriptConsole& console = Console();
    console.Key(kKeyPadMinus);
    ASSERT_EQ(Run({"long directory name", "/n"}), 0);
    // Snapshot 0 is the directory named on the command line, snapshot 1 the parent's list after
    // the key.
    const Snapshot& parent = console.Snapshots().at(1);
    int row = -1;
    // Rows 2 to 23 are the list on a 25-row screen, and 0x71 is the bar's colour. The -1 stays
    // when no row has it, which the check below reports.
    for (std::size_t r = 2; r < 24; ++r) {
        if (parent.Attr(r, 1) == 0x71) row = static_cast<int>(r);
    }
    ASSERT_NE(row, -1);
    // The first 12 characters of an entry are the name padded to eight, a blank and three for the
    // extension, which is empty here.
    EXPECT_EQ(ListLine(parent, static_cast<std::size_t>(row)).substr(0, 12), "LONGDI~1    ");
}

TEST_F(ZkdStartup, SwitchSetsTheInitialOrder) {
    // Directory order first (whatever the host gives), then the three orders.
    struct OrderCase {
        const char* sw;
        std::vector<std::string> firstNames;
    };
    // Directories come first in both orders. By extension README leads because it has none, then Z
    // with B, A with C and B with TXT, so the files' order differs clearly from the one by name.
    const OrderCase cases[] = {
        {"/n", {"EMPTY", "SUB", "A", "B", "README", "Z"}},
        {"/e", {"EMPTY", "SUB", "README", "Z", "A", "B"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.sw);
        TearDown();
        SetUp();
        ASSERT_EQ(Run({c.sw}), 0);
        const Snapshot& shot = console_->Snapshots().at(0);
        for (std::size_t i = 0; i < c.firstNames.size(); ++i) {
            std::string name = shot.Row(2 + i).substr(1, 8);
            EXPECT_EQ(name.substr(0, name.find(' ')), c.firstNames[i]) << "row " << 2 + i;
        }
    }
}

// A pattern that matches nothing in an existing directory is still a good start: status 0, a count
// of 0 and a first list row of 78 blanks between the borders.
TEST_F(ZkdStartup, MissingFileInTheRootGivesAnEmptyList) {
    ASSERT_EQ(Run({"C:\\nofile.txt"}), 0);
    EXPECT_EQ(Count(), "files    0");
    EXPECT_EQ(ListLine(console_->Snapshots().at(0), 2), std::string(78, ' '));
}

TEST_F(ZkdStartup, ColourAndMonochromeTables) {
    struct ColourCase {
        bool colour;
        std::uint8_t list, header, bar;
    };
    for (const ColourCase& c : {ColourCase{true, 0x1F, 0x1E, 0x71},
                                ColourCase{false, 0x07, 0x07, 0x70}}) {
        SCOPED_TRACE(c.colour);
        TearDown();
        SetUp();
        Console(25, c.colour);
        ASSERT_EQ(Run(), 0);
        const Snapshot& shot = console_->Snapshots().at(0);
        EXPECT_EQ(shot.Attr(0, 0), c.list);            // frame
        // The title takes the list colour with the low four bits set. That leaves 0x1F as it is
        // but turns the monochrome 0x07 into 0x0F.
        EXPECT_EQ(shot.Attr(0, 30), c.list | 0x0F);    // title
        EXPECT_EQ(shot.Attr(1, 1), c.header);          // "path: "
        EXPECT_EQ(shot.Attr(1, 75), c.header);         // the count
        EXPECT_EQ(shot.Attr(24, 3), c.header);         // key footer
        EXPECT_EQ(shot.Attr(2, 1), c.bar);             // the bar on the first entry
        EXPECT_EQ(shot.Attr(2, 78), c.bar);
        EXPECT_EQ(shot.Attr(3, 1), c.list);
    }
}

TEST_F(ZkdStartup, WindowHeaderAndFooterLayout) {
    ASSERT_EQ(Run({"/n"}), 0);
    const Snapshot& shot = console_->Snapshots().at(0);
    // 1 + 28 + 22 + 28 + 1 characters make exactly 80, which puts the title at column 29.
    std::string top = "\xDA" + std::string(28, '\xC4') + " Zk directory display " +
                      std::string(28, '\xC4') + "\xBF";
    EXPECT_EQ(shot.Row(0), top);
    EXPECT_EQ(shot.Row(1).substr(0, 18), "\xB3path: C:\\WORK\\*.*");
    EXPECT_EQ(shot.Row(1).substr(69, 11), "files    6\xB3");
    std::string footer = std::string("\xC0\xC4") + " F1 \x18 \x19" +
                         " PgUp PgDn Home End keypad+ keypad- Del A H D E N Esc " +
                         std::string(16, '\xC4') + "\xD9";
    EXPECT_EQ(shot.Row(24), footer);
    EXPECT_EQ(shot.Row(12)[0], '\xB3');
    EXPECT_EQ(shot.Row(12)[79], '\xB3');
    EXPECT_EQ(shot.cursorRow, 2);
    EXPECT_EQ(shot.cursorCol, 1);
}

TEST_F(ZkdStartup, EscBlanksTheBottomRowAndLeavesTheList) {
    ScriptConsole& console = Console();
    // The bottom-right cell's colour at start is what the blank row takes.
    const std::uint8_t corner[2] = {'#', 0x4E};
    console.WriteCellStr(corner, 2, 24, 79);
    console.Transfers().clear();
    ASSERT_EQ(Run({"/n"}), 0);
    for (std::uint16_t col = 0; col < 80; ++col) {
        EXPECT_EQ(console.Char(24, col), ' ') << col;
        EXPECT_EQ(console.Attr(24, col), 0x4E) << col;
    }
    EXPECT_EQ(console.Text(0, 29, 22), " Zk directory display ");
    EXPECT_EQ(console.Text(2, 1, 5), "EMPTY");
    // The last column of the row above, so that the shell's next line lands on the blank row.
    EXPECT_EQ(console.CursorRow(), 23);
    EXPECT_EQ(console.CursorCol(), 79);
}

TEST_F(ZkdStartup, ScreenThatCannotBeOpenedFails) {
    // No console at all: the video buffer cannot be had.
    PlatSetConsole(nullptr);
    // ZkdMain is called directly with a hand-built argv, which ends in a null pointer that argc
    // does not count.
    std::vector<char*> argv = {const_cast<char*>("Zkd"), nullptr};
    EXPECT_EQ(ZkdMain(1, argv.data()), 1);
    EXPECT_EQ(errors_, "GetBuf call failed\n");
}

TEST_F(ZkdStartup, TallerScreenShowsMoreRows) {
    // With the six entries from SetUp this makes 46. A 25-row screen has room for 22 of them in
    // rows 2 to 23, while 50 rows leave 47 list rows, so the whole list fits. F100 lands on row 6,
    // after two directories, A and B.
    for (int i = 0; i < 40; ++i) File("f" + std::to_string(100 + i), "");
    Console(50);
    ASSERT_EQ(Run({"/n"}), 0);
    const Snapshot& shot = console_->Snapshots().at(0);
    ASSERT_EQ(shot.text.size(), 50u);
    // Rows 2 to 47 hold all 46 entries: two directories, A, B, F100 to F139, README, Z.
    EXPECT_EQ(shot.Row(6).substr(1, 4), "F100");
    EXPECT_EQ(shot.Row(45).substr(1, 4), "F139");
    EXPECT_EQ(shot.Row(47).substr(1, 2), "Z ");
    EXPECT_EQ(shot.Row(49).substr(0, 6), "\xC0\xC4 F1 ");
    EXPECT_EQ(shot.Row(1).substr(69, 10), "files   46");
}

}  // namespace
}  // namespace zk::test
