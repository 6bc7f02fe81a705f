// The keyboard map model: the key-name table, loading the help text and the pairs, validity,
// assigning and releasing keys, key texts that move the text behind them, and saving.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "tests/setup/keymap_fixture.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

constexpr KeyCode kF2 = 0x3C00, kF3 = 0x3D00, kIns = 0x5200, kShftIns = 0x52E0,
                  kAltA = 0x1E00, kAltP = 0x1900;

// Save file F2, Quit F3, Insert mode Ins, Paste ShftIns, Scroll up Shift+Up, Sort (no key),
// Print file and Print block sharing AltP, Cursor up on a key without a map name.
HelpBuilder Standard() {
    HelpBuilder help;
    help.entries = {{"Save file", "F2"},   {"Quit", "F3"},          {"Insert mode", "Ins"},
                    {"Paste", "ShftIns"},  {"Scroll \x18", "Shft\x18"}, {"Sort", " "},
                    {"Print file", "AltP"}, {"Print block", "altp"}, {"Cursor up", "Up"}};
    return help;
}

TEST(MapKeyNames, TableAndLookups) {
    ASSERT_EQ(sizeof kMapKeyNames / sizeof kMapKeyNames[0], 154u);
    struct Case {
        const char* name;
        long code;
    };
    const Case cases[] = {
        {"F2", 0x3C00},        {"f10", 0x4400},        {"F11", 0x8500},      {"F1", -1},
        {"keypad/", 0xE02F},   {"ShftEnter", 0xE00D},  {"CtrlEnter", 0x1C0A}, {"Shft\x18", 0x48E0},
        {"shft\x1b", 0x4BE0},  {"ShftNum5", 0x4CE0},   {"ShftBack", 0xE008}, {"AltA", 0x1E00},
        {"altz", 0x2C00},      {"Alt0", 0x8100},       {"Alt9", 0x8000},     {"Alt\\", 0x2B00},
        {"AltSp", 0x3920},     {"CtrlSp", 0x3920},     {"CtrlA", 0x1E01},    {"CtrlZ", 0x2C1A},
        {"Ctrl2", 0x0300},     {"Ctrl6", 0x071E},      {"CtrlBack", 0x0E7F}, {"CtrlF12", 0x8A00},
        {"Ctrl\x1a", 0x7400},  {"Ctrl-", 0x0C1F},      {"AltF11", 0x8B00},   {"ShftF1", 0x5400},
        {" ", 0},              {" anything", 0},       {"", -1},             {"F2 ", -1},
        {"Alt", -1},           {"Up", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapKeyCode(c.name, std::strlen(c.name)), c.code) << c.name;
    }
    EXPECT_STREQ(MapKeyNameOf(0x3920), "AltSp");
    EXPECT_STREQ(MapKeyNameOf(0x48E0), "Shft\x18");
    EXPECT_EQ(MapKeyNameOf(0x3B00), nullptr);  // F1 stays the editor's help key
    EXPECT_EQ(MapKeyNameOf(0x1E61), nullptr);  // a plain letter
    // Every name finds its own code, and every code finds the first row that has it.
    for (const MapKeyName& row : kMapKeyNames) {
        EXPECT_EQ(MapKeyCode(row.name, std::strlen(row.name)), row.name[0] == ' ' ? 0 : row.code)
            << row.name;
        const char* first = MapKeyNameOf(row.code);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(MapKeyCode(first, std::strlen(first)), row.name[0] == ' ' ? 0 : row.code);
    }
}

TEST_F(KeyMapTest, LoadsStandardCodesAndGroups) {
    WriteStandard(Standard());
    Open("MINE");
    KeyMap& map = Map();
    ASSERT_EQ(map.entryCount, 9);
    const KeyCode standard[] = {kF2, kF3, kIns, kShftIns, 0x48E0, 0, kAltP, kAltP, 0};
    const std::uint16_t group[] = {1, 2, 3, 4, 5, 6, 7, 7, 8};
    for (std::uint16_t e = 0; e < 9; ++e) {
        EXPECT_EQ(map.standard[e], standard[e]) << e;
        EXPECT_EQ(map.group[e], group[e]) << e;
    }
    EXPECT_EQ(map.pairCount, 0);
    EXPECT_EQ(HelpText(), Standard().Build());
}

