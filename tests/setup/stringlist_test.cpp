// StringList: order by key, replacement of equal keys, search by key or whole text, removal,
// indexing, copying and the listing of files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "setup/stringlist.h"
#include "tests/support/tempdir.h"

namespace zk {
namespace {

std::vector<std::string> Texts(const StringList& list) {
    std::vector<std::string> texts;
    // Stops at the first null from ListAt, so a list that did not end at its count would show up
    // as extra texts. The texts are copied and stay valid when the list changes.
    for (std::uint16_t i = 0; const char* text = ListAt(list, i); ++i) texts.push_back(text);
    return texts;
}

// Frees the list at the end of the scope, also when an ASSERT leaves the test early. It does not
// initialise it: a test calls ListInit first, or lets ListFillFromFiles fill the list.
struct OwnedList {
    StringList list;
    ~OwnedList() { ListFree(list); }
};

TEST(ListKeyCompare, OrdersByKeyOnly) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"TAB.C=5", "TAB.CPP=9", -1},   // the shorter key first
        {"A", "AB", -1},
        {"ARC", "ARC=ARC", 0},          // a text without '=' is all key
        {"TAB.c", "TAB.C", 1},          // case-sensitive: upper case has smaller codes
        {"X=1=2", "X=9", 0},            // the value, '=' included, takes no part
        {"\xE9", "z", 1},               // unsigned bytes
        {"", "=", 0},                   // empty keys
    };
    for (const Case& c : cases) {
        int order = ListKeyCompare(c.a, c.b);
        // Reduces the result to its sign, so that -7 becomes 0 - 1 = -1. How large the difference
        // is does not matter.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(ListInsert, KeepsKeyOrderAndReplacesEqualKeys) {
    OwnedList owned;
    StringList& list = owned.list;
    ListInit(list);
    EXPECT_EQ(ListInsert(list, "COMP.C=cl %", 50), 0);
    EXPECT_EQ(ListInsert(list, "COMP.ASM=masm %", 50), 0);
    // Has the same key as the first insertion, so it replaces that entry and the count stays at 2.
    EXPECT_EQ(ListInsert(list, "COMP.C=cc %", 50), 0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"COMP.ASM=masm %", "COMP.C=cc %"}));
    EXPECT_EQ(ListCount(list), 2);

    EXPECT_EQ(ListInsert(list, "TAB.c=1", 80), 0);
    EXPECT_EQ(ListInsert(list, "TAB.C=2", 80), 0);
    EXPECT_EQ(ListInsert(list, "A", 10), 0);
    // TAB.C comes before TAB.c although it was inserted later, since 'C' (0x43) is smaller than
    // 'c' (0x63).
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "COMP.ASM=masm %", "COMP.C=cc %",
                                                     "TAB.C=2", "TAB.c=1"}));
}

TEST(ListInsert, CutsTextsToTheirCapacity) {
    OwnedList owned;
    StringList& list = owned.list;
    ListInit(list);
    // The capacity includes the terminating NUL, so 8 leaves room for the seven characters
    // KEY=abc.
    EXPECT_EQ(ListInsert(list, "KEY=abcdefgh", 8), 0);
    EXPECT_STREQ(ListAt(list, 0), "KEY=abc");
    // A replacement never outgrows the storage its entry was made with.
    EXPECT_EQ(ListInsert(list, "KEY=0123456789", 200), 0);
    EXPECT_STREQ(ListAt(list, 0), "KEY=012");
    // One character and its NUL fill a capacity of 2 exactly, so nothing is cut.
    EXPECT_EQ(ListInsert(list, "Q", 2), 0);
    EXPECT_STREQ(ListFind(list, "Q"), "Q");
}

TEST(ListFind, FindsByBareKeyOrWholeText) {
    OwnedList owned;
    StringList& list = owned.list;
    ListInit(list);
    EXPECT_EQ(ListFind(list, "X"), nullptr);  // empty list
    ListInsert(list, "PATH.DOCS=C:\\DOCS", 254);
    ListInsert(list, "PATH.TEXT=C:\\TEXT", 254);
    // Starts at a value that no entry can have, so the 1 checked below must have been written by
    // the search.
    std::int16_t position = -1;
    EXPECT_STREQ(ListFind(list, "PATH.TEXT", &position), "PATH.TEXT=C:\\TEXT");
    EXPECT_EQ(position, 1);
    EXPECT_STREQ(ListFind(list, "PATH.TEXT=anything"), "PATH.TEXT=C:\\TEXT");
    // The beginning of a key is not a match. The three misses fall between the two entries, before
    // the first and after the last.
    EXPECT_EQ(ListFind(list, "PATH.TEX"), nullptr);
    EXPECT_EQ(ListFind(list, "PATH.A"), nullptr);
    EXPECT_EQ(ListFind(list, "ZZZ"), nullptr);
}

