// The Zkcomp driver run in-process on a temporary drive C:: the command line, the macro
// directory from Z and Z.ENV, the files, the messages, the exit statuses, and what is left
// on the drive after every run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/fs_cache.h"
#include "tests/support/tempdir.h"
#include "tests/zkcomp/zkcomp_support.h"
#include "toolkit/toolkit.h"
#include "zkcomp/zkcomp.h"

namespace zk {
namespace {

using test::Bytes;
using test::Hex;

constexpr char kBanner[] = "Zkcomp: Macro compiler/decompiler - version 2.0\n\n";
constexpr char kUsage[] =
    "Usage: Zkcomp [/options] macrofile\n"
    "       options: /C(ompile) /D(ecompile)\n";
constexpr char kStandardEnv[] = "RES=C:\\Z\r\nMAC=C:\\Z\\MAC\r\nTEMP=C:\\Z\r\n";

class ZkcompDrive : public ::testing::Test {
protected:
    void SetUp() override {
        ToolkitReset();
        PlatFilesReset();
        root.MakeDir("z/mac");
        root.MakeDir("work");
        root.Write("z/Z.ENV", kStandardEnv);
        test::HelpFixture help;
        help.entries = {{"cursor down", "Down"}, {"cursor up", "Up"}};
        root.Write("z/ZK.HLP", help.Build());
        setenv("Z", "C:\\Z", 1);
        std::string drives = test::ConfinedDrives(root.Path());
        ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
        ASSERT_EQ(DosSelectDisk(3), 0);
        ASSERT_EQ(DosChDir("C:\\WORK", 0), 0);
    }
    void TearDown() override {
        unsetenv("Z");
        PlatFilesReset();
        ToolkitReset();
    }

    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "Zkcomp");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::ostringstream out;
        int status = ZkcompRun(static_cast<int>(args.size()), argv.data(), out);
        output = out.str();
        return status;
    }

    // Every file on the drive, relative to its root.
    std::set<std::string> Files() const {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path())) {
            if (!entry.is_directory()) {
                files.insert(std::filesystem::relative(entry.path(), root.Path()).string());
            }
        }
        return files;
    }
    // The files of SetUp plus the ones named.
    std::set<std::string> FilesWith(std::initializer_list<const char*> more) const {
        std::set<std::string> files = {"z/Z.ENV", "z/ZK.HLP"};
        for (const char* name : more) files.insert(name);
        return files;
    }

    test::TempDir root;
    std::string output;
};

std::string Compiled(const std::string& name, int bytes) {
    return std::string(kBanner) + name + "\n" + "macro compiled to " + std::to_string(bytes) +
           " bytes.\n";
}

struct CommandCase {
    std::vector<std::string> args;
    int status;
    std::string output;
    std::set<std::string> newFiles;  // besides the sources the case starts with
};