TEST_F(KeyMapTest, TheMapsOwnHelpFileAndTheFallback) {
    HelpBuilder standard = Standard();
    WriteStandard(standard);
    HelpBuilder own = standard;
    own.entries[0].second = "AltA";
    WriteFile("MINE.HLP", own.Build());
    WriteFile("MINE.KBD", Words({kAltA, kF2}));
    HelpBuilder zk2 = standard;
    zk2.entries[2].second = "ShftIns";
    zk2.entries[3].second = "Ins";
    WriteFile("ZK2.HLP", zk2.Build());
    WriteFile("ZK2.KBD", Words({kShftIns, kIns, kIns, kShftIns}));

    Open("MINE", true);  // its own files win over the fallback
    EXPECT_EQ(KeyText(0), "AltA");
    EXPECT_EQ(Map().standard[0], kF2);  // the built-in codes come from ZK.HLP
    EXPECT_EQ(Pairs(), (PairList{{kAltA, kF2}}));
    MapBuffersRelease();

    Open("NEW", true);  // no files: ZK2's
    EXPECT_EQ(KeyText(2), "ShftIns");
    EXPECT_EQ(Pairs(), (PairList{{kShftIns, kIns}, {kIns, kShftIns}}));
    MapBuffersRelease();

    Open("NEW", false);  // no files, no fallback: the built-in binding
    EXPECT_EQ(KeyText(2), "Ins");
    EXPECT_EQ(Map().pairCount, 0);
    MapBuffersRelease();

    Open("ZK");  // the standard file itself (the name in any case)
    EXPECT_EQ(HelpText(), standard.Build());
}

TEST_F(KeyMapTest, HelpFilesThatCannotBeLoaded) {
    ASSERT_EQ(MapBuffersObtain(), 0);
    EXPECT_NE(MapLoadHelp("C:\\ZK\\MINE"), 0);  // no ZK.HLP
    // 8191 bytes load; 8192 do not, as ZK.HLP or as the map's own.
    HelpBuilder help = Standard();
    std::string file = help.Build();
    help.titleLength += 8191 - file.size();
    WriteStandard(help);
    ASSERT_EQ(dir.Read("ZK/ZK.HLP").size(), 8191u);
    EXPECT_EQ(MapLoadHelp("C:\\ZK\\MINE"), 0);
    WriteFile("MINE.HLP", dir.Read("ZK/ZK.HLP") + "x");
    EXPECT_NE(MapLoadHelp("C:\\ZK\\MINE"), 0);
    WriteFile("ZK.HLP", std::string(8192, '\x01'), kOld);
    EXPECT_NE(MapLoadHelp("C:\\ZK\\OTHER"), 0);
    // A read-only ZK.HLP is opened for writing too, and so cannot be opened.
    WriteStandard(Standard());
    chmod((dir / "ZK/ZK.HLP").c_str(), 0444);
    EXPECT_NE(MapLoadHelp("C:\\ZK\\OTHER"), 0);
}

TEST_F(KeyMapTest, MapFileSizes) {
    WriteStandard(Standard());
    WriteFile("MINE.HLP", Standard().Build(), kOld + 10);
    // Word k of the file holds k, so each code tells where it was read.
    std::string counting;
    for (std::uint32_t k = 0; k < 50000; ++k) counting += Words({static_cast<std::uint16_t>(k)});
    struct Case {
        std::size_t size;
        std::uint16_t pairs;
        std::uint16_t firstTo;  // the word index of the first to-code
    };
    const Case cases[] = {
        {0, 0, 0}, {3, 0, 0}, {12, 3, 3}, {1023, 255, 255}, {1024, 256, 256}, {1028, 256, 257},
        {100000, 256, 25000},
    };
    for (const Case& c : cases) {
        WriteFile("MINE.KBD", counting.substr(0, c.size));
        Open("MINE");
        ASSERT_EQ(Map().pairCount, c.pairs) << c.size;
        for (std::uint16_t i = 0; i < c.pairs; ++i) {
            ASSERT_EQ(Map().from[i], i) << c.size;
            ASSERT_EQ(Map().to[i], c.firstTo + i) << c.size;
        }
        MapBuffersRelease();
    }
}

