// The colour, list and macro set pages of the built program in a real terminal under tmux,
// checking the Z.ENV and .SET files it writes byte for byte.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

using namespace std::chrono_literals;

// Kept apart from kBase because the bad input test builds a file of its own around this same line.
const std::string kTog =
    "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,\r\n";
// The settings most tests start from and compare with afterwards, whole file against whole file,
// so line order and CRLF endings count. SKIP= is out of alphabetical order on purpose of
// comparison: a list written back sorted can be told from one left as loaded.
const std::string kBase =
    kTog + "SKIP=OBJ,EXE\r\nTAB=9,17\r\nQPATH=.\r\nMAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n"
    "COMP.ASM=masm %;\r\nCOMP.C=cc -c %\r\nTAB.C=5,9\r\nPATH.TEXT=C:\\TEXT;\r\n"
    "QREF.TODO=TODO\r\n";

// The base with one line put in before the line that starts with `before`.
std::string With(const std::string& line, const std::string& before) {
    // Searching for the CRLF together with `before` matches at the start of a line and not inside
    // one; the 2 added steps over that CRLF. So `before` must begin a line of kBase after the
    // first: for a string not found, npos + 2 wraps round to 1. An empty `before` puts the line at
    // the very top.
    std::string text = kBase;
    std::size_t at = before.empty() ? 0 : text.find("\r\n" + before);
    at = before.empty() ? 0 : at + 2;
    return text.insert(at, line + "\r\n");
}

// Gives each test a temporary directory that the program sees as drive C:. A test writes its files
// there, calls Start, walks the pages with keys, waiting for screen text between steps, ends the
// program through LeaveAnd and then compares the files on disk. Files the program is to load must
// be written before Start, and Z.ENV is compared after LeaveAnd, when the program has exited.
class ListsTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp returns from it and also keeps the test body from running.
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        dir.MakeDir("ZK/MAC");
        dir.Write("ZK/Z.ENV", kBase);
    }
    std::unique_ptr<TmuxSession> Start() {
        // ZK_DRIVES maps C: to the temporary directory and Z names C:\ZK, so the Z.ENV the program
        // reads is ZK/Z.ENV under `dir`.
        auto session = std::make_unique<TmuxSession>(
            ShellQuote(std::string(ZK_BIN_DIR) + "/setup"),
            std::map<std::string, std::string>{{"ZK_DRIVES", "C=" + dir.Path()}, {"Z", "C:\\ZK"}});
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(session->WaitFor("Save settings"));
        return session;
    }
    // Opens the menu entry so many rows down and waits for its first page.
    static void OpenEntry(TmuxSession& session, int downs, const std::string& firstTitle) {
        // Counted from where the bar stands now. After Start that is the first row, so 1 opens the
        // screen pages, 5 Query, 7 Macro sets and 8 Compilers.
        for (int i = 0; i < downs; ++i) session.SendKeys("Down");
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(firstTitle));
    }
    // PgDn through pages, waiting for each title.
    static void PageDownTo(TmuxSession& session, std::initializer_list<const char*> titles) {
        // Titles must be given in page order. Waiting for one before the next PgDn ties each key
        // to a known page. PgDn also stores the page it leaves, which Esc does not, and tests that
        // expect a changed page in Z.ENV depend on that.
        for (const char* title : titles) {
            session.SendKeys("PageDown");
            ASSERT_TRUE(session.WaitFor(title)) << title;
        }
    }
    // From the menu: the Query entry paged down to its skip list.
    static void OpenSkipList(TmuxSession& session) {
        OpenEntry(session, 5, " query method ");
        PageDownTo(session, {" ignore letter capitalization ", " query marks ",
                             " maximum query length ", " query path ", " query path dictionary ",
                             " query pattern dictionary ", " skip list "});
    }
    // From the menu: Compilers, New, the extension typed, waiting for its command editor.
    void NewCompileCommand(TmuxSession& session, const std::string& extension,
                           const std::string& title) {
        OpenEntry(session, 8, " compilers ");
        // The choice is on New when the page opens, so Enter alone asks for an extension.
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor("Enter the new file extension."));
        Type(session, extension);
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(title));
    }
    // Polls up to 250 times, 20 ms apart, so about 5 seconds before giving up. It returns true at
    // once if the text was never there, so first make sure that it has been on the screen.
    static bool WaitGone(TmuxSession& session, const std::string& text) {
        for (int i = 0; i < 250; ++i) {
            if (session.ScreenText().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // From a page: Esc back to the menu, Esc, and the exit question answered.
    static void LeaveAnd(TmuxSession& session, bool save) {
        // Must be called with the program on a page one Esc away from the menu. The exit question
        // comes up even when nothing was changed.
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Save settings"));
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update?"));
        // The question opens on the answer that leaves Z.ENV alone; Left moves to the one that
        // writes it.
        if (save) session.SendKeys("Left");
        session.SendKeys("Enter");
        ASSERT_EQ(session.WaitExit(), 0);
    }
    // Quoting keeps text such as "tpc %" together as one argument, whereas an unquoted "DC DC DC
    // DC" given to SendKeys is four separate keys.
    void Type(TmuxSession& session, const std::string& text) { session.SendKeys(ShellQuote(text), true); }
    std::string Env() const { return dir.Read("ZK/Z.ENV"); }

    // Being a fixture member, it outlives the session held in the test body, so the program is
    // gone before its drive is removed.
    TempDir dir;
};

TEST_F(ListsTerminalTest, AColourChangedInThePreviewIsStoredWithPgDn) {
    auto session = Start();
    OpenEntry(*session, 1, " cursor shape ");
    PageDownTo(*session, {" video zoom ", " window colors "});
    // One Down selects the second colour, 1F; in the preview Up then lowers it by one to 1E.
    session->SendKeys("Down");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("Color = 1F"));
    session->SendKeys("Up");
    ASSERT_TRUE(session->WaitFor("Color = 1E"));
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("function windows"));
    // Enter only closes the preview. Leaving the page with PgDn is what stores the colours.
    PageDownTo(*session, {" show change lines "});
    LeaveAnd(*session, true);
    // The base has no COLORS= line, so a full one of 17 values appears at the top of the file,
    // with the changed 1E in second place.
    EXPECT_EQ(Env(), "COLORS=6F,1E,3F,5F,7F,1E,3E,5E,7E,1A,4A,5A,0A,1B,4B,30,71,\r\n" + kBase);
}