TEST_F(ZkcompDrive, CommandLines) {
    const std::string foo = Compiled("FOO.MMM", 4);
    const std::string hlp = "z/ZK.HLP";
    const CommandCase cases[] = {
        {{"FOO.MAC"}, 0, "", {"z/mac/FOO.MMM"}},
        {{"foo.mac"}, 0, "", {"z/mac/FOO.MMM"}},
        {{"FOO.MMM"}, 0, foo, {"z/mac/FOO.MAC"}},
        {{"FOO.M"}, 0, Compiled("FOO.M", 4), {"z/mac/FOO.MAC"}},
        {{"FOO"}, 4, kUsage, {}},
        {{"FOO.TXT"}, 4, kUsage, {}},
        {{}, 4, kUsage, {}},
        {{"/C", "FOO"}, 0, foo, {"z/mac/FOO.MAC"}},
        {{"-c", "foo"}, 0, foo, {"z/mac/FOO.MAC"}},
        {{"/Compile", "FOO"}, 0, foo, {"z/mac/FOO.MAC"}},
        {{"/D", "FOO"}, 0, "", {"z/mac/FOO.MMM"}},
        {{"/D", "/C", "FOO"}, 0, foo, {"z/mac/FOO.MAC"}},   // the latest switch wins
        {{"/C", "-d", "FOO"}, 0, "", {"z/mac/FOO.MMM"}},
        {{"FOO.MMM", "/d"}, 0, "", {"z/mac/FOO.MMM"}},      // switches after the name count too
        {{"/X", "FOO.MMM"}, 0, "warning: ignoring unknown switch - /X\n" + foo, {"z/mac/FOO.MAC"}},
        {{"/X", "/yes", "-", "FOO.MMM"},
         0,
         "warning: ignoring unknown switch - -\nwarning: ignoring unknown switch - /yes\n"
         "warning: ignoring unknown switch - /X\n" + foo,
         {"z/mac/FOO.MAC"}},
        {{"/Q", "FOO"}, 4, "warning: ignoring unknown switch - /Q\n" + std::string(kUsage), {}},
        {{"A.MMM", "B.MMM"}, 0, Compiled("B.MMM", 4), {"z/mac/B.MAC"}},
        {{"/C"}, 4, "", {}},
        {{"/D", "/C"}, 4, "", {}},
        {{"MISSING.MMM"}, 4, "Error: opening the source file", {}},
        {{"/C", "..\\WORK\\SUB.D/FOO"}, 4, "Error: opening the source file", {}},
        {{"/C", "sub/foo"}, 0, foo, {"z/mac/FOO.MAC"}},
        {{"..\\..\\FOO.MMM"}, 4, "Error: no such file or directory\n", {}},
        {{std::string(80, 'A') + ".MMM"}, 4, "Error: no such file or directory\n", {}},
        {{"C:\\WORK\\.HIDDEN\\FOO.MMM"}, 4, "Error: no such file or directory\n", {}},
    };
    for (const CommandCase& c : cases) {
        std::string label;
        for (const std::string& arg : c.args) label += arg + " ";
        std::filesystem::remove_all(root / "z/mac");
        root.MakeDir("z/mac");
        root.Write("work/FOO.MMM", "Down\r\n");
        root.Write("work/FOO.M", "Down\r\n");
        root.Write("work/A.MMM", "Up\r\n");
        root.Write("work/B.MMM", "Down\r\n");
        root.Write("work/FOO.MAC", Bytes("00 50 00 00"));
        root.Write("work/sub/FOO.MMM", "Down\r\n");
        EXPECT_EQ(Run(c.args), c.status) << label;
        EXPECT_EQ(output, c.output) << label;
        std::set<std::string> expected = {"work/FOO.MMM", "work/FOO.M", "work/A.MMM",
                                          "work/B.MMM",   "work/FOO.MAC", "work/sub/FOO.MMM",
                                          "z/Z.ENV",      hlp};
        expected.insert(c.newFiles.begin(), c.newFiles.end());
        EXPECT_EQ(Files(), expected) << label;
    }
}

TEST_F(ZkcompDrive, CompiledAndDecompiledFiles) {
    root.Write("work/FOO.MMM", "Down 3\r\n\"ab\"\r\nUp\r\n");
    ASSERT_EQ(Run({"FOO.MMM"}), 0);
    EXPECT_EQ(Hex(root.Read("z/mac/FOO.MAC")), "03 FF 00 50 61 1E 62 30 00 48 00 00");
    EXPECT_EQ(output, Compiled("FOO.MMM", 12));
    // Back again, from the macro directory into itself: the target always lands there.
    ASSERT_EQ(Run({"C:\\Z\\MAC\\FOO.MAC"}), 0);
    EXPECT_EQ(output, "");
    std::string pad(24, ' ');
    EXPECT_EQ(root.Read("z/mac/FOO.MMM"),
              "Down 3" + pad + "; cursor down\r\n\"ab\"\r\nUp" + std::string(28, ' ') +
                  "; cursor up\r\n");
    // A macro of only the end word gives an empty source.
    root.Write("work/E.MAC", Bytes("00 00"));
    ASSERT_EQ(Run({"E.MAC"}), 0);
    EXPECT_EQ(root.Read("z/mac/E.MMM"), "");
    // A compile follows no directory's changes (the macro directory was read again and again).
    EXPECT_FALSE(fs::DirectoryFollowed(root / "z/mac"));
    EXPECT_FALSE(fs::DirectoryFollowed(root / "work"));
}