// The pairs are read from the map file beside the help text that was read, so a map file
// left without its help file belongs to no help text: such a map is new.
TEST_F(KeyMapTest, AMapFileWithoutItsHelpFileIsNew) {
    HelpBuilder standard = Standard();
    WriteStandard(standard);
    HelpBuilder own = standard;
    own.entries[0].second = "AltA";
    HelpBuilder zk2 = standard;
    zk2.entries[2].second = "ShftIns";
    zk2.entries[3].second = "Ins";
    const std::string zk2Pairs = Words({kShftIns, kIns, kIns, kShftIns});
    struct Case {
        const char* what;
        bool ownHelp, ownKbd, zk2Help, zk2Kbd, fallback;
        std::string firstKey;  // the key text of entry 0
        PairList pairs;
    };
    const Case cases[] = {
        {"a map file alone: no pairs, the standard binding", false, true, false, false, false, "F2", {}},
        {"and with the fallback: ZK2's pairs, not its own", false, true, true, true, true, "F2",
         {{kShftIns, kIns}, {kIns, kShftIns}}},
        {"ZK2's map file without its help file is not read", false, true, false, true, true, "F2", {}},
        {"a help file without its map file: its texts, no pairs", true, false, true, true, true, "AltA", {}},
        {"both files: its own", true, true, true, true, true, "AltA", {{kAltA, kF3}, {kF2, 0}}},
    };
    for (const Case& c : cases) {
        for (const char* name : {"MINE.HLP", "MINE.KBD", "ZK2.HLP", "ZK2.KBD"})
            std::remove((dir / ("ZK/" + std::string(name))).c_str());
        if (c.ownHelp) WriteFile("MINE.HLP", own.Build(), kOld + 10);
        if (c.ownKbd) WriteFile("MINE.KBD", Words({kAltA, kF2, kF3, 0}), kOld + 10);
        if (c.zk2Help) WriteFile("ZK2.HLP", zk2.Build(), kOld + 10);
        if (c.zk2Kbd) WriteFile("ZK2.KBD", zk2Pairs, kOld + 10);
        EXPECT_EQ(MapCheck("C:\\ZK\\", "MINE", false), c.ownHelp ? kMapValid : kMapNew) << c.what;
        Open("MINE", c.fallback);
        EXPECT_EQ(KeyText(0), c.firstKey) << c.what;
        EXPECT_EQ(Pairs(), c.pairs) << c.what;
        MapBuffersRelease();
    }
}