TEST_F(ListsTerminalTest, AnExtensionAddedToTheSkipList) {
    auto session = Start();
    OpenSkipList(*session);
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("Enter the new file extension."));
    Type(*session, "bak");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("BAK"));
    PageDownTo(*session, {" word processor files "});
    LeaveAnd(*session, true);
    std::string expected = kBase;
    // 12 is the length of "SKIP=OBJ,EXE". The typed bak is stored in capitals, and the changed
    // list is written sorted, which also swaps OBJ and EXE.
    expected.replace(expected.find("SKIP=OBJ,EXE"), 12, "SKIP=BAK,EXE,OBJ");
    EXPECT_EQ(Env(), expected);
}

TEST_F(ListsTerminalTest, AQueryPathEntryWithTwoPaths) {
    auto session = Start();
    OpenEntry(*session, 5, " query method ");
    PageDownTo(*session, {" ignore letter capitalization ", " query marks ", " maximum query length ",
                          " query path ", " query path dictionary "});
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("Enter a name for this query path."));
    Type(*session, "docs");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor(" query path definition for: DOCS "));
    Type(*session, "C:\\DOCS\\*.TXT");
    session->SendKeys("Enter");
    Type(*session, "D:\\NOTES");
    ASSERT_TRUE(session->WaitFor("D:\\NOTES"));
    // End takes the second path without an Enter and closes the form, so the line before waits
    // until the path is on the screen.
    session->SendKeys("End");
    ASSERT_TRUE(session->WaitFor("DOCS      TEXT"));
    LeaveAnd(*session, true);
    // A semicolon follows every path, the last included, and the new entry goes ahead of PATH.TEXT
    // in name order.
    EXPECT_EQ(Env(), With("PATH.DOCS=C:\\DOCS\\*.TXT;D:\\NOTES;", "PATH.TEXT"));
}

