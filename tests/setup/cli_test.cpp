// setup from a script, in-process: one name of each kind of page set, read back and found in
// the file; refused values and names that leave Z.ENV byte for byte; --check's report; the
// NAME=VALUE parser; and every page of the menu named in the table.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "setup/cli.h"
#include "setup/menu.h"
#include "setup/names.h"
#include "setup/pages.h"
#include "setup/lists.h"
#include "setup/macrosets.h"
#include "tests/setup/setup_fixture.h"

namespace zk::test {
namespace {

// A valid settings file whose lines already stand in the order a save writes them, so a changed
// setting shows up as one local difference. TOG= holds 36 comma-separated fields, counted from 0
// in these tests, with a comma after the last one too: field 0 is 1, field 5 is 66 and field 35 is
// 8. Expected texts below are cut from this one, so changing a line here means changing the cases
// that quote it.
const std::string kStart =
    "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,\r\n"
    "SKIP=OBJ,EXE\r\nTAB=9,17\r\nQPATH=.\r\nMAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n"
    "COMP.ASM=masm %;\r\nCOMP.C=cc -c %\r\nTAB.C=5,9\r\nPATH.TEXT=C:\\TEXT;\r\nQREF.TODO=TODO\r\n";

// What one run leaves behind: the return value of SetupCommandLine and the two output streams kept
// apart, so a test can require that a refusal prints nothing on standard output.
struct Outcome {
    int status;
    std::string out, err;
};

// Gives each test a directory tree standing for drive C:, where C:\ZK is ZK and C:\NEW is NEW
// under dir, with kStart as its Z.ENV. Tests act through Run and then compare the whole file, so
// an unwanted change in another line fails them as well.
class CommandLineTest : public SetupTest {
protected:
    // Besides Z.ENV, the tree gets what the values in the cases refer to: EDIT.SET for
    // default-macro-set=edit, LAPTOP.KBD for keyboard-map=laptop and the directory T for C:\ZK\T.
    // Removing one of them turns an accepted value into one that names something absent.
    void SetUp() override {
        SetupTest::SetUp();
        dir.MakeDir("ZK/MAC");
        dir.Write("ZK/MAC/EDIT.SET", "EDIT, , , , , , , , , ,\r\n");
        // Built by count because a literal of NUL characters would convert to an empty string;
        // this one really has four bytes.
        dir.Write("ZK/LAPTOP.KBD", std::string(4, '\0'));
        dir.MakeDir("ZK/T");
        // The standard help file, from which the standard keyboard makes its map ZK2.
        dir.Write("ZK/ZK.HLP", ReadHostFile(ZK_STANDARD_HELP));
        // Older than any map made from it, as an installed one is.
        const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
        // Has to follow the Write above, since writing the file again would give it the present
        // time.
        utimes((dir / "ZK/ZK.HLP").c_str(), old);
        WriteEnv(kStart);
    }

    // Runs the command line in this process. The arguments are taken by value because the program
    // name is put in front of them and argv needs writable characters.
    Outcome Run(std::vector<std::string> args) {
        args.insert(args.begin(), "zk-setup");
        std::vector<char*> argv;
        // These pointers lead into the strings of args, so they are collected only after the
        // insert, which may move the strings, and args must stay unchanged until the call returns.
        for (std::string& arg : args) argv.push_back(arg.data());
        // The null pointer closes argv as main would receive it; it is not counted in the argc
        // passed below, which comes from args.size().
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = SetupCommandLine(static_cast<int>(args.size()), argv.data());
        // Fetching the text also ends the capture, so both streams are fetched on each run before
        // a failed expectation prints anything and before the next Run starts a new capture.
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        return {status, out, err};
    }