// A help file or map file that is there but cannot be opened or read whole fails the load:
// it is not taken as absent (which would start the map from the standard binding).
TEST_F(KeyMapTest, FilesThatCannotBeReadFailTheLoad) {
    HelpBuilder own = Standard();
    own.entries[0].second = "AltA";
    struct Case {
        const char* what;
        const char* name;  // the file made unreadable
        bool directory;    // a directory in its place, else a file whose reads fail
        bool fallback;
        bool helpFails;    // MapLoadHelp fails, else MapLoadPairs
    };
    const Case cases[] = {
        {"the map's help file is a directory", "MINE.HLP", true, false, true},
        {"a read of the map's help file fails", "MINE.HLP", false, false, true},
        {"the map file is a directory", "MINE.KBD", true, false, false},
        {"ZK2's help file is a directory, with the fallback", "ZK2.HLP", true, true, true},
        {"a read of ZK2's help file fails", "ZK2.HLP", false, true, true},
        {"ZK2's map file is a directory, with the fallback", "ZK2.KBD", true, true, false},
        {"a read of ZK.HLP fails", "ZK.HLP", false, false, true},
    };
    for (const Case& c : cases) {
        RunCapture("rm -rf " + ShellQuote(dir / "ZK") + "/*");
        WriteStandard(Standard());
        bool zk2 = std::strncmp(c.name, "ZK2", 3) == 0;
        WriteFile(zk2 ? "ZK2.HLP" : "MINE.HLP", own.Build(), kOld + 10);
        WriteFile(zk2 ? "ZK2.KBD" : "MINE.KBD", Words({kAltA, kF2}), kOld + 10);
        std::string path = dir / ("ZK/" + std::string(c.name));
        std::remove(path.c_str());
        if (c.directory) dir.MakeDir("ZK/" + std::string(c.name));
        // Reading this process's memory at address 0 fails with an I/O error.
        else ASSERT_EQ(symlink("/proc/self/mem", path.c_str()), 0);
        ASSERT_EQ(MapBuffersObtain(), 0);
        Map().fallback = c.fallback;
        Result help = MapLoadHelp("C:\\ZK\\MINE");
        if (c.helpFails) {
            EXPECT_NE(help, 0) << c.what;
        } else {
            ASSERT_EQ(help, 0) << c.what;
            EXPECT_NE(MapLoadPairs("C:\\ZK\\MINE"), 0) << c.what;
            EXPECT_EQ(Map().pairCount, 0) << c.what;
        }
        MapBuffersRelease();
    }
}

// The map named ZK would be the standard help file itself: no check, save or rebuild may
// write or delete ZK.HLP, by that name or by a link to it.
TEST_F(KeyMapTest, TheStandardHelpFileIsNoMap) {
    WriteStandard(Standard());
    const std::string standard = dir.Read("ZK/ZK.HLP");
    EXPECT_TRUE(MapIsStandardName("ZK"));
    EXPECT_TRUE(MapIsStandardName("zK"));
    EXPECT_FALSE(MapIsStandardName("ZK2"));
    EXPECT_FALSE(MapIsStandardName("Z"));
    for (const char* name : {"ZK", "zk"}) {
        WriteFile(std::string(name) + ".KBD", Words({kAltA, kF2}), kOld);
        EXPECT_EQ(MapCheck("C:\\ZK\\", name, false), kMapStandardName) << name;
        EXPECT_EQ(MapCheck("C:\\ZK\\", name, true), kMapStandardName) << name;
        EXPECT_FALSE(MapExists("C:\\ZK\\", name));
        std::remove((dir / ("ZK/" + std::string(name) + ".KBD")).c_str());
    }
    // A save under the name ZK, with pairs or without, and one through a help file that is a
    // link to ZK.HLP: refused with the tone.
    ASSERT_EQ(symlink("ZK.HLP", (dir / "ZK/LINK.HLP").c_str()), 0);
    for (const char* path : {"C:\\ZK\\ZK", "C:\\ZK\\zk", "C:\\ZK\\LINK"}) {
        for (bool withPairs : {true, false}) {
            Open("MINE");
            if (withPairs) {
                ASSERT_EQ(MapAssignKey(0, "AltA"), 0);
            }
            int bells = console.Bells();
            EXPECT_EQ(MapSave(path), kErrAccessDenied) << path;
            EXPECT_EQ(console.Bells(), bells + 1) << path;
            EXPECT_EQ(dir.Read("ZK/ZK.HLP"), standard) << path;
            EXPECT_FALSE(dir.Exists("ZK/ZK.KBD")) << path;
            EXPECT_FALSE(dir.Exists("ZK/LINK.KBD")) << path;
            MapBuffersRelease();
        }
    }
}