constexpr char kNoFile[] = "(none)";

struct EnvCase {
    const char* z;        // null: not set
    std::string zenv;     // kNoFile: no Z.ENV
    int status;
    std::string output;
    const char* target;   // host path of the compiled macro, or null
};

TEST_F(ZkcompDrive, MacroDirectory) {
    const std::string ok = Compiled("FOO.MMM", 4);
    const std::string crlf = "\r\n";
    const EnvCase cases[] = {
        {"C:\\Z", kStandardEnv, 0, ok, "z/mac/FOO.MAC"},
        {"c:\\z\\", kStandardEnv, 0, ok, "z/mac/FOO.MAC"},
        {"C:\\Z", "MAC=C:\\Z\\MAC\\\r\n", 0, ok, "z/mac/FOO.MAC"},  // final backslash
        {"C:\\Z", "MAC=c:/z/mac/\r\n", 0, ok, "z/mac/FOO.MAC"},
        {"C:\\Z", "MAC=C:\\Z\\MAC", 0, ok, "z/mac/FOO.MAC"},        // no line end at all
        {"C:\\Z", "MAC=C:\\Z\\MAC\nRES=C:\\Z\n", 0, ok, "z/mac/FOO.MAC"},
        {"C:\\Z", "MAC=C:\\Z\\MAC\r\nMAC=C:\\WORK\r\n", 0, ok, "z/mac/FOO.MAC"},  // first wins
        {"C:\\Z", "MAC=..\\Z\\MAC\r\n", 0, ok, "z/mac/FOO.MAC"},    // relative to the current dir
        {"C:\\Z", "MAC=.\r\n", 0, ok, "work/FOO.MAC"},            // the current directory
        {"C:\\Z", "MAC=C:\\Z.DIR\\MACROS\r\n", 0, ok, "z.dir/macros/FOO.MAC"},
        {"C:\\Z", std::string("MAC=C:\\Z\\MAC\0junk\r\n", 19), 0, ok, "z/mac/FOO.MAC"},
        {nullptr, kStandardEnv, 4, "Error: Zk not installed\n", nullptr},
        {"C:\\NOWHERE", kStandardEnv, 4, "Error: opening the z.env file\n", nullptr},
        {"C:\\Z", kNoFile, 4, "Error: opening the z.env file\n", nullptr},
        {"C:\\Z", "RES=C:\\Z\r\nmac=C:\\Z\\MAC\r\n", 4, "Error: no macro directory\n", nullptr},
        {"C:\\Z", " MAC=C:\\Z\\MAC\r\n", 4, "Error: no macro directory\n", nullptr},
        {"C:\\Z", "", 4, "Error: no macro directory\n", nullptr},
        {"C:\\Z", "MAC=\r\n", 4, "Error: no macro directory\n", nullptr},
        {"C:\\Z", "RES=C:\\Z\r\nMAC=", 4, "Error: no macro directory\n", nullptr},
        {"C:\\Z", "RES=C:\\Z MAC=C:\\Z\\MAC", 4, "Error: no macro directory\n", nullptr},
        {"C:\\Z", std::string("\0MAC=C:\\Z\\MAC\r\n", 15), 4,
         "Error: no macro directory\n", nullptr},
        // Only a line's first column counts, also where a long line is read in pieces.
        {"C:\\Z", std::string(127, 'x') + "MAC=C:\\Z\\MAC\r\n", 4,
         "Error: no macro directory\n", nullptr},
        {"C:\\Z", std::string(126, 'x') + "\r\nMAC=C:\\Z\\MAC\r\n", 0, ok,
         "z/mac/FOO.MAC"},
        // A value too long for a full path with the file name.
        {"C:\\Z", "MAC=C:\\" + std::string(70, 'D') + "\r\n", 4,
         "Error: no such file or directory\n", nullptr},
        {"C:\\Z", "MAC=C:\\" + std::string(200, 'D') + "\r\n", 4,
         "Error: no such file or directory\n", nullptr},
        {"C:\\Z", "MAC=C:\\Z\\NOTHERE\r\n", 4, "Error: opening the target file", nullptr},
    };
    int index = 0;
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(index++);
        std::filesystem::remove_all(root / "z");
        std::filesystem::remove_all(root / "z.dir");
        std::filesystem::remove_all(root / "work");
        root.MakeDir("z/mac");
        root.MakeDir("z.dir/macros");
        bool hasEnv = c.zenv != kNoFile;
        if (hasEnv) root.Write("z/Z.ENV", c.zenv);
        root.Write("work/FOO.MMM", "Down\r\n");
        if (c.z != nullptr) {
            setenv("Z", c.z, 1);
        } else {
            unsetenv("Z");
        }
        EXPECT_EQ(Run({"FOO.MMM"}), c.status) << c.zenv;
        EXPECT_EQ(output, c.output) << c.zenv;
        std::set<std::string> expected = {"work/FOO.MMM"};
        if (hasEnv) expected.insert("z/Z.ENV");
        if (c.target != nullptr) expected.insert(c.target);
        EXPECT_EQ(Files(), expected) << c.zenv;
        EXPECT_EQ(root.Read("work/FOO.MMM"), "Down\r\n");
    }
}