TEST_F(ListsTerminalTest, AMacroSetIsCreatedAndDeletedOnDiskAtOnce) {
    // The length is passed because the string holds zero bytes, at which a plain C string would
    // end.
    dir.Write("ZK/MAC/RULER.MAC", std::string("\x01\x02\0\0", 4));
    dir.Write("ZK/MAC/EDIT.SET", "RULER,,\r\n");
    auto session = Start();
    OpenEntry(*session, 7, " macro sets ");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("Enter a name for this macro set."));
    Type(*session, "work");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor(" assign macro set: work "));
    Type(*session, "ruler");
    session->SendKeys("Down");
    Type(*session, "nosuch");
    // Moving off the second field brings up the message for a macro with no file. It is a warning:
    // the name is still stored in the set below.
    session->SendKeys("Up");
    ASSERT_TRUE(session->WaitFor("macro file not found"));
    session->SendKeys("End");
    ASSERT_TRUE(session->WaitFor("WORK"));
    // Written before the page is left, and before any save of the settings.
    EXPECT_EQ(dir.Read("ZK/MAC/work.SET"), "ruler,nosuch, , , , , , , , ,\r\n");
    // From New, two steps right pass EDIT and reach WORK. DC is tmux's name for the Delete key.
    session->SendKeys("Right");
    session->SendKeys("Right");
    session->SendKeys("DC");
    ASSERT_TRUE(WaitGone(*session, "WORK"));
    EXPECT_FALSE(dir.Exists("ZK/MAC/work.SET"));
    LeaveAnd(*session, false);
    EXPECT_EQ(Env(), kBase);
    EXPECT_EQ(dir.Read("ZK/MAC/EDIT.SET"), "RULER,,\r\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "ZK/MAC")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted before comparing. The exact list
    // also shows that no temporary file stayed behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"EDIT.SET", "RULER.MAC"}));
}

TEST_F(ListsTerminalTest, TheDefaultSetChosen) {
    dir.Write("ZK/MAC/EDIT.SET", "RULER,,\r\n");
    dir.Write("ZK/MAC/MAIL.SET", "X,\r\n");
    auto session = Start();
    OpenEntry(*session, 7, " macro sets ");
    PageDownTo(*session, {" default macro set "});
    // One step right of the starting choice is EDIT, the first of the two sets.
    session->SendKeys("Right");
    PageDownTo(*session, {" macro directory "});
    LeaveAnd(*session, true);
    EXPECT_EQ(Env(), With("MACS=EDIT", "MAC="));
}

TEST_F(ListsTerminalTest, WithoutSetsTheDefaultSetPageIsPassedOver) {
    auto session = Start();
    OpenEntry(*session, 7, " macro sets ");
    PageDownTo(*session, {" macro directory "});
    // Going back must pass over the page as well, so PgUp from the macro directory lands on the
    // sets page.
    session->SendKeys("PageUp");
    ASSERT_TRUE(session->WaitFor(" macro sets "));
    EXPECT_EQ(session->ScreenText().find(" default macro set "), std::string::npos);
    LeaveAnd(*session, false);
    EXPECT_EQ(Env(), kBase);
}

TEST_F(ListsTerminalTest, ACompileCommandForANewExtension) {
    auto session = Start();
    NewCompileCommand(*session, "pas", " compiler statement: .PAS ");
    Type(*session, "tpc %");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("PAS"));
    // The editor's own title contains PAS, so the wait above can succeed while it is still open;
    // this one shows that it has closed.
    ASSERT_TRUE(WaitGone(*session, "Compile command:"));
    LeaveAnd(*session, true);
    EXPECT_EQ(Env(), With("COMP.PAS=tpc %", "TAB.C="));
}

TEST_F(ListsTerminalTest, AQueryPatternAddedWithEndAndChangesAbandonedWithEsc) {
    auto session = Start();
    OpenEntry(*session, 5, " query method ");
    PageDownTo(*session, {" ignore letter capitalization ", " query marks ", " maximum query length ",
                          " query path ", " query path dictionary ", " query pattern dictionary "});
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("Pattern"));
    // IC is tmux's name for the Insert key, which opens a new row. Space then moves from the name
    // to the pattern, and the name is shown in capitals.
    session->SendKeys("IC");
    Type(*session, "fix");
    session->SendKeys("Space");
    Type(*session, "FIXME");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("FIX      FIXME"));
    session->SendKeys("End");
    ASSERT_TRUE(session->WaitFor("Press 'Enter' to edit the dictionary."));
    // Again: TODO removed and a pattern changed, then all of it abandoned.
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("FIX      FIXME"));
    session->SendKeys("Down");
    session->SendKeys("DC DC DC DC");
    session->SendKeys("Enter");
    ASSERT_TRUE(WaitGone(*session, "TODO"));
    session->SendKeys("Escape");
    ASSERT_TRUE(session->WaitFor("Press 'Enter' to edit the dictionary."));
    LeaveAnd(*session, true);
    std::string expected = kBase;
    expected.insert(expected.find("QREF.TODO"), "QREF.FIX=FIXME\r\n");
    EXPECT_EQ(Env(), expected);
}