TEST_F(KeyMapTest, Validity) {
    struct Case {
        const char* name;
        bool standard;
        long long mapTime;  // 0: no files of the map
        int result;
        bool filesStay;
    };
    const long long old = kOld;
    const Case cases[] = {
        {"no ZK.HLP", false, old + 10, kMapNoStandard, true},
        {"a new map", true, 0, kMapNew, true},
        {"newer than ZK.HLP", true, old + 10, kMapValid, true},
        {"exactly as old", true, old, kMapNew, false},
        {"older", true, old - 10, kMapNew, false},
    };
    for (const Case& c : cases) {
        dir.Write("ZK/ZK.HLP", "");
        std::remove((dir / "ZK/ZK.HLP").c_str());
        if (c.standard) WriteStandard(Standard());
        std::remove((dir / "ZK/MINE.HLP").c_str());
        std::remove((dir / "ZK/MINE.KBD").c_str());
        if (c.mapTime != 0) {
            WriteFile("MINE.HLP", Standard().Build(), c.mapTime);
            WriteFile("MINE.KBD", Words({kAltA, kF2}), c.mapTime);
        }
        EXPECT_EQ(MapCheck("C:\\ZK\\", "MINE", false), c.result) << c.name;
        if (c.mapTime != 0) {
            EXPECT_EQ(dir.Exists("ZK/MINE.HLP"), c.filesStay) << c.name;
            EXPECT_EQ(dir.Exists("ZK/MINE.KBD"), c.filesStay) << c.name;
        }
    }
}

// Assignments from the built-in binding: the pairs and the key texts afterwards.
TEST_F(KeyMapTest, AssignAndRelease) {
    struct Step {
        bool release;
        std::uint16_t entry;
        const char* key;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        PairList pairs;
        std::vector<std::string> texts;  // the key texts of entries 0 to 7
    };
    const Case cases[] = {
        {"a key another function holds moves to this one",
         {{false, 0, "F3"}},
         {{kF3, kF2}, {kF2, 0}},
         {"F3", " ", "Ins", "ShftIns", "Shft\x18", " ", "AltP", "altp"}},
        {"a function's own built-in key leaves no pair and releases the key it had",
         {{false, 0, "AltA"}, {false, 0, "F2"}},
         {},
         {"F2", "F3", "Ins", "ShftIns", "Shft\x18", " ", "AltP", "altp"}},
        {"assigning the key a function already has changes nothing",
         {{false, 1, "f3"}},
         {},
         {"F2", "f3", "Ins", "ShftIns", "Shft\x18", " ", "AltP", "altp"}},
        {"the whole group gets the key",
         {{false, 7, "AltA"}},
         {{kAltA, kAltP}, {kAltP, 0}},
         {"F2", "F3", "Ins", "ShftIns", "Shft\x18", " ", "AltA", "AltA"}},
        {"Ins and ShftIns exchanged",
         {{false, 2, "ShftIns"}, {false, 3, "Ins"}},
         {{kShftIns, kIns}, {kIns, kShftIns}},
         {"F2", "F3", "ShftIns", "Ins", "Shft\x18", " ", "AltP", "altp"}},
        {"releasing a built-in key makes it do nothing",
         {{true, 1, nullptr}},
         {{kF3, 0}},
         {"F2", " ", "Ins", "ShftIns", "Shft\x18", " ", "AltP", "altp"}},
        {"releasing another key removes its pair",
         {{false, 1, "AltA"}, {true, 1, nullptr}},
         {{kF3, 0}},
         {"F2", " ", "Ins", "ShftIns", "Shft\x18", " ", "AltP", "altp"}},
        {"releasing an unassigned function changes nothing",
         {{true, 5, nullptr}},
         {},
         {"F2", "F3", "Ins", "ShftIns", "Shft\x18", " ", "AltP", "altp"}},
        {"a released built-in key given back to its function",
         {{true, 1, nullptr}, {false, 1, "F3"}},
         {},
         {"F2", "F3", "Ins", "ShftIns", "Shft\x18", " ", "AltP", "altp"}},
        {"a key taken twice",
         {{false, 0, "AltA"}, {false, 1, "AltA"}},
         {{kAltA, kF3}, {kF2, 0}, {kF3, 0}},
         {" ", "AltA", "Ins", "ShftIns", "Shft\x18", " ", "AltP", "altp"}},
    };
    WriteStandard(Standard());
    for (const Case& c : cases) {
        Open("MINE");
        for (const Step& step : c.steps) {
            if (step.release) MapReleaseKey(step.entry);
            else EXPECT_EQ(MapAssignKey(step.entry, step.key), 0) << c.what;
        }
        EXPECT_EQ(Pairs(), c.pairs) << c.what;
        for (std::uint16_t e = 0; e < 8; ++e) EXPECT_EQ(KeyText(e), c.texts[e]) << c.what << " " << e;
        MapBuffersRelease();
    }
    EXPECT_EQ(console.Bells(), 0);
}

