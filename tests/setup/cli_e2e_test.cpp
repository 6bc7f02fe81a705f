// The command line against the full screen, with the built program: for every page, the
// change made on the page in a real terminal under tmux and the same change made with --set
// on the same starting file give the same Z.ENV byte for byte, and --get then tells the
// page's value. A value set from the command line is what the page shows, and a kill at any
// file call of --set leaves the old file or the new one.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/kill.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

using namespace std::chrono_literals;

// Every page that the sequences pass on the way to another stores what it shows: this file
// holds each value in the form the pages write it, so passing a page changes nothing.
const std::string kStart =
    "COLORS=6F,1F,3F,5F,7F,1E,3E,5E,7E,1A,4A,5A,0A,1B,4B,30,71,\r\n"
    "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,\r\n"
    "SKIP=EXE,OBJ\r\nTAB=9,17\r\nQPATH=.\r\nMAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n"
    "COMP.ASM=masm %;\r\nCOMP.C=cc -c %\r\nTAB.C=5,9\r\nPATH.TEXT=C:\\TEXT;\r\nQREF.TODO=TODO\r\n";

// A starting installation: Z.ENV, the standard help file (older than any map made from it),
// a keyboard map, a macro set and a spare directory.
void MakeInstallation(const TempDir& dir) {
    // ZK/MAC is the macro directory kStart names, and ZK/T is an existing directory that page
    // cases switch to, so their steps need no answer to a question about creating one; only the
    // ZK/NEW case is meant to meet that question.
    dir.MakeDir("ZK/MAC");
    dir.MakeDir("ZK/T");
    dir.Write("ZK/Z.ENV", kStart);
    dir.Write("ZK/ZK.HLP", ReadHostFile(ZK_STANDARD_HELP));
    const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimes((dir / "ZK/ZK.HLP").c_str(), old);
    // The page cases pick these two files by name, as LAPTOP and EDIT, so renaming one here breaks
    // the keyboard map or the default macro set case.
    dir.Write("ZK/LAPTOP.KBD", std::string(4, '\0'));
    dir.Write("ZK/MAC/EDIT.SET", "EDIT, , , , , , , , , ,\r\n");
}

// Shell assignments that hold only for the one command written after them, hence the space at the
// end. C: is the temporary directory, so C:\ZK is the ZK that MakeInstallation fills; no other
// drive is mapped.
std::string Environment(const TempDir& dir) {
    return "ZK_DRIVES=" + ShellQuote("C=" + dir.Path()) + " Z='C:\\ZK' ";
}

// Already quoted for the shell, so callers join it to a command line as it is and must not quote
// it again.
std::string Program() { return ShellQuote(std::string(ZK_BIN_DIR) + "/setup"); }

// Runs the command line on an installation; its standard output.
std::string Command(const TempDir& dir, const std::vector<std::string>& args, int* status) {
    // Standard error is folded into the result, so a test that expects an empty string also
    // rejects warnings, and a failed comparison shows the program's own message. Each argument is
    // quoted, which keeps the bar in x|y and the backslashes in C:\ZK\T from the shell.
    std::string command = Environment(dir) + Program();
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    return RunCapture(command + " 2>&1", status);
}

// One key or text sent to the page, and what to wait for after it.
struct Step {
    // Key names parted by spaces, such as DC DC for two presses, or, when literal is set, text
    // typed as it stands. An empty waitFor lets the next step follow at once.
    std::string keys;
    bool literal = false;
    std::string waitFor;
};
Step Keys(const std::string& keys, const std::string& waitFor = "") { return {keys, false, waitFor}; }
Step Text(const std::string& text, const std::string& waitFor = "") { return {text, true, waitFor}; }