TEST_F(ZkcompDrive, FailedRunsKeepTheOldTarget) {
    // Compile errors: status 4, no new file, and a macro of that name from before stays whole.
    root.Write("work/BAD.MMM", "Down\r\nDwn\r\n");
    root.Write("z/mac/BAD.MAC", Bytes("00 48 00 00"));
    EXPECT_EQ(Run({"BAD.MMM"}), 4);
    EXPECT_EQ(output, std::string(kBanner) + "BAD.MMM\nBAD.MMM(2) : error: syntax error: Dwn\n" +
                          "1 errors in 2 lines.\n");
    EXPECT_EQ(Files(), FilesWith({"work/BAD.MMM", "z/mac/BAD.MAC"}));
    EXPECT_EQ(Hex(root.Read("z/mac/BAD.MAC")), "00 48 00 00");
    // Too large: status 255; without a macro from before, none is left.
    std::string big;
    for (int i = 0; i < 600; ++i) big += "Down 255\r\n";
    root.Write("work/BIG.MMM", big);
    EXPECT_EQ(Run({"BIG.MMM"}), 255);
    EXPECT_EQ(output, std::string(kBanner) + "BIG.MMM\nError: macro file too large\n");
    EXPECT_EQ(Files(), FilesWith({"work/BAD.MMM", "work/BIG.MMM", "z/mac/BAD.MAC"}));
    // The largest macro still fits.
    big.clear();
    for (int i = 0; i < 511; ++i) big += "Down 255\r\n";
    root.Write("work/BIG.MMM", big);
    EXPECT_EQ(Run({"BIG.MMM"}), 0);
    EXPECT_EQ(root.Read("z/mac/BIG.MAC").size(), 2046u);
}

TEST_F(ZkcompDrive, DecompileWithoutHelp) {
    // Status 1, no message, and a hand-written source of the target's name stays whole.
    root.Write("work/FOO.MAC", Bytes("00 50 00 00"));
    root.Write("z/mac/FOO.MMM", "old\r\n");
    std::filesystem::remove(root / "z/ZK.HLP");
    EXPECT_EQ(Run({"FOO.MAC"}), 1);
    EXPECT_EQ(output, "");
    EXPECT_EQ(Files(), (std::set<std::string>{"work/FOO.MAC", "z/Z.ENV", "z/mac/FOO.MMM"}));
    EXPECT_EQ(root.Read("z/mac/FOO.MMM"), "old\r\n");
    // An unreadable help file is the same.
    root.Write("z/ZK.HLP", "x");
    std::filesystem::permissions(root / "z/ZK.HLP", std::filesystem::perms::none);
    if (access((root / "z/ZK.HLP").c_str(), R_OK) != 0) {  // root reads anything
        EXPECT_EQ(Run({"FOO.MAC"}), 1);
        EXPECT_EQ(root.Read("z/mac/FOO.MMM"), "old\r\n");
    }
    std::filesystem::permissions(root / "z/ZK.HLP", std::filesystem::perms::owner_all);
    // A help "file" that is a directory cannot be read by anyone; without a source from
    // before, none is left.
    std::filesystem::remove(root / "z/ZK.HLP");
    std::filesystem::remove(root / "z/mac/FOO.MMM");
    root.MakeDir("z/ZK.HLP");
    EXPECT_EQ(Run({"FOO.MAC"}), 1);
    EXPECT_EQ(output, "");
    EXPECT_FALSE(root.Exists("z/mac/FOO.MMM"));
    EXPECT_EQ(Files(), (std::set<std::string>{"work/FOO.MAC", "z/Z.ENV"}));
}