    // kStart with one text replaced.
    static std::string Changed(const std::string& from, const std::string& to) {
        std::string text = kStart;
        // Only the first occurrence is replaced, so the text given must be long enough to single
        // out its place: "TEMP=C:\\ZK" does, while "C:\\ZK" alone would hit the MAC= line.
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // EXPECT_NE lets the function go on, and replace would throw at npos; a text that is not
        // found therefore reports a failure and returns kStart unchanged.
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
};

// One accepted change. The arguments may set or remove several things, but only one name is read
// back; the comparison of the file covers the rest.
struct SetCase {
    std::vector<std::string> args;
    std::string name;      // read back with --get
    std::string shown;     // what --get prints
    std::string from, to;  // the change of kStart that the file shows
};

TEST_F(CommandLineTest, EachKindOfPageSetsReadsBackAndWrites) {
    // Must equal the first line of kStart without its CR LF, because Changed looks for it there.
    const std::string tog = "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,";
    // Returns the TOG= line with one field replaced, counting from 0. The search starts at 4,
    // behind "TOG=", and steps over one comma per field; togWith(10, "1") passes ten commas and
    // turns the 0 before 63 into 1. The last field, 35, works the same way because a comma follows
    // it.
    auto togWith = [&](int field, const std::string& text) {
        std::string line = tog;
        std::size_t start = 4;
        for (int n = 0; n < field; ++n) start = line.find(',', start) + 1;
        line.replace(start, line.find(',', start) - start, text);
        return line;
    };
    // Values are given in one form and expected in the stored or displayed one: 0100 becomes 100,
    // com2 is stored as 4 and shown as COM2, and doc,bin comes back sorted as BIN,DOC. Colours
    // count from 0, so window-colors.16 is the last of 17 values. Where a line is new, the
    // expected text also fixes its place, such as KBD= before QPATH= and MACS= before MAC=.
    const SetCase cases[] = {
        // two-way choice, by its label in any case
        {{"--set", "video-zoom=yes"}, "video-zoom", "Yes", tog, togWith(10, "1")},
        {{"--set", "tab-key-action=PUSH"}, "tab-key-action", "push", tog, togWith(22, "1")},
        // light bars, by label or by the digit the page stores
        {{"--set", "cursor-shape=insert-block"}, "cursor-shape", "insert-block", tog, togWith(29, "1")},
        {{"--set", "tab-character-processing=partial compression"}, "tab-character-processing",
         "Partial Compression", tog, togWith(23, "3")},
        {{"--set", "word-processor-files=5"}, "word-processor-files", "WordPerfect", tog, togWith(12, "5")},
        // numbers
        {{"--set", "clipboard-size=20"}, "clipboard-size", "20", tog, togWith(35, "20")},
        {{"--set", "maximum-query-length=0100"}, "maximum-query-length", "100", tog, togWith(11, "100")},
        // the query path prompt
        {{"--set", "query-path==TEXT"}, "query-path", "=TEXT", "QPATH=.", "QPATH==TEXT"},
        // directories
        {{"--set", "temp-directory=C:\\ZK\\T"}, "temp-directory", "C:\\ZK\\T", "TEMP=C:\\ZK",
         "TEMP=C:\\ZK\\T"},
        {{"--set", "backup-files=c"}, "backup-files", "C", "QPATH=.\r\n", "QPATH=.\r\nBAK=\r\n"},
        {{"--set", "backup-files=B", "backup-directory=C:\\ZK\\T"}, "backup-directory", "C:\\ZK\\T",
         "QPATH=.\r\n", "QPATH=.\r\nBAK=C:\\ZK\\T\r\n"},
        // printer options
        {{"--set", "printer.form-type=Single Sheet"}, "printer.form-type", "single sheet", tog,
         togWith(7, "0")},
        {{"--set", "printer.device=com2"}, "printer.device", "COM2", tog, togWith(8, "4")},
        {{"--set", "printer.top-margin=-5"}, "printer.top-margin", "-5", tog, togWith(4, "-5")},
        // colours: the whole line, as the page writes it
        {{"--set", "window-colors.16=1f"}, "window-colors.16", "1F", "TOG=",
         "COLORS=6F,1F,3F,5F,7F,1E,3E,5E,7E,1A,4A,5A,0A,1B,4B,30,1F,\r\nTOG="},
        // the keyboard
        {{"--set", "standard-keyboard=paste"}, "standard-keyboard", "paste", tog + "\r\nSKIP=OBJ,EXE\r\nTAB=9,17\r\n",
         togWith(2, "1") + "\r\nSKIP=OBJ,EXE\r\nTAB=9,17\r\nKBD=ZK2\r\n"},
        {{"--set", "keyboard-map=laptop"}, "keyboard-map", "LAPTOP", "QPATH=.", "KBD=LAPTOP\r\nQPATH=."},
        // the default macro set
        {{"--set", "default-macro-set=edit"}, "default-macro-set", "EDIT", "MAC=", "MACS=EDIT\r\nMAC="},
        // the list pages
        {{"--set", "skip-list=doc,bin"}, "skip-list", "BIN,DOC", "SKIP=OBJ,EXE", "SKIP=BIN,DOC"},
        {{"--set", "tabs.C=9,17,R72"}, "tabs.C", "9,17,R72", "TAB.C=5,9", "TAB.C=9,17,R72"},
        {{"--set", "tabs.default=5,9"}, "tabs.default", "5,9", "TAB=9,17", "TAB=5,9"},
        {{"--set", "compile.pas=tpc %"}, "compile.PAS", "tpc %", "COMP.C=cc -c %\r\n",
         "COMP.C=cc -c %\r\nCOMP.PAS=tpc %\r\n"},
        {{"--set", "query-path.notes=D:\\N;E:\\M"}, "query-path.NOTES", "D:\\N;E:\\M;", "PATH.TEXT",
         "PATH.NOTES=D:\\N;E:\\M;\r\nPATH.TEXT"},
        {{"--set", "query-pattern.abc=x|y"}, "query-pattern.ABC", "x|y", "QREF.TODO",
         "QREF.ABC=x|y\r\nQREF.TODO"},
        // removals
        {{"--unset", "compile.ASM"}, "compile.C", "cc -c %", "COMP.ASM=masm %;\r\n", ""},
        {{"--unset", "skip-list.OBJ"}, "skip-list", "EXE", "SKIP=OBJ,EXE", "SKIP=EXE"},
        {{"--unset", "query-path.TEXT", "query-pattern.TODO"}, "query-path", ".",
         "PATH.TEXT=C:\\TEXT;\r\nQREF.TODO=TODO\r\n", ""},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.args[1]);
        // Each case starts from kStart again, so no case depends on the one before. Other files
        // stay, which is why the keyboard map made by one case can still be looked for after the
        // loop.
        WriteEnv(kStart);
        Outcome set = Run(c.args);
        EXPECT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(set.err, "");
        // A separate run, so the value shown has to come by way of what the first run saved.
        Outcome get = Run({"--get", c.name});
        EXPECT_EQ(get.status, 0) << get.err;
        EXPECT_EQ(get.out, c.shown + "\n");
        // Comparing the whole file shows both that the change was made and that the other lines
        // kept their bytes and order.
        EXPECT_EQ(ReadEnv(), Changed(c.from, c.to));
        EXPECT_FALSE(dir.Exists("ZK/Z$ENV.TMP"));
    }
    // The second use of Ins made the standard map, as the page does.
    EXPECT_TRUE(dir.Exists("ZK/ZK2.KBD"));
}

TEST_F(CommandLineTest, ManyValuesInOneCallAreWrittenOnceInTheFixedOrder) {
    // The names are given in an order unlike that of the file. The result still has COLORS= first
    // and QREF. last, and COMP.B goes between COMP.ASM and COMP.C. Of the values, function is the
    // first colour, 6F to 70, and clipboard-size is TOG= field 35, 8 to 9.
    Outcome set = Run({"--set", "query-pattern.zz=z", "clipboard-size=9", "compile.b=b %",
                       "window-colors.function=70"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(ReadEnv(),
              "COLORS=70,1F,3F,5F,7F,1E,3E,5E,7E,1A,4A,5A,0A,1B,4B,30,71,\r\n"
              "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,9,\r\n"
              "SKIP=OBJ,EXE\r\nTAB=9,17\r\nQPATH=.\r\nMAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n"
              "COMP.ASM=masm %;\r\nCOMP.B=b %\r\nCOMP.C=cc -c %\r\nTAB.C=5,9\r\nPATH.TEXT=C:\\TEXT;\r\n"
              "QREF.TODO=TODO\r\nQREF.ZZ=z\r\n");
}

TEST_F(CommandLineTest, ALongerPatternIsWrittenWhole) {
    // A stored pattern given a longer text, and a new one set twice in one call, the second
    // time longer: each keeps the whole text it was last given.
    Outcome set = Run({"--set", "query-pattern.todo=TODO|FIXME|XXX", "query-pattern.zz=z",
                       "query-pattern.zz=zzz&yyy"});
    // ASSERT rather than EXPECT, as comparing the file says nothing useful once the call itself
    // has failed.
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(ReadEnv(), Changed("QREF.TODO=TODO\r\n",
                                 "QREF.TODO=TODO|FIXME|XXX\r\nQREF.ZZ=zzz&yyy\r\n"));
    // And the same call again changes nothing.
    const std::string written = ReadEnv();
    ASSERT_EQ(Run({"--set", "query-pattern.todo=TODO|FIXME|XXX", "query-pattern.zz=z",
                   "query-pattern.zz=zzz&yyy"}).status, 0);
    // Compared with the text read before the second call, so a failure here points to the repeat
    // and not to the first save.
    EXPECT_EQ(ReadEnv(), written);
}

// One refusal, judged by its status and a part of its message, so that the rest of the wording can
// change without breaking the case.
struct RefusedCase {
    std::vector<std::string> args;
    // A value that is refused gives 1, and a command line that is wrong in form gives 2. An
    // unknown name depends on the option: nosuch gives 2 with --set but 1 with --get.
    int status;
    std::string says;  // a part of the message on standard error
};

TEST_F(CommandLineTest, RefusedValuesAndNamesLeaveTheFileAsItWas) {
    // Several values sit just past a limit: 65 characters where 64 fit, ABCD where 3 characters
    // fit, 0 where the range starts at 1. The case with video-zoom=Yes before clipboard-size=0
    // shows that a call is all or nothing: the good value ahead of the bad one is not saved
    // either.
    const RefusedCase cases[] = {
        {{"--set", "clipboard-size=100"}, 1, "100 is outside 1 to 64 (the page would store 64)"},
        {{"--set", "cache-size=5"}, 1, "outside 8 to 60"},
        {{"--set", "clipboard-size=12abc"}, 1, "is not a number from 1 to 64"},
        {{"--set", "video-zoom=maybe"}, 1, "'maybe' is none of: Yes, No"},
        {{"--set", "temp-directory=C:\\NEW"}, 1, "was not found; the page asks \"Create?\""},
        {{"--set", "temp-directory=Q:\\X"}, 1, "Invalid Drive."},
        {{"--set", "temp-directory=C:\\ZK\\AN-EXTREMELY-LONG-DIRECTORY-NAME-HERE"}, 1, "40 characters"},
        {{"--set", "window-colors.1=8F"}, 1, "backgrounds 0 to 7"},
        {{"--set", "window-colors.1=11"}, 1, "foreground equals the background"},
        {{"--set", "window-colors.1=1"}, 1, "two hexadecimal digits"},
        {{"--set", "query-pattern.a&b=x"}, 1, "may not be used in a name"},
        {{"--set", "query-pattern.ab="}, 1, "a pattern holds 1 to 68 characters"},
        {{"--set", "skip-list=ABCD"}, 1, "longer than 3 characters"},
        {{"--set", "backup-directory=C:\\ZK"}, 1, "only used when backup-files is B"},
        {{"--set", "compile.ABCD=x"}, 1, "longer than 3 characters"},
        {{"--set", "printer.left-margin=-1"}, 1, "from 0 to 99"},
        {{"--set", "keyboard-map=NONE"}, 1, "no keyboard map NONE"},
        {{"--set", "tabs.C=9,17,R7x"}, 1, "right margin"},
        {{"--set", "query-path.X=" + std::string(65, 'a')}, 1, "longer than the 64 characters"},
        {{"--set", "video-zoom=Yes", "clipboard-size=0"}, 1, "clipboard-size: 0 is outside"},
        {{"--unset", "clipboard-size"}, 1, "cannot be unset"},
        {{"--unset", "tabs.XYZ"}, 1, "no such entry"},
        {{"--set", "nosuch=1"}, 2, "no setting named nosuch"},
        {{"--set", "clipboard-size"}, 2, "is not NAME=VALUE"},
        {{"--set", "=1"}, 2, "no name"},
        {{"--set"}, 2, "--set needs NAME=VALUE"},
        {{"--get"}, 2, "--get needs a NAME"},
        {{"--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"--list", "--check"}, 2, "give one of"},
        {{"--json"}, 2, "give one of"},
        {{"--create", "--list"}, 2, "--create goes with --set"},
        {{"--get", "nosuch"}, 1, "no setting named nosuch"},
        {{"--get", "tabs.XYZ"}, 1, "no setting named tabs.XYZ"},
    };
    for (const RefusedCase& c : cases) {
        // Some cases consist of the option alone, so args[1] may not exist.
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        // The file is not rewritten between cases, because each must leave it as it was. If one
        // case does change it, the cases after it fail here too, so look at the first failure.
        EXPECT_EQ(ReadEnv(), kStart);
        // The refused temp-directory=C:\\NEW must not have made the directory on the way to its
        // message.
        EXPECT_FALSE(dir.Exists("NEW"));
        EXPECT_FALSE(dir.Exists("ZK/Z$ENV.TMP"));
    }
}

// The same value that is refused without --create: here the missing directory is made and the
// setting saved.
TEST_F(CommandLineTest, CreateAnswersTheDirectoryQuestion) {
    Outcome set = Run({"--create", "--set", "temp-directory=C:\\NEW"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(dir.Exists("NEW"));
    EXPECT_EQ(ReadEnv(), Changed("TEMP=C:\\ZK", "TEMP=C:\\NEW"));
}

TEST_F(CommandLineTest, ListGivesEveryNameValueAndMeaning) {
    Outcome list = Run({"--list"});
    ASSERT_EQ(list.status, 0);
    // The form of a line is name, '=', value, a tab, "# " and the meaning. The tab matters to
    // readers of the list, since a value may itself contain spaces, as "masm %;" does.
    EXPECT_NE(list.out.find("clipboard-size=8\t# The clipboard is used for block operations such as "
                            "'cut' and 'paste'.\n"),
              std::string::npos);
    EXPECT_NE(list.out.find("video-zoom=No\t# If you have an EGA"), std::string::npos);
    EXPECT_NE(list.out.find("tabs.C=5,9\t# You can set tab stops"), std::string::npos);
    EXPECT_NE(list.out.find("compile.ASM=masm %;\t# You can specify compile commands"), std::string::npos);
    EXPECT_NE(list.out.find("query-path.TEXT=C:\\TEXT;\t"), std::string::npos);
    Outcome json = Run({"--list", "--json"});
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(json.out.front(), '[');
    // JSON escapes the backslash, so the value C:\TEXT; appears as C:\\TEXT; in the output and
    // needs four backslashes in this literal.
    EXPECT_NE(json.out.find("{\"name\": \"query-path.TEXT\", \"value\": \"C:\\\\TEXT;\", \"meaning\": "),
              std::string::npos);
    // As many objects as lines.
    std::size_t lines = 0, objects = 0;
    for (char c : list.out) lines += c == '\n';
    // The ++at moves one character past the match just counted; without it find would return the
    // same place for ever.
    for (std::size_t at = 0; (at = json.out.find("{\"name\"", at)) != std::string::npos; ++at) ++objects;
    EXPECT_EQ(lines, objects);
    // Every line has a name, a value and a meaning.
    for (std::size_t start = 0; start < list.out.size();) {
        const std::size_t end = list.out.find('\n', start);
        const std::string line = list.out.substr(start, end - start);
        // The first '=' ends the name, as in ParseAssignment, so a value may contain more of them.
        // The marker "\t# " is three characters long, hence hash + 3 < line.size() asks for at
        // least one character of meaning. An empty value is allowed.
        const std::size_t equals = line.find('='), hash = line.find("\t# ");
        EXPECT_TRUE(equals != std::string::npos && equals > 0) << line;
        EXPECT_TRUE(hash != std::string::npos && hash + 3 < line.size()) << line;
        start = end + 1;
    }
    // A name that stands for a whole table, given without an entry, prints one ENTRY=VALUE line
    // for each entry. query-path differs: on its own it gives the prompt's value.
    Outcome entries = Run({"--get", "compile"});
    EXPECT_EQ(entries.out, "ASM=masm %;\nC=cc -c %\n");
}

// Three states in which there are no settings to work on: no Z.ENV, one too large to read, and no
// Z variable. Each gives status 1 and a message of its own.
TEST_F(CommandLineTest, WithoutZOrZEnvNothingIsCreated) {
    std::remove((dir / "ZK/Z.ENV").c_str());
    Outcome get = Run({"--set", "video-zoom=Yes"});
    EXPECT_EQ(get.status, 1);
    EXPECT_NE(get.err.find("there is no Z.ENV in C:\\ZK"), std::string::npos);
    EXPECT_FALSE(dir.Exists("ZK/Z.ENV"));
    // A file larger than a settings file can be is not read, as for the full screen.
    WriteEnv(kStart);
    // truncate also lengthens a file, filling it with NUL bytes; 17 << 20 is 17 MiB, or 17825792
    // bytes. This is quicker than writing such a file out.
    ASSERT_EQ(truncate((dir / "ZK/Z.ENV").c_str(), 17 << 20), 0);
    Outcome large = Run({"--check"});
    EXPECT_EQ(large.status, 1);
    EXPECT_NE(large.err.find("cannot read C:\\ZK\\Z.ENV"), std::string::npos) << large.err;
    EXPECT_EQ(large.out, "");
    // Comes last because the runs above need Z to be set to reach their own messages.
    unsetenv("Z");
    Outcome noZ = Run({"--list"});
    EXPECT_EQ(noZ.status, 1);
    EXPECT_NE(noZ.err.find("Z is not set"), std::string::npos);
}

// One Z.ENV text and what --check says of it. A status of 0 goes with an empty report, and 1 with
// at least one finding.
struct CheckCase {
    std::string file;
    int status;
    std::string report;
};

TEST_F(CommandLineTest, CheckReportsEveryLineTheLoadChanges) {
    const std::string tog = "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,\r\n";
    std::string comps;
    for (int i = 0; i < 39; ++i) comps += "COMP.E" + std::to_string(i) + "=x\r\n";
    // Of repeated keys the last one counts and the earlier line is reported, with res= matching
    // RES=. Limits cover the key too: "KBD=" and 12 letters make 16 characters, one over 15. The
    // text with a NUL is given its length, 13, because a plain literal would end at the NUL: 9
    // characters of RES=C:\ZK, then NUL, X, CR and LF. TOG=0,1 has two fields, so 34 of 36 are
    // lacking.
    const CheckCase cases[] = {
        {tog, 0, ""},
        {tog + "; comment\r\n\r\nFOO=1\r\n", 1,
         "Z.ENV:2: dropped: unknown key\nZ.ENV:3: dropped: empty line\nZ.ENV:4: dropped: unknown key\n"},
        {tog + "RES=A\r\nres=B\r\n", 1, "Z.ENV:2: dropped: RES= is given again on line 3\n"},
        {tog + "QREF.a=1\r\nQREF.a=2\r\n", 1, "Z.ENV:2: dropped: QREF.a is given again on line 3\n"},
        {tog + "COMP.C\r\n", 1, "Z.ENV:2: dropped: a COMP. line without '='\n"},
        {tog + comps, 1, "Z.ENV:40: dropped: the COMP. table holds at most 38 lines\n"},
        {tog + "KBD=" + std::string(12, 'K') + "\r\n", 1,
         "Z.ENV:2: dropped: a KBD= line holds at most 15 characters\n"},
        {tog + "QREF.A=" + std::string(300, 'x') + "\r\n", 1,
         "Z.ENV:2: dropped: longer than 253 characters\n"},
        {tog + "RES=C:\\ZK\n", 1, "Z.ENV:2: normalised: ended by LF alone; a save ends it with CR LF\n"},
        {tog + "RES=C:\\ZK", 1, "Z.ENV:2: normalised: no line end; a save ends it with CR LF\n"},
        {tog + "RES=C:\\ZK\rX\r\n", 1, "Z.ENV:2: cut: a CR inside the line ends its text\n"},
        {tog + std::string("RES=C:\\ZK\0X\r\n", 13), 1, "Z.ENV:2: cut: a NUL byte inside the line ends its text\n"},
        {"TOG=0,1\r\n", 1,
         "Z.ENV:1: normalised: TOG= lacks 34 of its 36 fields; they are added\n"},
        {"TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,7,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,9,9,\r\n", 1,
         "Z.ENV:1: cut: TOG= holds 36 fields; 2 more are dropped\n"
         "Z.ENV:1: normalised: TOG= field 15 (7) is emptied\n"},
        {"RES=C:\\ZK\r\n", 1, "Z.ENV: normalised: no TOG= line; the load makes " + std::string(kDefaultTog) + "\n"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 60));
        WriteEnv(c.file);
        Outcome check = Run({"--check"});
        EXPECT_EQ(check.status, c.status) << check.out;
        // An empty report needs its own comparison, because find("") succeeds on any output. The
        // others are looked for as a part, since one line can lead to further findings.
        if (c.report.empty()) EXPECT_EQ(check.out, "");
        else EXPECT_NE(check.out.find(c.report), std::string::npos) << check.out;
        // --check only reports: the file keeps its bytes even where a save would change them.
        EXPECT_EQ(ReadEnv(), c.file);
    }
    // The fields a load fills in are told one by one.
    WriteEnv("TOG=0,1\r\n");
    Outcome check = Run({"--check"});
    EXPECT_NE(check.out.find("Z.ENV:1: normalised: empty TOG= field 6 gets its default 1\n"), std::string::npos);
}

// Parsing looks only at the form of the text. "compile.C=" passes with an empty value; whether a
// setting accepts that is decided later, as when an empty query-pattern is refused. No '=', an
// empty name, a CR, or the byte B0 in the value is refused with a reason.
TEST(CommandLineParse, AssignmentsAreSplitAtTheirFirstEquals) {
    struct Case {
        std::string text;
        bool ok;
        std::string name, value;
    };
    const Case cases[] = {
        {"video-zoom=Yes", true, "video-zoom", "Yes"},
        {"query-path==TEXT", true, "query-path", "=TEXT"},
        {"compile.C=", true, "compile.C", ""},
        {"a=b=c", true, "a", "b=c"},
        {"novalue", false, "", ""},
        {"=value", false, "", ""},
        {"x=a\rb", false, "", ""},
        {"x=\xB0", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string name, value, why;
        EXPECT_EQ(ParseAssignment(c.text, &name, &value, &why), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
    SettingRef ref;
    // ASSERT, because ref.row is followed on the next line and is only filled in by a successful
    // search.
    ASSERT_TRUE(FindSetting("query-path", &ref));
    EXPECT_EQ(ref.row->page, &PageQueryPath);
    // The dot selects another page under the same name: the part before it finds the dictionary's
    // row and the part after it becomes the entry.
    ASSERT_TRUE(FindSetting("query-path.NOTES", &ref));
    EXPECT_EQ(ref.row->page, &PageQueryPathDictionary);
    EXPECT_EQ(ref.entry, "NOTES");
    // Three names that must not be found: an entry on a setting that has none, a dot with no entry
    // after it, and a name in the wrong case.
    EXPECT_FALSE(FindSetting("video-zoom.x", &ref));
    EXPECT_FALSE(FindSetting("tabs.", &ref));
    EXPECT_FALSE(FindSetting("Video-Zoom", &ref));
}

// A page added to a menu entry cannot go without a name: every page of every sequence has a
// row (the macro sets page edits .SET files, not Z.ENV).
TEST(CommandLineNames, EveryPageOfTheMenuHasAName) {
    // Pages are collected by address, to be matched with the pointers in the menu's sequences.
    std::set<const Page*> named;
    std::set<std::string> names;
    for (std::size_t i = 0; i < kSettingNameCount; ++i) {
        named.insert(kSettingNames[i].page);
        const std::string name = kSettingNames[i].name;
        // An '=' in a name would make it impossible to set, since ParseAssignment ends the name at
        // the first one; a capital would break the rule that names are typed in lower case.
        EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ =_"), std::string::npos) << name;
        // query-path names both the prompt and the dictionary (whose entries are dotted).
        if (name != "query-path") {
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    }
    int pages = 0;
    // The menu's entries are numbered 0 to 12; a new entry needs this bound raised, or its pages
    // go unchecked.
    for (std::int16_t entry = 0; entry < 13; ++entry) {
        const Page* const* sequence = nullptr;
        const std::int16_t count = MenuEntryPages(entry, &sequence);
        ASSERT_GT(count, 0);
        for (std::int16_t i = 0; i < count; ++i, ++pages) {
            // The page is skipped for the name check only; the loop header still counts it in
            // pages.
            if (sequence[i] == &PageMacroSets) continue;
            EXPECT_TRUE(named.count(sequence[i])) << sequence[i]->title;
        }
    }
    // Guards the walk itself: if a sequence came back short, the checks above would pass with
    // fewer pages. The sum covers all 13 sequences, the macro sets page included, and has to be
    // changed along with the menu.
    EXPECT_EQ(pages, 38);
}

}  // namespace
}  // namespace zk::test