// One change described twice: args makes it on the command line, and entry, titles and steps make
// it on the screen. entry is the number of times Down is pressed from the top of the main menu,
// and titles holds one page for Enter and one more for each PageDown. VideoZoom, with entry 1 and
// two titles, thus takes Down, Enter and PageDown before its first step.
struct PageCase {
    const char* test;               // the test's name
    std::vector<std::string> args;  // the command line that makes the same change
    int entry;                      // the main menu's entry
    std::vector<const char*> titles;  // the entry's pages up to the page, in order
    std::vector<Step> steps;          // the change on the page, and the key that stores it
    std::string name, shown;          // what --get then tells
};

// Enough presses to clear a directory field: C:\ZK has 5 characters and C:\ZK\MAC has 9. A longer
// directory in kStart needs a longer constant, or the end of the old text stays in the field with
// the new one.
const std::string kDeleteFive = "DC DC DC DC DC";
const std::string kDeleteNine = "DC DC DC DC DC DC DC DC DC";

// The expected value is in the page's spelling, not that of the argument: 6e comes back as 6E, and
// exe,obj,doc as DOC,EXE,OBJ. In query-path==TEXT the first equals sign ends the name and the
// second belongs to the value. Steps must leave the same bytes as args, so TabsAndMargin opens .C,
// which already has 5,9, and changes only the margin, giving 5,9,R72.
const PageCase kPageCases[] = {
    // Keyboard
    {"InsertTypeoverMode", {"--set", "insert-typeover-mode=typeover"}, 0, {" insert/typeover mode "},
     {Keys("Right"), Keys("PageDown")}, "insert-typeover-mode", "Typeover"},
    {"StandardKeyboard", {"--set", "standard-keyboard=paste"}, 0,
     {" insert/typeover mode ", " standard keyboard "}, {Keys("Down"), Keys("PageDown", " keyboard map ")},
     "standard-keyboard", "paste"},
    {"KeyboardMap", {"--set", "keyboard-map=laptop"}, 0,
     {" insert/typeover mode ", " standard keyboard ", " keyboard map "},
     {Keys("Down"), Keys("Down"), Keys("PageDown")}, "keyboard-map", "LAPTOP"},
    // Display
    {"CursorShape", {"--set", "cursor-shape=insert-block"}, 1, {" cursor shape "},
     {Keys("Down"), Keys("PageDown", " video zoom ")}, "cursor-shape", "insert-block"},
    {"VideoZoom", {"--set", "video-zoom=yes"}, 1, {" cursor shape ", " video zoom "},
     {Keys("Left"), Keys("PageDown", " window colors ")}, "video-zoom", "Yes"},
    {"WindowColours", {"--set", "window-colors.function=6e"}, 1,
     {" cursor shape ", " video zoom ", " window colors "},
     {Keys("Enter", " screen colors "), Keys("Up"), Keys("Enter", " window colors "),
      Keys("PageDown", " show change lines ")},
     "window-colors.function", "6E"},
    {"ShowChangeLines", {"--set", "show-change-lines=on"}, 1,
     {" cursor shape ", " video zoom ", " window colors ", " show change lines "},
     {Keys("Left"), Keys("PageDown", " auto-prompt ")}, "show-change-lines", "On"},
    {"AutoPrompt", {"--set", "auto-prompt=On"}, 1,
     {" cursor shape ", " video zoom ", " window colors ", " show change lines ", " auto-prompt "},
     {Keys("Left"), Keys("PageDown")}, "auto-prompt", "On"},
    // Printer
    {"PrinterLeftMargin", {"--set", "printer.left-margin=12"}, 2, {" printer options "},
     {Keys("DC DC"), Text("12"), Keys("PageDown")}, "printer.left-margin", "12"},
    {"PrinterDevice", {"--set", "printer.device=lpt2"}, 2, {" printer options "},
     {Keys("Up"), Keys("Right"), Keys("PageDown")}, "printer.device", "LPT2"},
    // Auto-Indent
    {"AutoIndent", {"--set", "auto-indent=off"}, 3, {" auto-indent "},
     {Keys("Right"), Keys("PageDown")}, "auto-indent", "Off"},
    // Tabs & margins
    {"TabsAndMargin", {"--set", "tabs.C=5,9,R72"}, 4, {" tabs & margin "},
     {Keys("Right"), Keys("Right"), Keys("Enter", " tabs & margins for: .C "), Keys("DC"), Text("72"),
      Keys("Enter"), Keys("End", " tabs & margin "), Keys("PageDown", " tab character processing ")},
     "tabs.C", "5,9,R72"},
    {"TabCharacterProcessing", {"--set", "tab-character-processing=Partial Compression"}, 4,
     {" tabs & margin ", " tab character processing "},
     {Keys("Down"), Keys("PageDown", " tab key action ")}, "tab-character-processing",
     "Partial Compression"},
    {"TabKeyAction", {"--set", "tab-key-action=push"}, 4,
     {" tabs & margin ", " tab character processing ", " tab key action "},
     {Keys("Right"), Keys("PageDown", " show/hide margin ")}, "tab-key-action", "push"},
    {"ShowHideMargin", {"--set", "show-hide-margin=no"}, 4,
     {" tabs & margin ", " tab character processing ", " tab key action ", " show/hide margin "},
     {Keys("Right"), Keys("PageDown")}, "show-hide-margin", "No"},
    // Query
    {"QueryMethod", {"--set", "query-method=reqular expression"}, 5, {" query method "},
     {Keys("Right"), Keys("PageDown", " ignore letter capitalization ")}, "query-method",
     "Reqular Expression"},
    {"QueryIgnoreCapitalization", {"--set", "query-ignore-capitalization=off"}, 5,
     {" query method ", " ignore letter capitalization "},
     {Keys("Right"), Keys("PageDown", " query marks ")}, "query-ignore-capitalization", "Off"},
    {"QueryMarks", {"--set", "query-marks=off"}, 5,
     {" query method ", " ignore letter capitalization ", " query marks "},
     {Keys("Right"), Keys("PageDown", " maximum query length ")}, "query-marks", "Off"},
    {"MaximumQueryLength", {"--set", "maximum-query-length=100"}, 5,
     {" query method ", " ignore letter capitalization ", " query marks ", " maximum query length "},
     {Keys("DC DC"), Text("100"), Keys("PageDown", " query path ")}, "maximum-query-length", "100"},
    {"QueryPath", {"--set", "query-path==TEXT"}, 5,
     {" query method ", " ignore letter capitalization ", " query marks ", " maximum query length ",
      " query path "},
     {Keys("DC"), Text("=TEXT"), Keys("PageDown", " query path dictionary ")}, "query-path", "=TEXT"},
    {"QueryPathDictionary", {"--set", "query-path.text=C:\\TEXT;D:\\NOTES"}, 5,
     {" query method ", " ignore letter capitalization ", " query marks ", " maximum query length ",
      " query path ", " query path dictionary "},
     {Keys("Right"), Keys("Enter", " query path definition for: TEXT "), Keys("Down"),
      Text("D:\\NOTES"), Keys("End", " query path dictionary "),
      Keys("PageDown", " query pattern dictionary ")},
     "query-path.TEXT", "C:\\TEXT;D:\\NOTES;"},
    {"QueryPatternDictionary", {"--set", "query-pattern.abc=x|y"}, 5,
     {" query method ", " ignore letter capitalization ", " query marks ", " maximum query length ",
      " query path ", " query path dictionary ", " query pattern dictionary "},
     {Keys("Enter", "Pattern"), Keys("IC"), Text("abc"), Keys("Space"), Text("x|y"), Keys("Enter"),
      Keys("End", "Press 'Enter' to edit the dictionary."), Keys("PageDown", " skip list ")},
     "query-pattern.ABC", "x|y"},
    {"SkipList", {"--set", "skip-list=exe,obj,doc"}, 5,
     {" query method ", " ignore letter capitalization ", " query marks ", " maximum query length ",
      " query path ", " query path dictionary ", " query pattern dictionary ", " skip list "},
     {Keys("Enter", "Enter the new file extension."), Text("doc"), Keys("Enter", "DOC"),
      Keys("PageDown", " word processor files ")},
     "skip-list", "DOC,EXE,OBJ"},
    {"WordProcessorFiles", {"--set", "word-processor-files=wordperfect"}, 5,
     {" query method ", " ignore letter capitalization ", " query marks ", " maximum query length ",
      " query path ", " query path dictionary ", " query pattern dictionary ", " skip list ",
      " word processor files "},
     {Keys("Down"), Keys("PageDown")}, "word-processor-files", "WordPerfect"},
    // Search
    {"SearchIgnoreCapitalization", {"--set", "search-ignore-capitalization=off"}, 6,
     {" ignore letter capitalization "},
     {Keys("Right"), Keys("PageDown", " regular expression search ")}, "search-ignore-capitalization",
     "Off"},
    {"RegularExpressionSearch", {"--set", "regular-expression-search=on"}, 6,
     {" ignore letter capitalization ", " regular expression search "},
     {Keys("Left"), Keys("PageDown")}, "regular-expression-search", "On"},
    // Macro sets
    {"DefaultMacroSet", {"--set", "default-macro-set=edit"}, 7, {" macro sets ", " default macro set "},
     {Keys("Right"), Keys("PageDown", " macro directory ")}, "default-macro-set", "EDIT"},
    {"MacroDirectory", {"--set", "macro-directory=C:\\ZK\\T"}, 7,
     {" macro sets ", " default macro set ", " macro directory "},
     {Keys(kDeleteNine), Text("C:\\ZK\\T"), Keys("PageDown")}, "macro-directory", "C:\\ZK\\T"},
    // Compilers
    {"CompileCommands", {"--set", "compile.pas=tpc %"}, 8, {" compilers "},
     {Keys("Enter", "Enter the new file extension."), Text("pas"),
      Keys("Enter", " compiler statement: .PAS "), Text("tpc %"), Keys("Enter", "PAS"), Keys("PageDown")},
     "compile.PAS", "tpc %"},
    // Memory usage
    {"ClipboardSize", {"--set", "clipboard-size=20"}, 9, {" clipboard size "},
     {Keys("DC DC"), Text("20"), Keys("PageDown", " cache size ")}, "clipboard-size", "20"},
    {"CacheSize", {"--set", "cache-size=40"}, 9, {" clipboard size ", " cache size "},
     {Keys("DC DC"), Text("40"), Keys("PageDown", " change buffer size ")}, "cache-size", "40"},
    {"ChangeBufferSize", {"--set", "change-buffer-size=48"}, 9,
     {" clipboard size ", " cache size ", " change buffer size "},
     {Keys("DC DC"), Text("48"), Keys("PageDown")}, "change-buffer-size", "48"},
    // Auto-save
    {"AutoSave", {"--set", "auto-save=30"}, 10, {" auto-save "},
     {Keys("DC DC"), Text("30"), Keys("PageDown", " auto-restore directory ")}, "auto-save", "30"},
    {"RestoreDirectory", {"--set", "restore-directory=C:\\ZK\\T"}, 10,
     {" auto-save ", " auto-restore directory "},
     {Keys(kDeleteFive), Text("C:\\ZK\\T"), Keys("PageDown", " restore last session ")},
     "restore-directory", "C:\\ZK\\T"},
    {"RestoreLastSession", {"--set", "restore-last-session=yes"}, 10,
     {" auto-save ", " auto-restore directory ", " restore last session "},
     {Keys("Left"), Keys("PageDown")}, "restore-last-session", "Yes"},
    // Backup files
    {"BackupFilesNone", {"--set", "backup-files=c"}, 11, {" backup files "},
     {Keys("Down"), Keys("Down"), Keys("PageDown")}, "backup-files", "C"},
    {"BackupDirectory", {"--set", "backup-files=B", "backup-directory=C:\\ZK\\T"}, 11, {" backup files "},
     {Keys("Down"), Keys("PageDown", " backup directory "), Keys(kDeleteNine), Text("C:\\ZK\\T"),
      Keys("PageDown")},
     "backup-directory", "C:\\ZK\\T"},
    // Temp Directory, a new one created on the question
    {"TempDirectoryCreated", {"--create", "--set", "temp-directory=C:\\ZK\\NEW"}, 12,
     {" temporary directory "},
     {Keys(kDeleteFive), Text("C:\\ZK\\NEW"), Keys("PageDown", "Create?"), Keys("Enter")},
     "temp-directory", "C:\\ZK\\NEW"},
};