TEST_F(ZkcompDrive, HelpFileWithOffsetsOutsideIt) {
    test::HelpFixture help;
    help.entries = {{"cursor down", "Down"}, {"cursor up", "Up"}};
    help.extraOffsets = {0xFFF0, 0x7000};
    std::string file = help.Build();
    // Also cut short: the last entry loses its zero byte, and is no entry.
    root.Write("z/ZK.HLP", file.substr(0, file.size() - 1));
    root.Write("work/FOO.MAC", Bytes("00 50 00 48 00 00"));
    EXPECT_EQ(Run({"FOO.MAC"}), 0);
    EXPECT_EQ(root.Read("z/mac/FOO.MMM"), "Down" + std::string(26, ' ') + "; cursor down\r\n" +
                                              "Up" + std::string(28, ' ') + "\r\n");
    // A help file of nothing but header words.
    root.Write("z/ZK.HLP", std::string(100, '\x07'));
    EXPECT_EQ(Run({"FOO.MAC"}), 0);
    EXPECT_EQ(root.Read("z/mac/FOO.MMM"),
              "Down" + std::string(26, ' ') + "\r\n" + "Up" + std::string(28, ' ') + "\r\n");
}

TEST_F(ZkcompDrive, TheSourceIsNeverTheTarget) {
    // From inside the macro directory, /C on a .MAC or /D on a .MMM names the source itself
    // as the target: refused, and the source is kept.
    root.Write("z/mac/FOO.MAC", Bytes("00 50 00 00"));
    root.Write("z/mac/FOO.MMM", "Down\r\n");
    ASSERT_EQ(DosChDir("C:\\Z\\MAC", 0), 0);
    EXPECT_EQ(Run({"/C", "FOO.MAC"}), 4);
    EXPECT_EQ(output, "Error: opening the target file");
    EXPECT_EQ(Run({"/D", "FOO.MMM"}), 4);
    EXPECT_EQ(output, "Error: opening the target file");
    EXPECT_EQ(Hex(root.Read("z/mac/FOO.MAC")), "00 50 00 00");
    EXPECT_EQ(root.Read("z/mac/FOO.MMM"), "Down\r\n");
    // Another drive onto the same host directory is the same file as well.
    PlatFilesReset();
    std::string drives = test::ConfinedDrives(root.Path(), "D=" + root.Path() + "/z/mac");
    ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
    ASSERT_EQ(DosSelectDisk(3), 0);
    EXPECT_EQ(Run({"/D", "D:\\FOO.MMM"}), 4);
    EXPECT_EQ(root.Read("z/mac/FOO.MMM"), "Down\r\n");
}