// The bells the program sent, counted from what the pane received.
class BellCounter {
public:
    // Has tmux copy the pane's output from now on into the log. The old log goes first because cat
    // appends to it, and its bells would be counted again.
    BellCounter(TmuxSession& session, const std::string& log) : log_(log) {
        std::remove(log_.c_str());
        RunCapture(TmuxCommand() + " pipe-pane -o -t " + session.Name() + " " +
                   ShellQuote("cat >> " + log_));
    }
    ~BellCounter() { std::remove(log_.c_str()); }
    // Reads the whole log again on each call. Until cat has created the file there is nothing to
    // read and the count is 0.
    int Count() const {
        std::ifstream in(log_, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\a'));
    }
    // The log fills a little after the key is sent, so a bell is waited for, up to about 5
    // seconds. Take `than` before sending the key that should ring.
    bool WaitMore(int than) const {
        for (int i = 0; i < 250; ++i) {
            if (Count() > than) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    std::string log_;
};

TEST_F(ListsTerminalTest, AFullOrReadOnlyMacroDirectoryKeepsTheOldSetAndBeeps) {
    const std::string mac = dir / "ZK/MAC";
    for (const char* how : {"full", "read-only"}) {
        SCOPED_TRACE(how);
        // Mounting needs privileges, so without them the test is skipped. The small size lets the
        // directory be filled quickly.
        if (mount("tmpfs", mac.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        }
        // Unmounts at the end of each pass, also when an ASSERT returns early. Declared before the
        // session, it is destroyed after it, when the program no longer uses the directory;
        // MNT_DETACH works even if something still does.
        struct Unmount {
            std::string path;
            ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
        } unmount{mac};
        // Has to come after the mount, which hides whatever lay in the directory, and before the
        // directory is filled or made read-only.
        dir.Write("ZK/MAC/EDIT.SET", "RULER,,\r\n");
        if (std::string(how) == "full") {
            std::ofstream filler(mac + "/FILLER", std::ios::binary);
            // put returns the stream, which tests false once a write fails, so the loop ends when
            // there is no space left.
            while (filler.put('f')) {}
        } else {
            ASSERT_EQ(mount(nullptr, mac.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        auto session = Start();
        BellCounter bells(*session, "/tmp/" + session->Name() + ".bells");
        OpenEntry(*session, 7, " macro sets ");
        session->SendKeys("Right");
        session->SendKeys("Enter");
        ASSERT_TRUE(session->WaitFor(" assign macro set: EDIT "));
        // Typing overwrites from the start of the field, so X turns RULER into XULER.
        Type(*session, "X");
        ASSERT_TRUE(session->WaitFor("XULER"));
        // Taken just before End, so that a bell rung earlier is not mistaken for the failed write.
        const int before = bells.Count();
        session->SendKeys("End");
        EXPECT_TRUE(bells.WaitMore(before));
        ASSERT_TRUE(session->WaitFor(" macro sets "));
        EXPECT_EQ(dir.Read("ZK/MAC/EDIT.SET"), "RULER,,\r\n");
        LeaveAnd(*session, false);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mac)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        // Neither a half-written set nor a temporary file may remain after the failure.
        EXPECT_EQ(names, std::string(how) == "full"
                             ? (std::vector<std::string>{"EDIT.SET", "FILLER"})
                             : (std::vector<std::string>{"EDIT.SET"}));
    }
}

TEST_F(ListsTerminalTest, BadInputOpensEveryPageAndEscChangesNothing) {
    // Lines too long for Z.ENV (200 extensions, 40 paths of 100 characters) are not loaded;
    // the others are garbage that must open, show what fits and stay as they were.
    std::string skip = "SKIP=";
    // The line comes to 5 + 200 * 3 = 605 characters; the paths line below to 10 + 40 * 101 =
    // 4050.
    for (int i = 0; i < 200; ++i) skip += "X" + std::to_string(i % 10) + ",";
    std::string paths = "PATH.MANY=";
    for (int i = 0; i < 40; ++i) paths += std::string(100, static_cast<char>('a' + i % 26)) + ";";
    // (QPATH= is there because the query path page, passed with PgDn, stores its prompt.)
    const std::string kept = "COLORS=\x01zz,,9,qq\r\n" + kTog + "QPATH=.\r\n"
                             "MAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nPATH.ODD=  a;;b;\r\n"
                             "QREF.B|D=x\r\nQREF.TODO=TODO\r\n";
    std::string file = kept;
    file.insert(file.find("QPATH="), skip + "\r\n");
    file.insert(file.find("PATH.ODD"), paths + "\r\n");
    dir.Write("ZK/Z.ENV", file);
    std::string random;
    unsigned seed = 11;
    for (int i = 0; i < 300; ++i) {
        // Unsigned arithmetic wraps without error, and the fixed seed gives the same 300 bytes on
        // each run, so a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        random += static_cast<char>(seed >> 16);
    }
    dir.Write("ZK/MAC/ODD.SET", random);
    dir.Write("ZK/MAC/LONG.SET", std::string(10 * 1024, 'L') + "\r\n");

    auto session = Start();
    OpenEntry(*session, 1, " cursor shape ");
    PageDownTo(*session, {" video zoom ", " window colors "});
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor(" screen colors "));
    session->SendKeys("Left");
    session->SendKeys("Escape");
    ASSERT_TRUE(session->WaitFor("function windows"));
    session->SendKeys("Escape");
    ASSERT_TRUE(session->WaitFor("Save settings"));
    ASSERT_TRUE(WaitGone(*session, " window colors "));

    // Leaving an entry puts the bar one row below it: from row 1 to row 2, and three more make row
    // 5. Leaving Query likewise gives row 6, so a single Down reaches Macro sets later on.
    session->SendKeys("Down Down Down");  // Query: Esc left the bar on Printer
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor(" query method "));
    PageDownTo(*session, {" ignore letter capitalization ", " query marks ", " maximum query length ",
                          " query path ", " query path dictionary "});
    // PATH.MANY was not loaded, so ODD is the first entry after New.
    session->SendKeys("Right");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor(" query path definition for: ODD "));
    session->SendKeys("Escape");
    ASSERT_TRUE(session->WaitFor(" query path dictionary "));
    PageDownTo(*session, {" query pattern dictionary "});
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("B|D"));
    session->SendKeys("Down Down");
    session->SendKeys("Escape");
    ASSERT_TRUE(session->WaitFor("Press 'Enter' to edit the dictionary."));
    PageDownTo(*session, {" skip list "});
    session->SendKeys("Escape");
    ASSERT_TRUE(session->WaitFor("Save settings"));
    ASSERT_TRUE(WaitGone(*session, " skip list "));

    session->SendKeys("Down");  // Macro sets: the bar is on Search
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor(" macro sets "));
    for (const char* set : {"LONG", "ODD"}) {
        // Esc leaves the choice on the set just shown, so one more step right goes from LONG to
        // ODD.
        session->SendKeys("Right");
        session->SendKeys("Enter");
        ASSERT_TRUE(session->WaitFor(std::string(" assign macro set: ") + set + " ")) << set;
        session->SendKeys("Down Down");
        session->SendKeys("Escape");
        ASSERT_TRUE(session->WaitFor(" macro sets "));
    }
    LeaveAnd(*session, true);
    // Saving drops the two overlong lines and writes the garbage ones back unchanged.
    EXPECT_EQ(Env(), kept);
    EXPECT_EQ(dir.Read("ZK/MAC/ODD.SET"), random);
    EXPECT_EQ(dir.Read("ZK/MAC/LONG.SET"), std::string(10 * 1024, 'L') + "\r\n");
}

TEST_F(ListsTerminalTest, TheSampleInstallationHasCompiledMacrosAndASet) {
    // The run script's sample: its macros compiled by our own Zkcomp, its set naming them.
    const std::string make = "python3 " + ShellQuote(std::string(ZK_SOURCE_DIR) +
                                                     "/setup/sample/make_sample.py") +
                             " " + ShellQuote(dir / "ZK") + " 'C:\\ZK' " +
                             ShellQuote(ZK_STANDARD_HELP) + " " +
                             ShellQuote(std::string(ZK_BIN_DIR) + "/Zkcomp");
    // Starts as a failure, so that a status that is never filled in cannot pass for success.
    int status = -1;
    RunCapture(make + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(dir.Exists("ZK/MAC/RULER.MAC"));
    EXPECT_TRUE(dir.Exists("ZK/MAC/OPENLINE.MAC"));
    EXPECT_EQ(dir.Read("ZK/MAC/EDIT.SET"), "RULER,OPENLINE, , , , , , , , ,\r\n");
    const std::string env = Env();
    // kBase already has lines with the other prefixes; MACS=EDIT is not in it and so must come
    // from the sample script.
    for (const char* line : {"SKIP=", "TAB.", "COMP.", "PATH.", "QREF.", "MACS=EDIT"}) {
        EXPECT_NE(env.find(line), std::string::npos) << line;
    }
    auto session = Start();
    OpenEntry(*session, 7, " macro sets ");
    session->SendKeys("Right");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor(" assign macro set: EDIT "));
    ASSERT_TRUE(session->WaitFor("Alt2 OPENLINE"));
    EXPECT_EQ(session->ScreenText().find("macro file not found"), std::string::npos);
    session->SendKeys("Escape");
    ASSERT_TRUE(session->WaitFor(" macro sets "));
    LeaveAnd(*session, false);
    EXPECT_EQ(Env(), env);
}

// Opens the query pattern dictionary's table from the menu.
void OpenPatternTable(TmuxSession& session) {
    session.SendKeys("Down Down Down Down Down");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor(" query method "));
    for (const char* title : {" ignore letter capitalization ", " query marks ",
                              " maximum query length ", " query path ", " query path dictionary ",
                              " query pattern dictionary "}) {
        session.SendKeys("PageDown");
        ASSERT_TRUE(session.WaitFor(title)) << title;
    }
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("Pattern"));
}