class PageAgainstCommandLine : public ::testing::TestWithParam<PageCase> {
protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    }
};

// Drives the page from the main menu, stores the change, and saves on the way out.
void ChangeOnThePage(const TempDir& dir, const PageCase& c) {
    // The assertions here end only this function, not the test that calls it; the caller notices a
    // session that broke off before the save because Z.ENV then still equals kStart.
    TmuxSession session(Program(), {{"ZK_DRIVES", "C=" + dir.Path()}, {"Z", "C:\\ZK"}});
    ASSERT_TRUE(session.WaitFor("Save settings"));
    for (int i = 0; i < c.entry; ++i) session.SendKeys("Down");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor(c.titles.front())) << c.titles.front();
    // Each page is awaited before the next key, since a key sent too early could act on the page
    // before it and change the wrong setting.
    for (std::size_t i = 1; i < c.titles.size(); ++i) {
        session.SendKeys("PageDown");
        ASSERT_TRUE(session.WaitFor(c.titles[i])) << c.titles[i];
    }
    for (const Step& step : c.steps) {
        // Text is quoted so that semicolons, bars and backslashes arrive as typed; key names stay
        // bare so that DC DC remains two keys.
        session.SendKeys(step.literal ? ShellQuote(step.keys) : step.keys, step.literal);
        if (!step.waitFor.empty()) {
            ASSERT_TRUE(session.WaitFor(step.waitFor)) << step.waitFor;
        }
    }
    // Back on the main menu (its footer shows only while it runs), leave and save.
    const std::string menu = "\xE2\x86\x93 Enter Esc";
    // Storing the last page of an entry returns to the menu, but storing an earlier one opens the
    // next page: ClipboardSize ends on the cache size page. The short wait tells the two apart,
    // and one Escape then leaves the pages. Running out of time here is a normal outcome, not a
    // failure.
    if (!session.WaitFor(menu, 1500ms)) {
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor(menu));
    }
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update?"));
    // Left and then Enter choose the answer that saves; the closing text checked below confirms
    // it.
    session.SendKeys("Left");
    session.SendKeys("Enter");
    ASSERT_EQ(session.WaitExit(), 0);
    ASSERT_NE(session.ScreenText().find("The Z.ENV file has been updated"), std::string::npos);
}