// A key text outside the key-name table, as a hand-made help file may hold: Del gives its
// function the unassigned marker and changes no pair.
TEST_F(KeyMapTest, ReleasingAKeyTextWithoutACode) {
    WriteStandard(Standard());
    struct Case {
        const char* what;
        std::vector<std::string> texts;  // the map's key texts of entries 0 and 1
        std::uint16_t released;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"a name outside the table", {"Foo", "F3"}, 0, {" ", "F3"}},
        {"in any case of letters", {"F2", "up"}, 1, {"F2", " "}},
        {"the same text on an earlier function", {"Foo", "Foo"}, 1, {" ", " "}},
    };
    for (const Case& c : cases) {
        HelpBuilder own = Standard();
        own.entries[0].second = c.texts[0];
        own.entries[1].second = c.texts[1];
        WriteFile("MINE.HLP", own.Build(), kOld + 10);
        WriteFile("MINE.KBD", Words({kAltA, kF2}), kOld + 10);
        Open("MINE");
        MapReleaseKey(c.released);
        EXPECT_EQ(KeyText(0), c.after[0]) << c.what;
        EXPECT_EQ(KeyText(1), c.after[1]) << c.what;
        EXPECT_EQ(Pairs(), (PairList{{kAltA, kF2}})) << c.what;
        MapBuffersRelease();
    }
    EXPECT_EQ(console.Bells(), 0);
}

TEST_F(KeyMapTest, FindByKeyText) {
    WriteStandard(Standard());
    Open("MINE");
    EXPECT_EQ(MapFindByKeyText("ALTP"), 6);  // the first of the group; all of it loses the key
    EXPECT_EQ(KeyText(6), " ");
    EXPECT_EQ(KeyText(7), " ");
    EXPECT_EQ(MapFindByKeyText("F"), -1);  // whole texts only
    EXPECT_EQ(MapFindByKeyText("F22"), -1);
    EXPECT_EQ(KeyText(0), "F2");
}

TEST_F(KeyMapTest, LongerKeyTextsMoveTheTextAndTheOffsets) {
    HelpBuilder help = Standard();
    WriteStandard(help);
    Open("MINE");
    std::string before = HelpText();
    HelpLayout layout = HelpFindLayout(before);
    std::vector<HelpEntryAt> old = HelpFindEntries(before, layout);
    ASSERT_EQ(MapSetKeyText(1, "CtrlF12"), 0);  // "F3" becomes 5 characters longer
    std::string after = HelpText();
    ASSERT_EQ(after.size(), before.size() + 5);
    std::vector<HelpEntryAt> moved = HelpFindEntries(after, HelpFindLayout(after));
    ASSERT_EQ(moved.size(), old.size());
    for (std::size_t e = 0; e < old.size(); ++e) {
        EXPECT_EQ(moved[e].start, old[e].start + (e >= 2 ? 5 : 0)) << e;
        EXPECT_EQ(after.substr(moved[e].start, moved[e].end - moved[e].start),
                  before.substr(old[e].start, old[e].end - old[e].start) == "Quit\tF3"
                      ? std::string("Quit\tCtrlF12")
                      : before.substr(old[e].start, old[e].end - old[e].start));
    }
    // The word that is no entry and the second list's offset of the title, which lies before
    // the change, stay; the header stays.
    EXPECT_EQ(after.substr(0, layout.entryTable + 2), before.substr(0, layout.entryTable + 2));
    EXPECT_EQ(after.substr(layout.secondList, layout.text - layout.secondList),
              before.substr(layout.secondList, layout.text - layout.secondList));
    // Back to two characters: the original bytes.
    ASSERT_EQ(MapSetKeyText(1, "F3"), 0);
    EXPECT_EQ(HelpText(), before);
}