TEST_F(ListsTerminalTest, QueryPatternsPassedOverStayAndARenameOntoAnotherBeeps) {
    // Names that differ only in case and a bad name in lower case, beside the shipped TODO.
    std::string file = kBase;
    // 16 is the length of the replaced line with its CRLF. The result is five entries, two pairs
    // of which differ in case alone.
    file.replace(file.find("QREF.TODO=TODO\r\n"), 16,
                 "QREF.ABC=two\r\nQREF.TODO=TODO\r\nQREF.abc=one\r\nQREF.a|b=bad\r\n"
                 "QREF.todo=mine\r\n");
    dir.Write("ZK/Z.ENV", file);
    auto session = Start();
    BellCounter bells(*session, "/tmp/" + session->Name() + ".bells");
    OpenPatternTable(*session);
    // Four steps down reach the last of the five rows. Walking over rows and pressing Enter
    // without typing must neither capitalise a name nor reject a|b.
    session->SendKeys("Down Down Down Down Up Enter Enter");
    session->SendKeys("End");
    ASSERT_TRUE(session->WaitFor("Press 'Enter' to edit the dictionary."));
    // Renaming ABC to todo would replace the entry todo: the tone, and the row stays.
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("ABC      two"));
    Type(*session, "todo");
    ASSERT_TRUE(session->WaitFor("todo     two"));
    // Typing the clashing name is silent; the check comes on leaving the row, and each of the two
    // attempts below rings once.
    EXPECT_EQ(bells.Count(), 0);
    session->SendKeys("Down");
    EXPECT_TRUE(bells.WaitMore(0));
    session->SendKeys("Down");
    EXPECT_TRUE(bells.WaitMore(1));
    EXPECT_EQ(session->Cursor().first, 8);
    session->SendKeys("Escape");
    ASSERT_TRUE(session->WaitFor("Press 'Enter' to edit the dictionary."));
    LeaveAnd(*session, true);
    EXPECT_EQ(Env(), file);
    EXPECT_EQ(bells.Count(), 2);
}

