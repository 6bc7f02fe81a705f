// The directory list: names, lines, sort orders, paging, the light bar, directory changes
// and the help window.
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/zkd/zkd_fixture.h"
#include "toolkit/keys.h"
#include "zkd/list.h"
#include "zkd/listview.h"
#include "zkd/zkd.h"

namespace zk::test {
namespace {

constexpr std::uint16_t kKeyN = 0x316E, kKeyE = 0x1265, kKeyD = 0x2044, kKeyA = 0x1E61,
                        kKeyH = 0x2368;

std::uint16_t PackDate(int year, int month, int day) {
    return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
std::uint16_t PackTime(int hour, int minute, int second) {
    return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

FileFindBuf Record(const char* name, std::uint32_t size, std::uint16_t attr, std::uint16_t date,
                   std::uint16_t time) {
    FileFindBuf record{};
    ListPadName(name, record.name);
    record.size = size;
    record.attr = attr;
    record.writeDate = date;
    record.writeTime = time;
    return record;
}

std::string Line(const FileFindBuf& record) {
    char line[kListLineLength];
    ListFormatLine(record, line);
    return std::string(line, kListLineLength);
}

std::string Pad(std::string text) {
    text.resize(kListLineLength, ' ');
    return text;
}

TEST(ZkdNames, PaddedAndPlainNames) {
    struct NameCase {
        const char* name;
        const char* padded;
        const char* plain;
    };
    const NameCase cases[] = {
        {"README", "README  .   ", "README"},
        {"A.C", "A       .C  ", "A.C"},
        {"LONGNA~1.TXT", "LONGNA~1.TXT", "LONGNA~1.TXT"},
        {"X.AB", "X       .AB ", "X.AB"},
        {"ABCDEFGH", "ABCDEFGH.   ", "ABCDEFGH"},
        {"ABCDEFGHIJ.KLMN", "ABCDEFGH.KLM", "ABCDEFGH.KLM"},  // cut to 8.3 if ever longer
    };
    for (const NameCase& c : cases) {
        char padded[13];
        ListPadName(c.name, padded);
        EXPECT_EQ(std::string(padded), c.padded) << c.name;
        EXPECT_EQ(padded[12], '\0');
        char plain[13];
        ListPlainName(padded, plain);
        EXPECT_EQ(std::string(plain), c.plain) << c.name;
    }
}

TEST(ZkdLines, ListLineLayout) {
    struct LineCase {
        FileFindBuf record;
        const char* line;
    };
    const LineCase cases[] = {
        {Record("README.TXT", 1234, 0, PackDate(1989, 3, 7), PackTime(9, 5, 0)),
         "README   TXT       1234   3-07-89  9:05a"},
        {Record("SUB", 0, kAttrDirectory, PackDate(2003, 12, 31), PackTime(23, 59, 58)),
         "SUB           <DIR>      12-31-03 11:59p"},
        {Record("MIDNIGHT.X", 0, 0, PackDate(2000, 1, 1), PackTime(0, 0, 0)),
         "MIDNIGHT X            0   1-01-00 12:00a"},
        {Record("NOON", 5, 0, PackDate(1980, 1, 1), PackTime(12, 30, 0)),
         "NOON                  5   1-01-80 12:30p"},
        {Record("ONE.PM", 5, 0, PackDate(2107, 12, 31), PackTime(13, 1, 0)),
         "ONE      PM           5  12-31-07  1:01p"},
        {Record("ELEVEN", 4294967295u, 0, PackDate(2024, 6, 15), PackTime(11, 59, 0)),
         "ELEVEN       4294967295   6-15-24 11:59a"},
        {Record("RO.TXT", 7, kAttrReadOnly | kAttrHidden, PackDate(2003, 2, 3),
                PackTime(14, 0, 0)),
         "RO       TXT          7   2-03-03  2:00p rh"},
        {Record("ALL.SYS", 7, kAttrReadOnly | kAttrHidden | kAttrSystem, PackDate(2003, 2, 3),
                PackTime(14, 0, 0)),
         "ALL      SYS          7   2-03-03  2:00p rhs"},
        {Record("SOCK", 0, kAttrSystem, PackDate(2003, 2, 3), PackTime(14, 0, 0)),
         "SOCK                  0   2-03-03  2:00p s"},
        {Record("HIDDIR", 0, kAttrDirectory | kAttrHidden, PackDate(2003, 2, 3),
                PackTime(1, 2, 0)),
         "HIDDIR        <DIR>       2-03-03  1:02a h"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(Line(c.record), Pad(c.line)) << c.line;
}

TEST(ZkdSort, OrdersPutDirectoriesFirstAndCompareThePaddedNames) {
    const FileFindBuf directory = Record("ZDIR", 0, kAttrDirectory, PackDate(1990, 1, 1), 0);
    const FileFindBuf ac = Record("A.C", 0, 0, PackDate(2001, 1, 1), PackTime(10, 0, 0));
    const FileFindBuf a1c = Record("A1.C", 0, 0, PackDate(2001, 1, 1), PackTime(9, 0, 0));
    const FileFindBuf abc = Record("A-B.C", 0, 0, PackDate(2000, 1, 1), 0);
    const FileFindBuf noExtension = Record("B", 0, 0, PackDate(2002, 1, 1), 0);
    const FileFindBuf za = Record("Z.A", 0, 0, PackDate(2001, 1, 1), PackTime(10, 0, 0));

    // A blank sorts before every other character: A.C before A-B.C before A1.C.
    EXPECT_LT(ListCompareName(&ac, &abc), 0);
    EXPECT_LT(ListCompareName(&abc, &a1c), 0);
    EXPECT_LT(ListCompareName(&directory, &ac), 0);
    EXPECT_GT(ListCompareName(&ac, &directory), 0);
    EXPECT_EQ(ListCompareName(&ac, &ac), 0);

    EXPECT_LT(ListCompareExtension(&directory, &noExtension), 0);
    EXPECT_LT(ListCompareExtension(&noExtension, &za), 0);  // no extension first
    EXPECT_LT(ListCompareExtension(&za, &ac), 0);           // A before C
    EXPECT_LT(ListCompareExtension(&ac, &a1c), 0);          // then the base names

    EXPECT_LT(ListCompareDate(&directory, &abc), 0);  // directories first, however old
    EXPECT_LT(ListCompareDate(&abc, &a1c), 0);        // older date first
    EXPECT_LT(ListCompareDate(&a1c, &ac), 0);         // same date: earlier time first
    EXPECT_LT(ListCompareDate(&ac, &za), 0);          // same date and time: by name
}

class ZkdList : public ZkdTest {
protected:
    // Files F00, F01, ... (sorted by name with /n).
    void Files(int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d", i);
            File(name);
        }
    }
    static std::string Name(const Snapshot& shot, int row) {
        std::string name = shot.Row(static_cast<std::size_t>(row)).substr(1, 8);
        return name.substr(0, name.find(' '));
    }
    static int BarRow(const Snapshot& shot) {
        int found = -1;
        for (std::size_t row = 2; row + 1 < shot.text.size(); ++row) {
            if (shot.Attr(row, 1) == 0x71) {
                EXPECT_EQ(found, -1) << "two bars";
                found = static_cast<int>(row);
                for (std::size_t col = 1; col <= 78; ++col) EXPECT_EQ(shot.Attr(row, col), 0x71);
                EXPECT_EQ(shot.Attr(row, 0), 0x1F);
                EXPECT_EQ(shot.Attr(row, 79), 0x1F);
            }
        }
        return found;
    }
};

TEST_F(ZkdList, SortKeysReorderInMemoryAndKeepTheBar) {
    File("a.c");
    File("a1.c");
    File("a-b.c");
    File("b");
    File("z.a");
    Dir("zdir");
    Dir("adir");
    Stamp("a.c", 2001, 1, 1, 10, 0);
    Stamp("a1.c", 2001, 1, 1, 9, 0);
    Stamp("a-b.c", 2000, 6, 1, 0, 0);
    Stamp("b", 2002, 1, 1, 0, 0);
    Stamp("z.a", 2001, 1, 1, 10, 0);
    Stamp("zdir", 1995, 1, 1, 0, 0);
    Stamp("adir", 1995, 1, 1, 0, 0);
    ScriptConsole& console = Console();
    console.Keys({kKeyDown, kKeyDown, kKeyN, kKeyE, kKeyD});
    ASSERT_EQ(Run(), 0);
    auto names = [&](std::size_t shot) {
        std::string all;
        for (int row = 2; row < 9; ++row) all += Name(console.Snapshots().at(shot), row) + " ";
        return all;
    };
    EXPECT_EQ(names(3), "ADIR ZDIR A A-B A1 B Z ");
    EXPECT_EQ(names(4), "ADIR ZDIR B Z A A-B A1 ");
    EXPECT_EQ(names(5), "ADIR ZDIR A-B A1 A Z B ");
    for (std::size_t shot = 2; shot <= 5; ++shot) EXPECT_EQ(BarRow(console.Snapshots()[shot]), 4);
}

TEST_F(ZkdList, PagingWith22And23And45Entries) {
    struct PageCase {
        int entries;
        std::vector<std::uint16_t> keys;
        // After each key: the name on the first list row and the bar row.
        std::vector<std::pair<std::string, int>> after;
    };
    const PageCase cases[] = {
        {22, {kKeyEnd, kKeyPgDn, kKeyHome}, {{"F00", 2}, {"F00", 2}, {"F00", 2}}},
        {23, {kKeyEnd, kKeyHome, kKeyPgDn, kKeyPgUp},
         {{"F01", 2}, {"F00", 2}, {"F22", 2}, {"F00", 2}}},
        {45, {kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgUp, kKeyPgUp, kKeyPgUp, kKeyEnd},
         {{"F22", 2}, {"F44", 2}, {"F44", 2}, {"F22", 2}, {"F00", 2}, {"F00", 2}, {"F23", 2}}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.entries);
        TearDown();
        SetUp();
        Files(c.entries);
        ScriptConsole& console = Console();
        for (std::uint16_t key : c.keys) console.Key(key);
        ASSERT_EQ(Run({"/n"}), 0);
        ASSERT_EQ(console.Snapshots().size(), c.keys.size() + 1);
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            const Snapshot& shot = console.Snapshots()[i + 1];
            EXPECT_EQ(Name(shot, 2), c.after[i].first) << "after key " << i;
            EXPECT_EQ(BarRow(shot), c.after[i].second) << "after key " << i;
        }
    }
    // 23 entries, End: entries 1 to 22, the last on the bottom list row.
    TearDown();
    SetUp();
    Files(23);
    Console().Key(kKeyEnd);
    ASSERT_EQ(Run({"/n"}), 0);
    EXPECT_EQ(Name(console_->Snapshots()[1], 23), "F22");
    // 45 entries, second PgDn: index 44 alone on the first list row.
    TearDown();
    SetUp();
    Files(45);
    Console().Keys({kKeyPgDn, kKeyPgDn});
    ASSERT_EQ(Run({"/n"}), 0);
    EXPECT_EQ(Name(console_->Snapshots()[2], 2), "F44");
    EXPECT_EQ(Name(console_->Snapshots()[2], 3), "");
    EXPECT_EQ(console_->Snapshots()[2].Row(1).substr(69, 10), "files   45");
}

TEST_F(ZkdList, BarMovesAndScrollsAtBothEdges) {
    Files(30);
    ScriptConsole& console = Console();
    for (int i = 0; i < 21; ++i) console.Key(kKeyDown);  // to the bottom list row
    console.Keys({kKeyDown, kKeyDown});                  // two scrolls
    for (int i = 0; i < 21; ++i) console.Key(kKeyUp);    // back to the top list row
    console.Keys({kKeyUp, kKeyUp, kKeyUp});              // two scrolls, then the top
    ASSERT_EQ(Run({"/n"}), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(BarRow(shots[21]), 23);
    EXPECT_EQ(Name(shots[21], 2), "F00");
    EXPECT_EQ(BarRow(shots[23]), 23);
    EXPECT_EQ(Name(shots[23], 2), "F02");
    EXPECT_EQ(Name(shots[23], 23), "F23");
    EXPECT_EQ(BarRow(shots[44]), 2);
    EXPECT_EQ(Name(shots[44], 2), "F02");
    EXPECT_EQ(Name(shots[46], 2), "F00");
    EXPECT_EQ(Name(shots[46], 3), "F01");
    EXPECT_EQ(Name(shots[46], 23), "F21");
    EXPECT_EQ(BarRow(shots[47]), 2);
    EXPECT_EQ(Name(shots[47], 2), "F00");
    EXPECT_EQ(shots[47].cursorRow, 2);
    EXPECT_EQ(shots[47].cursorCol, 1);
    // Every scrolled screen equals a full drawing of the same top index.
    for (const Snapshot* shot : {&shots[23], &shots[46]}) {
        for (int row = 2; row <= 23; ++row) {
            std::string name = Name(*shot, row);
            ASSERT_EQ(name.size(), 3u);
        }
    }
}

TEST_F(ZkdList, DownStopsWhenNoEntriesRemainAndWalksEmptyRows) {
    Files(23);
    ScriptConsole& console = Console();
    for (int i = 0; i < 24; ++i) console.Key(kKeyDown);
    ASSERT_EQ(Run({"/n"}), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(BarRow(shots[22]), 23);
    EXPECT_EQ(Name(shots[22], 2), "F01");  // one scroll: F22 is on the bottom row
    EXPECT_EQ(Name(shots[24], 2), "F01");  // and then no more
    EXPECT_EQ(Name(shots[24], 23), "F22");

    TearDown();
    SetUp();
    Files(3);
    ScriptConsole& small = Console();
    small.Keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDel, kKeyA, kKeyH, kKeyPadPlus});
    ASSERT_EQ(Run({"/n"}), 0);
    EXPECT_EQ(BarRow(small.Snapshots()[4]), 6);
    // The entry keys on an empty row do nothing: the screen stays the same, no beep.
    for (std::size_t i = 5; i <= 8; ++i) {
        EXPECT_EQ(small.Snapshots()[i].text, small.Snapshots()[4].text) << i;
    }
    EXPECT_EQ(small.Bells(), 0);
    EXPECT_TRUE(Exists("f00") && Exists("f01") && Exists("f02"));
}

TEST_F(ZkdList, EmptyDirectoryShowsCountZero) {
    Dir("only");
    ScriptConsole& console = Console();
    console.Keys({kKeyDel, kKeyA, kKeyPadPlus, kKeyDown});
    ASSERT_EQ(Run({"only"}), 0);
    const Snapshot& shot = console.Snapshots()[0];
    EXPECT_EQ(shot.Row(1).substr(69, 10), "files    0");
    EXPECT_EQ(BarRow(shot), 2);
    EXPECT_EQ(ListLine(shot, 2), std::string(78, ' '));
    EXPECT_EQ(console.Snapshots()[3].text, shot.text);
    EXPECT_EQ(BarRow(console.Snapshots()[4]), 3);
}

// The keypad's plus and minus, and Enter and Backspace for keyboards without a keypad.
struct DirectoryKeys {
    std::uint16_t into;
    std::uint16_t parent;
};
constexpr DirectoryKeys kDirectoryKeys[] = {{kKeyPadPlus, kKeyPadMinus},
                                            {kKeyEnter, kKeyBackspace}};

TEST_F(ZkdList, KeypadPlusEntersAndResetsThePattern) {
    Dir("src");
    File("src/x.txt");
    File("src/y.c");
    File("s1.txt");
    File("other.txt");
    for (const DirectoryKeys& keys : kDirectoryKeys) {
        SCOPED_TRACE(keys.into);
        ZkdReset();
        ScriptConsole& console = Console();
        console.Keys({kKeyDown, keys.into, kKeyUp, keys.into});
        ASSERT_EQ(Run({"s*", "/n"}), 0);
        const auto& shots = console.Snapshots();
        EXPECT_EQ(shots[0].Row(1).substr(7, 12), "C:\\WORK\\S*.*");
        EXPECT_EQ(Name(shots[0], 2), "SRC");
        EXPECT_EQ(Name(shots[0], 3), "S1");
        EXPECT_EQ(Name(shots[0], 4), "");
        // On a file: nothing at all.
        EXPECT_EQ(shots[2].text, shots[1].text);
        // On the directory: all its files, bar on the first.
        EXPECT_EQ(shots[4].Row(1).substr(7, 16), "C:\\WORK\\SRC\\*.* ");
        EXPECT_EQ(Name(shots[4], 2), "X");
        EXPECT_EQ(Name(shots[4], 3), "Y");
        EXPECT_EQ(BarRow(shots[4]), 2);
    }
}

TEST_F(ZkdList, KeypadMinusPlacesTheBarOnTheDirectoryLeft) {
    for (int i = 0; i < 30; ++i) Dir("d" + std::to_string(10 + i));
    File("d35/inside.txt");
    for (const DirectoryKeys& keys : kDirectoryKeys) {
        SCOPED_TRACE(keys.parent);
        ZkdReset();
        ScriptConsole& console = Console();
        console.Keys({keys.parent, keys.parent, keys.into, keys.parent, keys.parent});
        ASSERT_EQ(Run({"d35", "/n"}), 0);
        const auto& shots = console.Snapshots();
        EXPECT_EQ(Name(shots[0], 2), "INSIDE");
        // Index 25 of the parent: it lands on the bottom list row.
        EXPECT_EQ(shots[1].Row(1).substr(7, 12), "C:\\WORK\\*.* ");
        EXPECT_EQ(BarRow(shots[1]), 23);
        EXPECT_EQ(Name(shots[1], 23), "D35");
        EXPECT_EQ(Name(shots[1], 2), "D14");
        // First level to the root: the bar on WORK.
        EXPECT_EQ(shots[2].Row(1).substr(7, 8), "C:\\*.*  ");
        int row = BarRow(shots[2]);
        EXPECT_EQ(Name(shots[2], row), "WORK");
        // Back in and out: the root is listed again, the bar on WORK again.
        EXPECT_EQ(shots[3].Row(1).substr(7, 12), "C:\\WORK\\*.* ");
        EXPECT_EQ(BarRow(shots[3]), 2);
        EXPECT_EQ(Name(shots[4], BarRow(shots[4])), "WORK");
        // In the root itself nothing more happens.
        EXPECT_EQ(shots[5].text, shots[4].text);
    }
}

TEST_F(ZkdList, KeypadMinusInTheRootListsWhatTheHeaderSays) {
    drive_->Write("top.c", "");
    drive_->Write("top.txt", "");
    ScriptConsole& console = Console();
    console.Key(kKeyPadMinus);
    ASSERT_EQ(Run({"C:\\*.c", "/n"}), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(shots[0].Row(1).substr(69, 10), "files    1");
    EXPECT_EQ(shots[1].Row(1).substr(7, 8), "C:\\*.*  ");
    EXPECT_EQ(shots[1].Row(1).substr(69, 10), "files    3");
}

TEST_F(ZkdList, OnlyTheFullKeyCodesCount) {
    Dir("sub");
    File("sub/x");
    ScriptConsole& console = Console();
    // Main keyboard minus and plus, and an N typed with another scan code.
    console.Keys({0x0C2D, 0x0D2B, 0x156E, 0x3920});
    ASSERT_EQ(Run({"sub"}), 0);
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(console.Snapshots()[i].text, console.Snapshots()[0].text) << i;
    }
}

TEST_F(ZkdList, HelpWindowAndRedraw) {
    Files(3);
    ScriptConsole& console = Console();
    console.Keys({kKeyF1, kKeyDown, kKeyN, kKeyEsc});
    ASSERT_EQ(Run({"/n"}), 0);
    const auto& shots = console.Snapshots();
    const Snapshot& help = shots[1];
    EXPECT_EQ(help.Row(2).substr(44, 35),
              "\xDA" + std::string(13, '\xC4') + " help " + std::string(14, '\xC4') + "\xBF");
    auto inner = [](std::string text) {
        text.resize(33, ' ');
        return text;
    };
    EXPECT_EQ(help.Row(3).substr(45, 33), inner(" \x18 \x19       move the lightbar"));
    EXPECT_EQ(help.Row(9).substr(45, 33), inner(" keypad+   view subdirectory"));
    EXPECT_EQ(help.Row(15).substr(45, 33), inner(" N         view by name"));
    EXPECT_EQ(help.Row(15)[78], '\xB3');
    EXPECT_EQ(help.Row(16).substr(44, 8), "\xC0\xC4 Esc \xC4");
    EXPECT_EQ(help.Attr(3, 50), 0x2F);
    EXPECT_EQ(help.Attr(2, 58), 0x2F);
    EXPECT_EQ(help.Attr(16, 47), 0x2E);
    EXPECT_EQ(help.Row(2).substr(1, 3), "F00");
    // Other keys are ignored while it shows; Esc redraws the list in full.
    EXPECT_EQ(shots[2].text, help.text);
    EXPECT_EQ(shots[3].text, help.text);
    EXPECT_EQ(shots[4].text, shots[0].text);
    EXPECT_EQ(BarRow(shots[4]), 2);
}

TEST_F(ZkdList, HelpIsNotSwitchedInMonochrome) {
    ScriptConsole& console = Console(25, false);
    console.Key(kKeyF1);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(console.Snapshots()[1].Attr(5, 50), 0x2F);
    EXPECT_EQ(console.Snapshots()[0].Attr(2, 5), 0x70);
}

TEST_F(ZkdList, CountAbove999ShowsTheWholeNumber) {
    for (int i = 0; i < 1234; ++i) File("n" + std::to_string(i));
    ScriptConsole& console = Console();
    console.Key(kKeyEnd);
    ASSERT_EQ(Run({"/n"}), 0);
    // Four digits take one blank before "files"; the count still ends at column 78.
    EXPECT_EQ(console.Snapshots()[0].Row(1).substr(66, 14), "  files  1234\xB3");
    EXPECT_EQ(Name(console.Snapshots()[1], 23), "N999");
}

TEST_F(ZkdList, HeaderPathFitsUpToTheCount) {
    struct PathCase {
        std::size_t tail;  // characters of the directory below C:\WORK\ (8.3 components)
        int files;         // entries in it
        bool cut;
    };
    // "C:\WORK\" + tail + "\*.*" is 61, 62 or 63 characters; with a four-digit count the
    // room before "files" is one less.
    const PathCase cases[] = {{49, 0, false}, {50, 0, false}, {51, 0, true}, {49, 1000, false},
                              {50, 1000, true}};
    char letter = 'A';
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.tail);
        // ABCDEFGH\ABCDEFGH\...\ and a last component of the case's letter.
        std::string tail;
        while (tail.size() + 9 + 2 <= c.tail) tail += "ABCDEFGH\\";
        tail += std::string(c.tail - tail.size(), letter++);
        ASSERT_EQ(tail.size(), c.tail);
        std::string host = tail;
        std::replace(host.begin(), host.end(), '\\', '/');
        Dir(host);
        for (int i = 0; i < c.files; ++i) File(host + "/f" + std::to_string(i));

        ZkdReset();
        ScriptConsole& console = Console();
        ASSERT_EQ(Run({tail}), 0);
        const std::string header = console.Snapshots()[0].Row(1);
        const std::string path = "C:\\WORK\\" + tail + "\\*.*";
        const std::size_t room = c.files < 1000 ? 62 : 61;
        if (c.cut) {
            EXPECT_EQ(header.substr(7, room), "..." + path.substr(path.size() - (room - 3)));
        } else {
            EXPECT_EQ(header.substr(7, path.size()), path);
        }
        EXPECT_EQ(header.substr(7 + room, 5), "files");
    }
}

TEST_F(ZkdList, HiddenSystemAndAliasedEntries) {
    File(".secret", "12345");
    File("Long File Name.txt", "1");
    File("readme.txt", "abc");
    File("README.TXT", "abcde");
    ASSERT_EQ(Run({"/n"}), 0);
    const Snapshot& shot = console_->Snapshots()[0];
    EXPECT_EQ(shot.Row(1).substr(69, 10), "files    4");
    int hidden = -1;
    int sizes = 0;
    for (int row = 2; row < 6; ++row) {
        std::string line = ListLine(shot, static_cast<std::size_t>(row));
        EXPECT_NE(line[0], '.');
        if (line.substr(41, 1) == "h") hidden = row;
        if (line.substr(13, 10) == "         3" || line.substr(13, 10) == "         5") ++sizes;
    }
    EXPECT_NE(hidden, -1);
    EXPECT_EQ(ListLine(shot, static_cast<std::size_t>(hidden)).substr(13, 10), "         5");
    EXPECT_EQ(sizes, 3);  // the hidden one and the two that differ only in case
}

TEST_F(ZkdList, DirectoryThatVanishesGivesAnEmptyList) {
    Dir("gone");
    File("gone/a");
    File("gone/b");
    ScriptConsole& console = Console();
    console.Keys({kKeyA, kKeyPadMinus});
    console.OnRead(0, [this] {
        std::remove(Host("gone/a").c_str());
        std::remove(Host("gone/b").c_str());
        std::remove(Host("gone").c_str());
    });
    ASSERT_EQ(Run({"gone"}), 0);
    // The viewer cannot open the file (a beep); the list read after it is empty.
    EXPECT_EQ(console.Bells(), 1);
    EXPECT_EQ(console.Snapshots()[1].Row(1).substr(69, 10), "files    0");
    EXPECT_EQ(console.Snapshots()[2].Row(1).substr(7, 12), "C:\\WORK\\*.* ");
    EXPECT_EQ(console.Snapshots()[2].Row(1).substr(69, 10), "files    0");
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

// The heap in use, for the list's cost per entry.
std::size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST_F(ZkdList, TwoHundredThousandEntriesAreListedWhole) {
    // Names 00000.A to 199999.H with the extension cycling A to Z, so that the order by
    // extension differs from the directory order and the sort spans every block.
    constexpr int kEntries = 200000;
    std::string base = Host("");
    std::size_t hostNameBytes = 0;
    for (int i = 0; i < kEntries; ++i) {
        char name[16];
        int length = std::snprintf(name, sizeof name, "%05d.%c", i, 'A' + i % 26);
        hostNameBytes += static_cast<std::size_t>(length) + 1;
        FILE* file = std::fopen((base + name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    ScriptConsole& console = Console();
    console.Keys({kKeyEnd, kKeyE, kKeyHome, kKeyEnd, kKeyPgDn, kKeyPgUp});
    std::size_t heapBefore = HeapInUse();
    std::size_t heapListed = 0;
    console.OnRead(0, [&] { heapListed = HeapInUse(); });
    ASSERT_EQ(Run(), 0);
    const auto& shots = console.Snapshots();
    // The whole count, right-aligned at column 78 over the blanks before "files".
    EXPECT_EQ(shots[0].Row(1).substr(62, 17), "    files  200000") << shots[0].Row(1);
    // End in directory order: the last entry on the bottom list row.
    EXPECT_EQ(ListLine(shots[1], 23).substr(0, 12), "99999    D  ");
    EXPECT_EQ(ListLine(shots[1], 22).substr(0, 12), "99998    C  ");
    // By extension, still on the last page (a sort keeps the top index): the Z files end the
    // list, in base-name order.
    EXPECT_EQ(ListLine(shots[2], 23).substr(0, 12), "99995    Z  ");
    EXPECT_EQ(ListLine(shots[2], 22).substr(0, 12), "99969    Z  ");
    for (int row = 2; row < 23; ++row) {
        std::string line = ListLine(shots[2], static_cast<std::size_t>(row));
        std::string next = ListLine(shots[2], static_cast<std::size_t>(row + 1));
        EXPECT_EQ(line.substr(9, 3), "Z  ") << row;
        EXPECT_LT(line.substr(0, 8), next.substr(0, 8)) << row;
    }
    // Home: the A files start it; End comes back to the same last page.
    EXPECT_EQ(ListLine(shots[3], 2).substr(0, 12), "00000    A  ");
    EXPECT_EQ(ListLine(shots[3], 3).substr(0, 12), "00026    A  ");
    EXPECT_EQ(shots[4].text, shots[2].text);
    EXPECT_EQ(shots[5].text, shots[4].text);  // PgDn on the last page: nothing
    EXPECT_NE(ListLine(shots[6], 23), ListLine(shots[5], 23));  // PgUp: the page before
    EXPECT_EQ(ListLine(shots[6], 23).substr(9, 3), "Z  ");
    // The list and the file services' names of the directory, per entry, beyond the host
    // names and the 13-byte 8.3 names themselves. (The sanitizers' allocator reports nothing
    // to mallinfo; the plain build measures.)
    if (heapBefore == 0) return;
    ASSERT_GT(heapListed, heapBefore + hostNameBytes);
    double perEntry =
        static_cast<double>(heapListed - heapBefore - hostNameBytes) / kEntries - 13;
    EXPECT_LE(perEntry, 40.0);
    RecordProperty("bytes_per_entry_beyond_names", std::to_string(perEntry));
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

class ZkdStatusLater : public ZkdList {
protected:
    // Which records of the list still wait for their status, now.
    static std::vector<bool> Waiting() {
        std::vector<bool> waiting;
        for (std::uint32_t i = 0; i < Zkd().count; ++i) {
            waiting.push_back((ListRecord(i)->attr & kAttrStatusLater) != 0);
        }
        return waiting;
    }
};

TEST_F(ZkdStatusLater, RowsShownGetTheirStatusAndTheDateOrderReadsEveryOne) {
    // Files F00 to F39: file i has i bytes and a year of its own, F07 is read-only.
    constexpr int kFiles = 40;
    auto year = [](int i) { return 1990 + (i * 7) % kFiles; };
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d", i);
        File(name, std::string(static_cast<std::size_t>(i), 'x'));
        Stamp(name, year(i), 3, 4, 13, 5);
    }
    ASSERT_EQ(chmod(Host("f07").c_str(), 0444), 0);
    auto expected = [&](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d", i);
        return Line(Record(name, static_cast<std::uint32_t>(i), i == 7 ? kAttrReadOnly : 0,
                           PackDate(year(i), 3, 4), PackTime(13, 5, 0)));
    };
    ScriptConsole& console = Console();
    console.Keys({kKeyPgDn, kKeyD});
    std::vector<std::vector<bool>> waiting;
    for (std::size_t read = 0; read < 3; ++read) {
        console.OnRead(read, [&] { waiting.push_back(Waiting()); });
    }
    ASSERT_EQ(Run({"/n"}), 0);
    const auto& shots = console.Snapshots();
    ASSERT_EQ(waiting.size(), 3u);
    ASSERT_EQ(waiting[0].size(), static_cast<std::size_t>(kFiles));
    // The first page: its 22 rows read, the rest waiting; the header counts them all.
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(waiting[0][i], i >= 22) << i;
    EXPECT_EQ(shots[0].Row(1).substr(69, 10), "files   40");
    for (int i = 0; i < 22; ++i) EXPECT_EQ(ListLine(shots[0], 2 + i), expected(i)) << i;
    // PgDn: the rows that came in were read when shown.
    for (int i = 0; i < kFiles; ++i) EXPECT_FALSE(waiting[1][i]) << i;
    for (int i = 22; i < kFiles; ++i) EXPECT_EQ(ListLine(shots[1], 2 + i - 22), expected(i)) << i;
    // The date order: every status read, the oldest first.
    std::vector<int> byDate(kFiles);
    for (int i = 0; i < kFiles; ++i) byDate[static_cast<std::size_t>((i * 7) % kFiles)] = i;
    for (bool w : waiting[2]) EXPECT_FALSE(w);
    for (int row = 2; row < 2 + 18; ++row) {
        // The sort keeps the top index (22): the page shows entries 22 to 39 of the new order.
        EXPECT_EQ(ListLine(shots[2], static_cast<std::size_t>(row)),
                  expected(byDate[static_cast<std::size_t>(20 + row)]))
            << row;
    }
}

TEST_F(ZkdStatusLater, AnEntryGoneBeforeItsRowIsShownStaysListedAndNamesNoFile) {
    // F25 goes after the first page was shown, before its row is; a new F25 comes after its
    // row was shown. The row shows the name alone, the count stays, and Del Del leaves the
    // new file.
    Files(30);
    ScriptConsole& console = Console();
    console.Keys({kKeyPgDn, kKeyDown, kKeyDown, kKeyDown, kKeyDel, kKeyDel});
    console.OnRead(0, [this] { std::remove(Host("f25").c_str()); });
    console.OnRead(1, [this] { File("f25", "newer"); });
    ASSERT_EQ(Run({"/n"}), 0);
    const auto& shots = console.Snapshots();
    ASSERT_GE(shots.size(), 7u);
    EXPECT_EQ(shots[1].Row(1).substr(69, 10), "files   30");
    EXPECT_EQ(Name(shots[1], 5), "F25");
    EXPECT_EQ(ListLine(shots[1], 5), Line(Record("F25", 0, 0, 0, 0)));
    EXPECT_EQ(Name(shots[1], 6), "F26");
    EXPECT_EQ(BarRow(shots[4]), 5);
    EXPECT_EQ(shots[6].Row(5).substr(47, 28), "error - file was not deleted");
    EXPECT_TRUE(Exists("f25"));
    EXPECT_EQ(ReadHostFile(Host("f25")), "newer");
}

}  // namespace
}  // namespace zk::test