TEST_F(ZkcompDrive, LinksCannotMakeTheSourceTheTarget) {
    struct Case {
        const char* name;
        const char* env;                 // Z.ENV
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    } cases[] = {
        {"a macro directory that is a link to the working directory",
         "MAC=C:\\LINKMAC\r\n", {{"LINKMAC", "work"}}},
        {"targets that are links to the sources",
         kStandardEnv, {{"z/mac/X.MAC", "../../work/X.MAC"}, {"z/mac/Y.MMM", "../../work/Y.MMM"}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        root.Write("z/Z.ENV", each.env);
        root.Write("work/X.MAC", Bytes("00 50 00 00"));
        root.Write("work/Y.MMM", "Down\r\n");
        for (const auto& link : each.links) {
            ASSERT_EQ(symlink(link.second.c_str(), (root / link.first).c_str()), 0);
        }
        EXPECT_EQ(Run({"/C", "X.MAC"}), 4);
        EXPECT_EQ(output, "Error: opening the target file");
        EXPECT_EQ(Run({"/D", "Y.MMM"}), 4);
        EXPECT_EQ(output, "Error: opening the target file");
        EXPECT_EQ(Hex(root.Read("work/X.MAC")), "00 50 00 00");
        EXPECT_EQ(root.Read("work/Y.MMM"), "Down\r\n");
        for (const auto& link : each.links) std::filesystem::remove(root / link.first);
    }
}

TEST_F(ZkcompDrive, TheTargetKeepsItsNameModeAndLink) {
    root.Write("work/FOO.MMM", "Down\r\n");
    root.Write("z/mac/foo.mac", "old");
    ASSERT_EQ(chmod((root / "z/mac/foo.mac").c_str(), 0600), 0);
    EXPECT_EQ(Run({"FOO.MMM"}), 0);
    EXPECT_EQ(Hex(root.Read("z/mac/foo.mac")), "00 50 00 00");
    EXPECT_EQ(Files(), FilesWith({"work/FOO.MMM", "z/mac/foo.mac"}));
    struct stat status {};
    ASSERT_EQ(stat((root / "z/mac/foo.mac").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // A target that is a link to a file elsewhere: the link stays, its file is replaced.
    root.Write("keep/FOO.MMM", "old");
    ASSERT_EQ(symlink("../../keep/FOO.MMM", (root / "z/mac/FOO.MMM").c_str()), 0);
    EXPECT_EQ(Run({"/D", "C:\\Z\\MAC\\FOO.MAC"}), 0);
    ASSERT_EQ(lstat((root / "z/mac/FOO.MMM").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(root.Read("keep/FOO.MMM"), "Down" + std::string(26, ' ') + "; cursor down\r\n");
}

TEST_F(ZkcompDrive, BadSources) {
    // A binary file: every line is parsed, errors are reported, nothing is written.
    std::string binary;
    for (int round = 0; round < 8; ++round) {
        for (int c = 0; c < 256; ++c) binary += static_cast<char>((c * 37 + round) & 0xFF);
    }
    root.Write("work/BIN.MMM", binary);
    EXPECT_EQ(Run({"BIN.MMM"}), 4);
    EXPECT_EQ(output.rfind(std::string(kBanner) + "BIN.MMM\n", 0), 0u);
    EXPECT_NE(output.find("errors in "), std::string::npos);
    EXPECT_EQ(Files(), FilesWith({"work/BIN.MMM"}));
    // A line of 64 kilobytes.
    root.Write("work/LONG.MMM", std::string(65536, 'k') + "\r\nDown\r\n");
    EXPECT_EQ(Run({"LONG.MMM"}), 4);
    EXPECT_NE(output.find("LONG.MMM(258) : error: syntax error: k\n"), std::string::npos);
    EXPECT_NE(output.find("258 errors in 259 lines.\n"), std::string::npos);
    EXPECT_EQ(Files(), FilesWith({"work/BIN.MMM", "work/LONG.MMM"}));
    // A directory given as source.
    root.MakeDir("work/DIR.MMM");
    EXPECT_EQ(Run({"DIR.MMM"}), 4);
    EXPECT_EQ(Files(), FilesWith({"work/BIN.MMM", "work/LONG.MMM"}));
    // Arbitrary bytes as a compiled macro decompile into some text; nothing else is written.
    root.Write("work/BIN.MAC", binary);
    EXPECT_EQ(Run({"BIN.MAC"}), 0);
    EXPECT_EQ(Files(), FilesWith({"work/BIN.MMM", "work/LONG.MMM", "work/BIN.MAC",
                                  "z/mac/BIN.MMM"}));
}

}  // namespace
}  // namespace zk
