// Delete with confirmation: the prompt, cancel, the four failures, the re-read, the
// typed-ahead keys, and deletes that must hit exactly the host entry under the bar.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/zkd/zkd_fixture.h"
#include "toolkit/keys.h"

namespace zk::test {
namespace {

class ZkdDelete : public ZkdTest {
public:
    // For the changes that a case table makes to the files under the running program.
    using ZkdTest::File;
    using ZkdTest::Host;

protected:
    static std::string Name(const Snapshot& shot, int row) {
        std::string name = shot.Row(static_cast<std::size_t>(row)).substr(1, 8);
        return name.substr(0, name.find(' '));
    }
    static std::string Message(const Snapshot& shot, int row) {
        return shot.Row(static_cast<std::size_t>(row)).substr(47, 32);
    }
    static std::string Pad32(std::string text) {
        text.resize(32, ' ');
        return text;
    }
};

TEST_F(ZkdDelete, PromptThenCancelLeavesEverything) {
    File("a.txt", "a");
    File("b.txt", "b");
    ScriptConsole& console = Console();
    console.Keys({kKeyDown, kKeyDel, kKeyUp});
    ASSERT_EQ(Run({"/n"}), 0);
    const auto& shots = console.Snapshots();
    const Snapshot& prompt = shots[2];
    EXPECT_EQ(prompt.Row(3).substr(46, 32), Pad32("Del to confirm"));
    for (int col = 46; col < 60; ++col) EXPECT_EQ(prompt.Attr(3, col), 0x74) << col;
    for (int col = 60; col < 79; ++col) EXPECT_EQ(prompt.Attr(3, col), 0x71) << col;
    EXPECT_EQ(prompt.cursorRow, 3);
    EXPECT_EQ(prompt.cursorCol, 60);
    // The Up that cancelled was consumed: the bar stays on B, the prompt is gone.
    EXPECT_EQ(shots[3].text, shots[1].text);
    EXPECT_EQ(shots[3].attrs, shots[1].attrs);
    EXPECT_TRUE(Exists("a.txt"));
    EXPECT_TRUE(Exists("b.txt"));
    EXPECT_EQ(console.Bells(), 0);
}

TEST_F(ZkdDelete, PromptInMonochrome) {
    File("a.txt");
    ScriptConsole& console = Console(25, false);
    console.Keys({kKeyDel, kKeyEsc});
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(console.Snapshots()[1].Attr(2, 46), 0x0F);
    EXPECT_EQ(console.Snapshots()[1].Attr(2, 60), 0x70);
}

TEST_F(ZkdDelete, DelDelRemovesTheFileAndRereads) {
    File("a.txt", "a");
    File("b.txt", "b");
    File("c.txt", "c");
    ScriptConsole& console = Console();
    console.Keys({kKeyDown, kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyDel});
    ASSERT_EQ(Run({"/n"}), 0);
    const auto& shots = console.Snapshots();
    ASSERT_EQ(shots.size(), 7u);
    EXPECT_FALSE(Exists("b.txt"));
    // The bar keeps its row, now on the entry that followed.
    EXPECT_EQ(shots[3].Row(1).substr(69, 10), "files    2");
    EXPECT_EQ(Name(shots[3], 2), "A");
    EXPECT_EQ(Name(shots[3], 3), "C");
    EXPECT_EQ(shots[3].Attr(3, 1), 0x71);
    // Deleting the last entry leaves the bar on an empty row, where Del does nothing.
    EXPECT_FALSE(Exists("c.txt"));
    EXPECT_EQ(shots[5].Row(1).substr(69, 10), "files    1");
    EXPECT_EQ(Name(shots[5], 3), "");
    EXPECT_EQ(shots[5].Attr(3, 1), 0x71);
    EXPECT_EQ(shots[6].text, shots[5].text);
    EXPECT_TRUE(Exists("a.txt"));
    EXPECT_EQ(console.Bells(), 0);
}

TEST_F(ZkdDelete, DirectoriesEmptyAndNot) {
    Dir("empty");
    Dir("full");
    File("full/x", "x");
    ScriptConsole& console = Console();
    console.Keys({kKeyDown, kKeyDel, kKeyDel, kKeyUp, kKeyDel, kKeyDel});
    ASSERT_EQ(Run({"/n"}), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(Message(shots[3], 3), Pad32("error - directory not empty"));
    EXPECT_EQ(shots[3].Attr(3, 47), 0x71);
    EXPECT_TRUE(Exists("full/x"));
    EXPECT_EQ(console.Bells(), 1);
    // Moving the bar blanks the message on the old row.
    EXPECT_EQ(Message(shots[4], 3), std::string(32, ' '));
    EXPECT_EQ(shots[4].Row(3).substr(0, 79), shots[1].Row(3).substr(0, 79));
    EXPECT_FALSE(Exists("empty"));
    EXPECT_EQ(Name(shots[6], 2), "FULL");
    EXPECT_EQ(shots[6].Row(1).substr(69, 10), "files    1");
}

TEST_F(ZkdDelete, ReadOnlyAndVanishedFiles) {
    File("gone.txt", "x");
    File("locked.txt", "keep");
    File("z.txt", "z");
    ASSERT_EQ(chmod(Host("locked.txt").c_str(), 0444), 0);
    ScriptConsole& console = Console();
    console.Keys({kKeyDel, kKeyDel, kKeyDel, kKeyDel});
    console.OnRead(0, [this] { std::remove(Host("gone.txt").c_str()); });
    console.OnRead(2, [this] { std::remove(Host("z.txt").c_str()); });
    ASSERT_EQ(Run({"/n"}), 0);
    const auto& shots = console.Snapshots();
    EXPECT_EQ(Name(shots[0], 2), "GONE");
    // The vanished file: the failure, and the list read again, so the bar is on LOCKED now.
    EXPECT_EQ(Message(shots[2], 2), Pad32("error - file was not deleted"));
    EXPECT_EQ(Name(shots[2], 2), "LOCKED");
    EXPECT_EQ(shots[2].Row(1).substr(69, 10), "files    2");
    EXPECT_EQ(Message(shots[4], 2), Pad32("error - file marked read only"));
    EXPECT_EQ(ReadHostFile(Host("locked.txt")), "keep");
    EXPECT_EQ(console.Bells(), 2);
    // A read-only file is still there: that failure does not read the list again.
    EXPECT_EQ(Name(shots[4], 3), "Z");
}

TEST_F(ZkdDelete, AStaleEntryDeletesNoOtherFile) {
    // Foo.txt and foo.txt show as FOO.TXT and FOO~1.TXT; while the list is shown another
    // program changes Foo.txt. Del Del on the stale FOO.TXT must delete nothing, and the list
    // is read again.
    struct Change {
        const char* what;
        std::function<void(ZkdDelete&)> act;
        std::vector<std::string> after;  // the names shown after the failure
    };
    const Change changes[] = {
        {"removed", [](ZkdDelete& t) { std::remove(t.Host("Foo.txt").c_str()); }, {"FOO~1"}},
        {"renamed", [](ZkdDelete& t) { std::rename(t.Host("Foo.txt").c_str(), t.Host("bar.txt").c_str()); },
         {"BAR", "FOO~1"}},
        {"replaced by another file",
         [](ZkdDelete& t) {
             t.File("new.tmp", "newer");
             std::rename(t.Host("new.tmp").c_str(), t.Host("Foo.txt").c_str());
         },
         {"FOO", "FOO~1"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        TearDown();
        SetUp();
        File("Foo.txt", "chosen");
        File("foo.txt", "other");
        ScriptConsole& console = Console();
        console.Keys({kKeyDel, kKeyDel});
        console.OnRead(0, [this, &change] { change.act(*this); });
        ASSERT_EQ(Run({"/n"}), 0);
        const auto& shots = console.Snapshots();
        ASSERT_EQ(Name(shots[0], 2), "FOO");
        ASSERT_EQ(Name(shots[0], 3), "FOO~1");
        EXPECT_EQ(ReadHostFile(Host("foo.txt")), "other");
        EXPECT_EQ(Message(shots[2], 2), Pad32("error - file was not deleted"));
        EXPECT_EQ(console.Bells(), 1);
        for (std::size_t i = 0; i < change.after.size(); ++i) {
            EXPECT_EQ(Name(shots[2], 2 + static_cast<int>(i)), change.after[i]);
        }
        EXPECT_EQ(Name(shots[2], 2 + static_cast<int>(change.after.size())), "");
    }
    EXPECT_EQ(ReadHostFile(Host("Foo.txt")), "newer");
    // A directory the same: the stale SUB is not sub.
    TearDown();
    SetUp();
    Dir("Sub");
    Dir("sub");
    ScriptConsole& console = Console();
    console.Keys({kKeyDel, kKeyDel});
    console.OnRead(0, [this] { rmdir(Host("Sub").c_str()); });
    ASSERT_EQ(Run({"/n"}), 0);
    EXPECT_TRUE(Exists("sub"));
    EXPECT_EQ(Message(console.Snapshots()[2], 2), Pad32("error - directory not empty"));
    EXPECT_EQ(Name(console.Snapshots()[2], 2), "SUB~1");
}

TEST_F(ZkdDelete, MessageIsBlankedBeforeTheListScrolls) {
    // A failure on the first or the last list row, then the key that scrolls the list: the
    // message must not travel with the scrolled lines.
    struct EdgeCase {
        const char* locked;
        std::vector<std::uint16_t> before;  // keys that bring the bar onto the locked file
        std::uint16_t scroll;
        int row;
    };
    std::vector<std::uint16_t> downs(21, kKeyDown);
    const EdgeCase cases[] = {
        {"f32", {kKeyPgDn}, kKeyUp, 2},
        {"f31", downs, kKeyDown, 23},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.locked);
        TearDown();
        SetUp();
        for (int i = 0; i < 30; ++i) File("f" + std::to_string(10 + i));
        ASSERT_EQ(chmod(Host(c.locked).c_str(), 0444), 0);
        ScriptConsole& console = Console();
        for (std::uint16_t key : c.before) console.Key(key);
        console.Keys({kKeyDel, kKeyDel, c.scroll});
        ASSERT_EQ(Run({"/n"}), 0);
        const auto& shots = console.Snapshots();
        const Snapshot& failed = shots[c.before.size() + 2];
        EXPECT_EQ(Message(failed, c.row), Pad32("error - file marked read only"));
        const Snapshot& scrolled = shots[c.before.size() + 3];
        EXPECT_NE(scrolled.Row(2), failed.Row(2));  // the list did scroll
        for (int row = 2; row <= 23; ++row) {
            EXPECT_EQ(Message(scrolled, row), std::string(32, ' ')) << "row " << row;
        }
    }
    // A failure on the first entry without scrolling: Up only blanks the message.
    TearDown();
    SetUp();
    Dir("d");
    File("d/inside");
    ScriptConsole& console = Console();
    console.Keys({kKeyDel, kKeyDel, kKeyUp});
    ASSERT_EQ(Run({"/n"}), 0);
    EXPECT_EQ(Message(console.Snapshots()[2], 2), Pad32("error - directory not empty"));
    EXPECT_EQ(Message(console.Snapshots()[3], 2), std::string(32, ' '));
}

TEST_F(ZkdDelete, TypedAheadKeysAfterADeleteAreDiscarded) {
    for (const char* name : {"a", "b", "c", "d"}) File(name);
    ScriptConsole& console = Console();
    // A held Del: the first repeat confirms, the ones that arrive while the delete runs are
    // thrown away, so only one file goes.
    console.Keys({kKeyDel, kKeyDel});
    console.TypeAheadAt(1, kKeyDel);
    console.TypeAheadAt(1, kKeyDel);
    console.TypeAheadAt(1, kKeyDel);
    ASSERT_EQ(Run({"/n"}), 0);
    EXPECT_FALSE(Exists("a"));
    EXPECT_TRUE(Exists("b"));
    EXPECT_TRUE(Exists("c"));
    EXPECT_TRUE(Exists("d"));
    EXPECT_GE(console.Flushes(), 1);
    EXPECT_EQ(console.ScriptLeft(), 0u);
}

TEST_F(ZkdDelete, AliasedNamesDeleteExactlyTheEntryUnderTheBar) {
    // Two names that differ only in case, a long name, names with a control character and
    // with bytes that are not UTF-8: each entry is told apart by its size.
    const std::pair<std::string, std::string> files[] = {
        {"readme.txt", "1"},
        {"README.TXT", "22"},
        {"a long file name.text", "333"},
        {"bad\x01name", "4444"},
        {"\xff\xfe.bin", "55555"},
    };
    for (std::size_t victim = 0; victim < 5; ++victim) {
        SCOPED_TRACE(victim);
        TearDown();
        SetUp();
        for (const auto& [name, content] : files) File(name, content);
        ScriptConsole& console = Console();
        // At the first wait, find the row that shows the victim's size and go there.
        console.OnRead(0, [&console, &files, victim] {
            std::string size(10, ' ');
            std::string digits = std::to_string(files[victim].second.size());
            size.replace(10 - digits.size(), digits.size(), digits);
            Snapshot shot = console.Now();
            int row = -1;
            for (int r = 2; r < 7; ++r) {
                if (shot.Row(static_cast<std::size_t>(r)).substr(14, 10) == size) row = r;
            }
            ASSERT_NE(row, -1);
            for (int r = 2; r < row; ++r) console.Key(kKeyDown);
            console.Keys({kKeyDel, kKeyDel});
        });
        ASSERT_EQ(Run({"/n"}), 0);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(Exists(files[i].first), i != victim) << i;
        }
        EXPECT_EQ(console.Snapshots().back().Row(1).substr(69, 10), "files    4");
    }
}

TEST_F(ZkdDelete, LinkToADirectoryGoesAsALinkOnly) {
    drive_->MakeDir("target");
    drive_->Write("target/keep.txt", "keep");
    ASSERT_EQ(symlink(((*drive_) / "target").c_str(), Host("link").c_str()), 0);
    File("zz.txt");
    ScriptConsole& console = Console();
    console.Keys({kKeyDel, kKeyDel});
    ASSERT_EQ(Run({"/n"}), 0);
    EXPECT_EQ(ListLine(console.Snapshots()[0], 2).substr(0, 19), "LINK          <DIR>");
    EXPECT_FALSE(Exists("link"));
    EXPECT_EQ(ReadHostFile((*drive_) / "target/keep.txt"), "keep");
    EXPECT_EQ(console.Bells(), 0);
}

TEST_F(ZkdDelete, LinkToAFileGoesAsALinkOnly) {
    drive_->Write("real.txt", "real");
    ASSERT_EQ(symlink(((*drive_) / "real.txt").c_str(), Host("alias.txt").c_str()), 0);
    ScriptConsole& console = Console();
    console.Keys({kKeyDel, kKeyDel});
    ASSERT_EQ(Run({"/n"}), 0);
    EXPECT_FALSE(Exists("alias.txt"));
    EXPECT_EQ(ReadHostFile((*drive_) / "real.txt"), "real");
}

}  // namespace
}  // namespace zk::test