TEST_P(PageAgainstCommandLine, TheSameChangeWritesTheSameBytes) {
    const PageCase& c = GetParam();
    // Two installations with the same start, so that neither way of making the change can see what
    // the other wrote.
    TempDir onPage, onCommandLine;
    MakeInstallation(onPage);
    MakeInstallation(onCommandLine);
    ChangeOnThePage(onPage, c);
    const std::string written = onPage.Read("ZK/Z.ENV");
    // Two untouched files would also be equal, so a page session that failed or had no effect must
    // end the test here, before the comparison.
    ASSERT_NE(written, kStart) << "the page changed nothing";

    int status = -1;
    const std::string said = Command(onCommandLine, c.args, &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "");
    EXPECT_EQ(onCommandLine.Read("ZK/Z.ENV"), written);

    // And the command line reads the page's change as the page shows it.
    EXPECT_EQ(Command(onPage, {"--get", c.name}, &status), c.shown + "\n");
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryPage, PageAgainstCommandLine, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& param) {
                             // GoogleTest allows only letters, digits and underscores in this name
                             // and needs it unique, which binds the test strings in kPageCases.
                             return std::string(param.param.test);
                         });

// What the command line set, the pages show.
TEST(CommandLineThenPage, ThePagesShowWhatWasSet) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    MakeInstallation(dir);
    int status = -1;
    // The two sizes share the Memory usage entry and the path belongs to Query, so one session has
    // to visit both entries.
    Command(dir, {"--set", "clipboard-size=20", "cache-size=40", "query-path==TEXT"}, &status);
    ASSERT_EQ(status, 0);
    TmuxSession session(Program(), {{"ZK_DRIVES", "C=" + dir.Path()}, {"Z", "C:\\ZK"}});
    ASSERT_TRUE(session.WaitFor("Save settings"));
    for (int i = 0; i < 9; ++i) session.SendKeys("Down");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("Clipboard size: 20"));
    session.SendKeys("PageDown");
    ASSERT_TRUE(session.WaitFor("Cache size: 40"));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("\xE2\x86\x93 Enter Esc"));
    // The bar stands on the entry after Memory usage: up to Query.
    for (int i = 0; i < 5; ++i) session.SendKeys("Up");
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor(" query method "));
    for (const char* title : {" ignore letter capitalization ", " query marks ",
                              " maximum query length ", " query path "}) {
        session.SendKeys("PageDown");
        ASSERT_TRUE(session.WaitFor(title));
    }
    ASSERT_TRUE(session.WaitFor("QPATH =TEXT"));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("\xE2\x86\x93 Enter Esc"));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("update?"));
    session.SendKeys("Enter");
    ASSERT_EQ(session.WaitExit(), 0);
    // Cache size was shown on its page; it has to read 40 still, whichever answer Enter gave to
    // the update question.
    EXPECT_EQ(Command(dir, {"--get", "cache-size"}, &status), "40\n");
}