TEST_F(KeyMapTest, SecondListOffsetsBehindTheChangeMove) {
    // A second list that points at the title, at the last entry, and past the end.
    HelpBuilder help = Standard();
    std::string file = help.Build();
    HelpLayout layout = HelpFindLayout(file);
    std::vector<HelpEntryAt> entries = HelpFindEntries(file, layout);
    std::uint16_t last = static_cast<std::uint16_t>(entries.back().start);
    // Rebuild the second list with three words: the text grows by four bytes.
    std::string tables = file.substr(0, layout.secondList);
    std::string text = file.substr(layout.text);
    auto shift = [](std::uint16_t offset) { return static_cast<std::uint16_t>(offset + 4); };
    for (std::size_t at = layout.entryTable; at < layout.entryTableEnd; at += 2) {
        std::uint16_t w = static_cast<std::uint16_t>(static_cast<unsigned char>(tables[at]) |
                                                     static_cast<unsigned char>(tables[at + 1]) << 8);
        if (w > 256) tables.replace(at, 2, Words({shift(w)}));
    }
    std::uint16_t end = static_cast<std::uint16_t>(file.size() + 4);
    file = tables + Words({shift(static_cast<std::uint16_t>(layout.text)), shift(last), 0xFFF0, 0}) + text;
    ASSERT_EQ(file.size(), end);
    WriteFile("ZK.HLP", file, kOld);
    Open("MINE");
    ASSERT_EQ(Map().entryCount, 9);
    ASSERT_EQ(MapSetKeyText(0, "ShftF12"), 0);  // 5 longer
    std::string after = HelpText();
    HelpLayout moved = HelpFindLayout(after);
    auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(after[at]) |
                                          static_cast<unsigned char>(after[at + 1]) << 8);
    };
    EXPECT_EQ(word(moved.secondList), shift(static_cast<std::uint16_t>(layout.text)));
    EXPECT_EQ(word(moved.secondList + 2), shift(last) + 5);
    EXPECT_EQ(word(moved.secondList + 4), 0xFFF0);  // points at no text: kept
}

TEST_F(KeyMapTest, AssignmentsThatWouldReachTheSizeLimitAreRefused) {
    HelpBuilder help = Standard();
    std::size_t size = help.Build().size();
    for (std::size_t target : {std::size_t{8187}, std::size_t{8188}}) {
        help.titleLength = 300 + target - size;
        WriteStandard(help);
        Open("MINE");
        ASSERT_EQ(Map().helpSize, target);
        std::string before = HelpText();
        int bells = console.Bells();
        // "F3" to "AltF12": four more bytes.
        Result result = MapAssignKey(1, "AltF12");
        if (target + 4 < kHelpFileLimit) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Map().helpSize, 8191);
            EXPECT_EQ(KeyText(1), "AltF12");
        } else {
            EXPECT_NE(result, 0);
            EXPECT_EQ(console.Bells(), bells + 1);
            EXPECT_EQ(HelpText(), before);
            EXPECT_EQ(Map().pairCount, 0);
            EXPECT_EQ(KeyText(1), "F3");
        }
        MapBuffersRelease();
    }
}