TEST(ListRemove, RemovesOnlyTheKey) {
    OwnedList owned;
    StringList& list = owned.list;
    ListInit(list);
    EXPECT_EQ(ListRemove(list, "A"), 1);  // empty list
    for (const char* text : {"A=1", "B=2", "C=3"}) ListInsert(list, text, 10);
    // Removal goes by key alone, so the different value does not matter. The result is 0 for a
    // removed entry and 1 when the key is not there.
    EXPECT_EQ(ListRemove(list, "B=whatever"), 0);
    EXPECT_EQ(ListRemove(list, "B"), 1);
    // "0" sorts before the first entry and "D" after the last, so a miss is tried at both ends of
    // the list.
    EXPECT_EQ(ListRemove(list, "0"), 1);
    EXPECT_EQ(ListRemove(list, "D"), 1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A=1", "C=3"}));
    EXPECT_EQ(ListCount(list), 2);
    EXPECT_EQ(ListRemove(list, "A"), 0);
    EXPECT_EQ(ListRemove(list, "C"), 0);
    EXPECT_EQ(ListCount(list), 0);
    // Removing the last entry must also clear the head, or the list would still point to a freed
    // entry.
    EXPECT_EQ(list.first, nullptr);
}

TEST(ListAt, EndsAtTheCount) {
    OwnedList owned;
    StringList& list = owned.list;
    ListInit(list);
    EXPECT_EQ(ListAt(list, 0), nullptr);
    ListInsert(list, "B", 5);
    ListInsert(list, "A", 5);
    // The index follows the order of the keys, not that of insertion.
    EXPECT_STREQ(ListAt(list, 0), "A");
    EXPECT_STREQ(ListAt(list, 1), "B");
    EXPECT_EQ(ListAt(list, 2), nullptr);
}

TEST(ListCopy, ReplacesTheDestination) {
    OwnedList source, destination;
    ListInit(source.list);
    ListInit(destination.list);
    ListInsert(source.list, "QREF.b=x", 20);
    ListInsert(source.list, "QREF.a=y", 20);
    ListInsert(destination.list, "OLD=1", 20);
    ListCopy(destination.list, source.list);
    EXPECT_EQ(Texts(destination.list), (std::vector<std::string>{"QREF.a=y", "QREF.b=x"}));
    // The copy owns its own texts.
    ListInsert(source.list, "QREF.a=changed", 20);
    EXPECT_STREQ(ListAt(destination.list, 0), "QREF.a=y");
    // Copying a list onto itself must not empty it, which would happen if the destination were
    // freed before the source was read.
    ListCopy(destination.list, destination.list);
    EXPECT_EQ(ListCount(destination.list), 2);
}

TEST(ListFillFromFiles, ListsMatchingFilesByFilter) {
    test::TempDir dir;
    dir.Write("ZK2.KBD", "1234");
    dir.Write("mine.kbd", "1234");
    dir.Write("LOCKED.KBD", "1234");
    dir.Write("OTHER.SET", "x");
    dir.MakeDir("SUB.KBD");
    // Without write permission the file counts as read-only, and a filter of 0 leaves such files
    // out.
    ASSERT_EQ(chmod((dir / "LOCKED.KBD").c_str(), 0444), 0);
    PlatFilesReset();
    ASSERT_EQ(PlatFilesInit(test::ConfinedDrives(dir.Path()).c_str(), nullptr), 0);

    OwnedList owned;
    // Two of the five names remain: LOCKED.KBD is read-only, OTHER.SET does not match the pattern
    // and SUB.KBD is a directory.
    EXPECT_EQ(ListFillFromFiles(owned.list, "C:\\*.KBD", 0), 2);
    // Each entry holds the name as key and as value, in upper case even when the host's name is
    // mine.kbd.
    EXPECT_EQ(Texts(owned.list), (std::vector<std::string>{"MINE.KBD=MINE.KBD", "ZK2.KBD=ZK2.KBD"}));
    // The list is emptied before it is filled again, so that each count covers one call only.
    ListFree(owned.list);

    // With this filter the result holds directories only; the ordinary files that match are left
    // out.
    EXPECT_EQ(ListFillFromFiles(owned.list, "C:\\*.KBD", kAttrDirectory), 1);
    EXPECT_EQ(Texts(owned.list), (std::vector<std::string>{"SUB.KBD=SUB.KBD"}));
    ListFree(owned.list);

    EXPECT_EQ(ListFillFromFiles(owned.list, "C:\\*.MAC", 0), 0);
    EXPECT_EQ(ListCount(owned.list), 0);
    // This test has no fixture to clean up after it, so it resets the drives itself.
    PlatFilesReset();
}

}  // namespace
}  // namespace zk