TEST_F(ListsTerminalTest, ACompileCommandShowsWhatItsLineStores) {
    auto session = Start();
    NewCompileCommand(*session, "pas", " compiler statement: .PAS ");
    // COMP.PAS= leaves 40 characters: the 41st typed takes the field's last cell.
    Type(*session, std::string(39, 'a') + "bZ");
    const std::string shown = std::string(39, 'a') + "Z";
    ASSERT_TRUE(session->WaitFor(" " + shown + "  "));
    session->SendKeys("End");
    ASSERT_TRUE(WaitGone(*session, "Compile command:"));
    LeaveAnd(*session, true);
    EXPECT_EQ(Env(), With("COMP.PAS=" + shown, "TAB.C="));
}

TEST_F(ListsTerminalTest, ABlackOnBlackPreviewCoversTheList) {
    dir.Write("ZK/Z.ENV", "COLORS=00,\r\n" + kBase);
    auto session = Start();
    OpenEntry(*session, 1, " cursor shape ");
    PageDownTo(*session, {" video zoom ", " window colors "});
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("Color = 00"));
    // The captured text holds the characters whatever their colours, so list text left under the
    // preview would be found even in black on black. One capture serves the three checks.
    const std::string screen = session->ScreenText();
    for (const char* listText : {"window number", "function windows", "You may select"}) {
        EXPECT_EQ(screen.find(listText), std::string::npos) << listText;
    }
    session->SendKeys("Escape");
    ASSERT_TRUE(session->WaitFor("function windows"));
    LeaveAnd(*session, false);
    EXPECT_EQ(Env(), "COLORS=00,\r\n" + kBase);
}