TEST_F(KeyMapTest, SavesBothFilesByteForByte) {
    WriteStandard(Standard());
    Open("MINE");
    ASSERT_EQ(MapAssignKey(2, "ShftIns"), 0);
    ASSERT_EQ(MapAssignKey(3, "Ins"), 0);
    std::string help = HelpText();
    ASSERT_EQ(MapSave("C:\\ZK\\MINE"), 0);
    EXPECT_EQ(dir.Read("ZK/MINE.KBD"), Words({kShftIns, kIns, kIns, kShftIns}));
    EXPECT_EQ(dir.Read("ZK/MINE.HLP"), help);
    EXPECT_EQ(console.Bells(), 0);
    MapBuffersRelease();
    // Loaded again, the map is what was saved.
    Open("MINE");
    EXPECT_EQ(Pairs(), (PairList{{kShftIns, kIns}, {kIns, kShftIns}}));
    EXPECT_EQ(KeyText(2), "ShftIns");
}

TEST_F(KeyMapTest, SavingTheBuiltInBindingDeletesBothFiles) {
    WriteStandard(Standard());
    HelpBuilder own = Standard();
    own.entries[0].second = "AltA";
    WriteFile("MINE.HLP", own.Build(), kOld + 10);
    WriteFile("MINE.KBD", Words({kAltA, kF2}), kOld + 10);
    Open("MINE");
    ASSERT_EQ(Map().pairCount, 1);
    ASSERT_EQ(MapAssignKey(0, "F2"), 0);
    ASSERT_EQ(Map().pairCount, 0);
    EXPECT_EQ(MapSave("C:\\ZK\\MINE"), 0);
    EXPECT_FALSE(dir.Exists("ZK/MINE.KBD"));
    EXPECT_FALSE(dir.Exists("ZK/MINE.HLP"));
    EXPECT_EQ(console.Bells(), 1);  // the low tone
}

// A save that cannot be completed leaves the old pair of files as it was and sounds the tone.
TEST_F(KeyMapTest, FailedSavesLeaveTheOldFiles) {
    WriteStandard(Standard());
    const std::string oldKbd = Words({kAltA, kF2});
    HelpBuilder own = Standard();
    own.entries[0].second = "AltA";
    const std::string oldHlp = own.Build();
    auto prepare = [&] {
        WriteFile("MINE.HLP", oldHlp, kOld + 10);
        WriteFile("MINE.KBD", oldKbd, kOld + 10);
        Open("MINE");
        ASSERT_EQ(MapAssignKey(1, "CtrlF11"), 0);
    };
    // The disk fills up: every file is limited to 100 bytes (the help text is longer).
    {
        prepare();
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        int bells = console.Bells();
        Result result = MapSave("C:\\ZK\\MINE");
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_NE(result, 0);
        EXPECT_EQ(console.Bells(), bells + 1);
        EXPECT_EQ(dir.Read("ZK/MINE.KBD"), oldKbd);
        EXPECT_EQ(dir.Read("ZK/MINE.HLP"), oldHlp);
        MapBuffersRelease();
    }
    // The help file's place is taken by a directory: the map file is not replaced either.
    {
        prepare();
        std::string help = dir / "ZK/OTHER.HLP";
        dir.MakeDir("ZK/OTHER.HLP");
        dir.Write("ZK/OTHER.KBD", oldKbd);
        int bells = console.Bells();
        EXPECT_NE(MapSave("C:\\ZK\\OTHER"), 0);
        EXPECT_EQ(console.Bells(), bells + 1);
        EXPECT_EQ(dir.Read("ZK/OTHER.KBD"), oldKbd);
        MapBuffersRelease();
    }
    // Nothing but the two files is left behind in the Z directory.
    std::string listing = RunCapture("LC_ALL=C ls " + ShellQuote(dir / "ZK"));
    EXPECT_EQ(listing, "MINE.HLP\nMINE.KBD\nOTHER.HLP\nOTHER.KBD\nZK.HLP\n");
}

}  // namespace
}  // namespace zk::test