// --list --json is JSON: as many objects as --list has lines, code page 437 as UTF-8.
TEST(CommandLineJson, ParsesAsJson) {
    int status = 0;
    RunCapture("command -v python3 >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    MakeInstallation(dir);
    // A value with characters that are hard to carry over: two bytes above 127, which must come
    // out as U+2554 and U+2550, then a backslash and a quotation mark, which JSON has to escape.
    dir.Write("ZK/Z.ENV", kStart + "QREF.BOX=\xC9\xCD\\\"\r\n");
    const std::string lines = Command(dir, {"--list"}, &status);
    ASSERT_EQ(status, 0);
    std::size_t count = 0;
    for (char c : lines) count += c == '\n';
    // Malformed JSON makes json.load raise, and a missing BOX makes box[0] raise, so either ends
    // python3 with a failure status. Otherwise it prints the number of objects, whether the value
    // came through, and whether each meaning is non-empty.
    const std::string script =
        "import json, sys\n"
        "items = json.load(sys.stdin)\n"
        "box = [i['value'] for i in items if i['name'] == 'query-pattern.BOX']\n"
        "print(len(items), box[0] == '\\u2554\\u2550\\\\\"', all(i['meaning'] for i in items))\n";
    // The assignments reach setup alone, and the shell reports the status of python3, the last
    // command of the pipe: a failure of setup shows only through the JSON it did not deliver.
    const std::string parsed = RunCapture(Environment(dir) + Program() + " --list --json | python3 -c " +
                                              ShellQuote(script),
                                          &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(parsed, std::to_string(count) + " True True\n");
}

// The bash completion offers the options, and the names of the settings of Z.ENV.
TEST(CommandLineCompletion, OptionsAndNames) {
    int status = 0;
    RunCapture("command -v bash >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "bash is not installed";
    TempDir dir;
    MakeInstallation(dir);
    struct Case {
        std::string words;  // the command line typed, the last word being completed
        std::string offered;
    };
    // A name offered after --set ends in an equals sign, ready for its value, but not after --get
    // or --unset. Once the equals sign is typed nothing is offered. tabs.C and the two compile
    // names come from the TAB.C, COMP.ASM and COMP.C lines of kStart, so a change there changes
    // this table, and the order of the offers counts too.
    const Case cases[] = {
        {"--li", "--list\n"},
        {"--get clip", "clipboard-size\n"},
        {"--set video-zoom=yes vid", "video-zoom=\n"},
        {"--set ta", "tabs.default=\ntabs.C=\ntab-character-processing=\ntab-key-action=\n"},
        {"--unset compile.", "compile.ASM\ncompile.C\n"},
        {"--set video-zoom=", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Plays the part of bash's completion: it fills COMP_WORDS, points COMP_CWORD at the last
        // word, calls the function and prints COMPREPLY one to a line. For --get clip the array
        // has three words with the program, so the index is 2. The typed words stay unquoted,
        // since bash must split them.
        const std::string script =
            "source " + ShellQuote(std::string(ZK_SOURCE_DIR) + "/setup/completion/zk-setup") +
            " && COMP_WORDS=(" + Program() + " " + c.words +
            ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _zk_setup && "
            "printf '%s\\n' \"${COMPREPLY[@]}\"";
        std::string offered = RunCapture(Environment(dir) + "bash -c " + ShellQuote(script), &status);
        EXPECT_EQ(status, 0);
        // With an empty COMPREPLY printf still runs its format once, so no offer comes out as one
        // bare line end.
        if (offered == "\n") offered.clear();
        EXPECT_EQ(offered, c.offered);
    }
}

// A kill at every file call of a --set leaves Z.ENV old or new, whole.
TEST(CommandLineKilled, ZEnvIsOldOrNew) {
    int status = 0;
    RunCapture("command -v strace >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "strace is not installed";
    TempDir dir;
    MakeInstallation(dir);
    // One setting that is already in Z.ENV and two that are not, so the save both changes a line
    // and adds to the file.
    const std::vector<std::string> args = {"--set", "clipboard-size=20", "tabs.PAS=3,5", "query-pattern.X=y"};
    std::string program = Program();
    for (const std::string& arg : args) program += " " + ShellQuote(arg);
    // The leak checker of a sanitizer build cannot work under a tracer.
    const std::string place = "cd " + ShellQuote(dir.Path()) + " && ASAN_OPTIONS=detect_leaks=0 " +
                              Environment(dir);
    // A run without a tracer gives the only new content that is accepted later; the checks below
    // compare with it byte for byte.
    RunCapture(place + program, &status);
    ASSERT_EQ(status, 0);
    const std::string changed = dir.Read("ZK/Z.ENV");
    ASSERT_NE(changed, kStart);
    // The pattern stands outside the quotes so that the shell expands it: it takes Z.ENV away
    // along with any file of a similar name that a killed run left, before the old content is
    // written.
    auto restore = [&] {
        RunCapture("rm -f " + ShellQuote(dir.Path()) + "/ZK/Z*ENV*");
        dir.Write("ZK/Z.ENV", kStart);
    };
    // The run above has already changed the file; without this the counted run would start from
    // the new content.
    restore();
    int kills = 0;
    const std::map<std::string, int> calls = CountFileCalls(place, program, dir / "trace.log");
    KillAtEachCall(place, program, calls, restore, [&](const std::string& call, int n, int killed) {
        SCOPED_TRACE(call + " #" + std::to_string(n));
        const std::string now = dir.Read("ZK/Z.ENV");
        EXPECT_TRUE(now == kStart || now == changed);
        // Status 0 means the run got to its end, so the old file is no longer good enough.
        if (killed == 0) {
            EXPECT_EQ(now, changed);
            return;
        }
        // A kill is seen either directly, as a signal, or through a shell that reports 128 plus
        // the signal number: 128 + 9 = 137 for SIGKILL.
        if ((WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) ||
            (WIFEXITED(killed) && WEXITSTATUS(killed) == 128 + SIGKILL))
            ++kills;
    });
    // Guards against a loop that struck nothing: kills counts only runs that ended by SIGKILL, and
    // the test asks for at least 11 of them.
    EXPECT_GT(kills, 10);
}

}  // namespace
}  // namespace zk::test