TEST_F(ListsTerminalTest, ASkipLineLongerThanThePageShowsIsSavedAsLoaded) {
    std::string skip = "SKIP=";
    // Builds SSS,RRR and so on down to AAA, 19 extensions in reverse order. The page shows them
    // sorted, so getting the same line back proves that an unchanged list is not rewritten from
    // the display.
    for (char c = 'S'; c >= 'A'; --c) skip += std::string(3, c) + (c > 'A' ? "," : "");
    std::string file = kBase;
    file.replace(file.find("SKIP=OBJ,EXE"), 12, skip);
    dir.Write("ZK/Z.ENV", file);
    auto session = Start();
    OpenSkipList(*session);
    ASSERT_TRUE(session->WaitFor("AAA  BBB"));
    PageDownTo(*session, {" word processor files "});
    LeaveAnd(*session, true);
    EXPECT_EQ(Env(), file);
}

TEST_F(ListsTerminalTest, SeparatorsInASkipExtensionOrAMacroSetFieldBeep) {
    dir.Write("ZK/MAC/EDIT.SET", "RULER,,\r\n");
    auto session = Start();
    BellCounter bells(*session, "/tmp/" + session->Name() + ".bells");
    OpenSkipList(*session);
    // The number of bells heard so far. WaitMore(rung++) asks for a first bell, then a second, and
    // the macro field further down waits for a third.
    int rung = 0;
    for (const char* bad : {"a,b", "a b"}) {
        session->SendKeys("Enter");
        ASSERT_TRUE(session->WaitFor("Enter the new file extension."));
        Type(*session, bad);
        ASSERT_TRUE(session->WaitFor(bad));
        session->SendKeys("Enter");
        EXPECT_TRUE(bells.WaitMore(rung++)) << bad;
        ASSERT_TRUE(WaitGone(*session, bad));  // asked again
        session->SendKeys("Escape");
        ASSERT_TRUE(WaitGone(*session, "Enter the new file extension."));
    }
    session->SendKeys("Enter");
    Type(*session, "c");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor("New  C    EXE  OBJ"));
    session->SendKeys("Escape");  // the skip list: Esc keeps SKIP= as it was
    ASSERT_TRUE(session->WaitFor("Save settings"));
    ASSERT_TRUE(WaitGone(*session, " skip list "));
    session->SendKeys("Down");  // Macro sets, the bar being on Search
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor(" macro sets "));
    session->SendKeys("Right");
    session->SendKeys("Enter");
    ASSERT_TRUE(session->WaitFor(" assign macro set: EDIT "));
    Type(*session, "a,b");
    // Three typed characters cover RUL, and the rest of the old name stays visible behind them.
    ASSERT_TRUE(session->WaitFor("a,bER"));
    session->SendKeys("Down");
    EXPECT_TRUE(bells.WaitMore(rung));
    ASSERT_TRUE(session->WaitFor("RULER"));  // the field edited again with its old text
    // After the refusal the cursor is back at the start of the field, so X again replaces the R.
    Type(*session, "X");
    ASSERT_TRUE(session->WaitFor("XULER"));
    session->SendKeys("End");
    ASSERT_TRUE(session->WaitFor(" macro sets "));
    // The comma was refused but the later edit is kept, and the short line loaded from disk is
    // written out with its unused fields filled in.
    EXPECT_EQ(dir.Read("ZK/MAC/EDIT.SET"), "XULER, , , , , , , , , ,\r\n");
    LeaveAnd(*session, false);
    EXPECT_EQ(Env(), kBase);
}

}  // namespace
}  // namespace zk::test
