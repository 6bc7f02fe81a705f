// The built distribution in a real terminal under tmux: build/dist/INSTALL.EXE installs onto
// a temporary drive C: with the defaults, for DOS and for OS/2; the copies are byte-identical
// and keep their dates; the start-up files and Z.ENV hold the expected bytes; a second run
// adds nothing; the installed setup opens its main menu on the installed Z.ENV.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

const std::string kDist = ZK_DIST_DIR;

std::vector<std::string> FilesIn(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            struct stat st {};
            if (stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    return names;
}

// The distribution's Z.ENV with its three directory lines pointed at C:\Z.
std::string InstalledEnv() {
    std::string env = ReadHostFile(kDist + "/Z.ENV");
    for (auto [from, to] :
         std::vector<std::pair<std::string, std::string>>{{"MAC=\r\n", "MAC=C:\\Z\\MAC\r\n"},
                                                          {"RES=\r\n", "RES=C:\\Z\r\n"},
                                                          {"TEMP=\r\n", "TEMP=C:\\Z\r\n"}}) {
        std::size_t at = env.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) env.replace(at, from.size(), to);
    }
    return env;
}

class InstallTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    }
    std::map<std::string, std::string> Env(const std::string& system) const {
        return {{"ZK_DRIVES", "C=" + drive.Path() + ":Z=" + drive.Path()}, {"ZK_SYSTEM", system}};
    }
    // Runs the installer with the defaults: Enter at both prompts and both questions; by
    // default the built distribution's, with C: (and the host root Z:) on the drive.
    void InstallWithDefaults(const std::string& system, const std::string& program = kDist,
                             const std::map<std::string, std::string>* env = nullptr) {
        TmuxSession session(ShellQuote(program + "/INSTALL.EXE"), env ? *env : Env(system));
        ASSERT_NO_FATAL_FAILURE(AnswerWithDefaults(session, system));
        EXPECT_EQ(session.WaitExit(), 0);
    }
    // Enter at both prompts and both questions of a running installer, up to its success.
    static void AnswerWithDefaults(TmuxSession& session, const std::string& system) {
        ASSERT_TRUE(session.WaitFor("Where do you want Zk installed? C:\\Z"));
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor("Which drive do you boot from? C"));
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor("Update the autoexec.bat file?", std::chrono::seconds(30)));
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(system == "dos" ? "examined and updated if neccesary?"
                                                    : "Update the config.sys file?"));
        session.SendKeys("Enter");
        ASSERT_TRUE(
            session.WaitFor("Zk has been successfully installed.  Please reboot before "
                            "running Zk."));
    }
    // Every file of a distribution directory is in the installed directory, byte for byte,
    // with the same modification time.
    void ExpectCopied(const std::string& from, const std::string& to, bool exeOnly = false) {
        for (const std::string& name : FilesIn(from)) {
            // The installer is not copied; the settings file is checked on its own.
            if (name == "INSTALL.EXE" || name == "Z.ENV") continue;
            if (exeOnly && name.size() > 4 && name.substr(name.size() - 4) != ".EXE") continue;
            SCOPED_TRACE(from + "/" + name);
            ASSERT_TRUE(drive.Exists(to + "/" + name));
            EXPECT_EQ(ReadHostFile(drive / (to + "/" + name)), ReadHostFile(from + "/" + name));
            struct stat source{};
            struct stat target{};
            ASSERT_EQ(stat((from + "/" + name).c_str(), &source), 0);
            ASSERT_EQ(stat((drive / (to + "/" + name)).c_str(), &target), 0);
            EXPECT_EQ(source.st_mtim.tv_sec, target.st_mtim.tv_sec);
            EXPECT_EQ(source.st_mtim.tv_nsec, target.st_mtim.tv_nsec);
        }
    }

    TempDir drive;
};

TEST_F(InstallTerminalTest, DosWithTheDefaults) {
    drive.Write("AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\nSET Z=C:\\OLD\r\n");
    drive.Write("CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=20\r\n\x1A");
    InstallWithDefaults("dos");
    ExpectCopied(kDist, "Z");
    ExpectCopied(kDist + "/MAC", "Z/MAC");
    ExpectCopied(kDist + "/COMP", "Z");
    EXPECT_FALSE(drive.Exists("Z/INSTALL.EXE"));
    EXPECT_FALSE(drive.Exists("Z/OS2"));
    EXPECT_TRUE(drive.Exists("Z/BAK"));
    EXPECT_EQ(drive.Read("Z/Z.ENV"), InstalledEnv());
    EXPECT_EQ(drive.Read("AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(drive.Read("AUTOEXEC.BAK"), "@ECHO OFF\r\nPATH C:\\DOS\r\nSET Z=C:\\OLD\r\n");
    EXPECT_EQ(drive.Read("CONFIG.SYS"), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=40\r\n");
    EXPECT_EQ(drive.Read("CONFIG.BAK"), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=20\r\n\x1A");

    // A second installation: one PATH entry and one SET Z= line.
    InstallWithDefaults("dos");
    EXPECT_EQ(drive.Read("AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(drive.Read("CONFIG.SYS"), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=40\r\n");
    EXPECT_EQ(drive.Read("Z/Z.ENV"), InstalledEnv());

    // The installed setup opens its main menu on the installed settings.
    TmuxSession setup(ShellQuote(drive / "Z/SETUP.EXE"),
                      {{"ZK_DRIVES", "C=" + drive.Path() + ":Z=" + drive.Path()}, {"Z", "C:\\Z"}});
    ASSERT_TRUE(setup.WaitFor("Save settings"));
    setup.SendKeys("Escape");
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(drive.Read("Z/Z.ENV"), InstalledEnv());
}

TEST_F(InstallTerminalTest, Os2WithTheDefaults) {
    drive.Write("CONFIG.SYS",
                "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM\r\n");
    InstallWithDefaults("os2");
    ExpectCopied(kDist, "Z");
    ExpectCopied(kDist + "/MAC", "Z/MAC");
    ExpectCopied(kDist + "/COMP", "Z");
    ExpectCopied(kDist, "Z/OS2", true);
    ExpectCopied(kDist + "/OS2", "Z/OS2");
    EXPECT_FALSE(drive.Exists("Z/OS2/INSTALL.EXE"));
    EXPECT_FALSE(drive.Exists("Z/OS2/Z.ENV"));
    EXPECT_EQ(drive.Read("Z/Z.ENV"), InstalledEnv());
    EXPECT_EQ(drive.Read("AUTOEXEC.BAT"), "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(drive.Read("CONFIG.SYS"),
              "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\Z\\OS2\r\n"
              "SET Z=C:\\Z\r\n");

    InstallWithDefaults("os2");
    EXPECT_EQ(drive.Read("AUTOEXEC.BAT"), "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(drive.Read("CONFIG.SYS"),
              "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\Z\\OS2\r\n"
              "SET Z=C:\\Z\r\n");
}

TEST_F(InstallTerminalTest, LastLinesWithoutALineEndStayApart) {
    // PATH lines that already hold the directory, one the file's last line, one cut by the
    // end-of-file mark: each keeps its text and the SET Z= line starts a line of its own.
    drive.Write("AUTOEXEC.BAT", "ECHO OFF\r\n@path c:\\z;c:\\dos");
    drive.Write("CONFIG.SYS",
                "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\nSET PATH=C:\\OS2;C:\\Z\\OS2\x1A");
    InstallWithDefaults("os2");
    EXPECT_EQ(drive.Read("AUTOEXEC.BAT"),
              "ECHO OFF\r\n@path c:\\z;c:\\dos\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(drive.Read("CONFIG.SYS"),
              "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\nSET PATH=C:\\OS2;C:\\Z\\OS2\r\n"
              "SET Z=C:\\Z\r\n\x1A");
    EXPECT_EQ(drive.Read("AUTOEXEC.BAK"), "ECHO OFF\r\n@path c:\\z;c:\\dos");
}

// A copy of the distribution elsewhere, started by its host path while A: is mapped to
// another directory: the files come from the installer's own directory (through the host
// root Z:), none from A: or from the host root itself.
TEST_F(InstallTerminalTest, TheDistributionIsTheInstallersDirectory) {
    TempDir other;
    other.MakeDir("DECOY");
    other.Write("DECOY/SETUP.EXE", "not the distribution's");
    int status = 0;
    RunCapture("cp -a " + ShellQuote(kDist) + " " + ShellQuote(other / "DIST"), &status);
    ASSERT_EQ(status, 0);
    std::map<std::string, std::string> env = {
        {"ZK_DRIVES", "A=" + (other / "DECOY") + ":C=" + drive.Path()}, {"ZK_SYSTEM", "dos"}};
    InstallWithDefaults("dos", other / "DIST", &env);
    ExpectCopied(other / "DIST", "Z");
    ExpectCopied(other / "DIST/MAC", "Z/MAC");
    ExpectCopied(other / "DIST/COMP", "Z");
    EXPECT_EQ(drive.Read("Z/Z.ENV"), InstalledEnv());
    EXPECT_FALSE(drive.Exists("Z/INSTALL.EXE"));
    // Nothing of the host root: only the distribution's names.
    std::vector<std::string> names = FilesIn(drive / "Z");
    std::vector<std::string> expected = FilesIn(other / "DIST");
    for (const std::string& name : FilesIn(other / "DIST/COMP")) expected.push_back(name);
    expected.erase(std::find(expected.begin(), expected.end(), "INSTALL.EXE"));
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// A distribution on read-only media installs twice; the installed programs run.
TEST_F(InstallTerminalTest, AReadOnlyDistributionInstallsTwice) {
    TempDir media;
    int status = 0;
    RunCapture("cp -a " + ShellQuote(kDist) + " " + ShellQuote(media / "DIST") +
                   " && chmod -R a-w " + ShellQuote(media / "DIST"),
               &status);
    ASSERT_EQ(status, 0);
    struct Writable {
        std::string path;
        ~Writable() { RunCapture("chmod -R u+w " + ShellQuote(path)); }
    } writable{media / "DIST"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first installation" : "second installation");
        InstallWithDefaults("dos", media / "DIST");
        ExpectCopied(media / "DIST", "Z");
        for (const std::string& name : FilesIn(drive / "Z")) {
            struct stat copy {};
            ASSERT_EQ(stat((drive / ("Z/" + name)).c_str(), &copy), 0);
            EXPECT_NE(copy.st_mode & S_IWUSR, 0u) << name;
            bool program = name.size() > 4 && name.substr(name.size() - 4) == ".EXE";
            EXPECT_EQ((copy.st_mode & S_IXUSR) != 0, program) << name;
        }
    }
    TmuxSession setup(ShellQuote(drive / "Z/SETUP.EXE"),
                      {{"ZK_DRIVES", "C=" + drive.Path() + ":Z=" + drive.Path()}, {"Z", "C:\\Z"}});
    ASSERT_TRUE(setup.WaitFor("Save settings"));
    setup.SendKeys("Escape");
    EXPECT_EQ(setup.WaitExit(), 0);
}

// A second installation keeps the Z.ENV that the user has changed since the first one; its
// directory lines are pointed at the installation again.
TEST_F(InstallTerminalTest, AReinstallationKeepsTheUsersSettings) {
    InstallWithDefaults("dos");
    std::string mine = InstalledEnv();
    mine.replace(mine.find("RES=C:\\Z\r\n"), 10, "RES=C:\\ELSEWHERE\r\n");
    mine += "QREF.MINE=mine|ours\r\n";
    drive.Write("Z/Z.ENV", mine);
    InstallWithDefaults("dos");
    std::string expected = InstalledEnv() + "QREF.MINE=mine|ours\r\n";
    EXPECT_EQ(drive.Read("Z/Z.ENV"), expected);
}

// A relative destination typed in a shell whose working directory is C:\WORK: the
// installation, SET Z= and Z.ENV all name the full path.
TEST_F(InstallTerminalTest, ARelativeDestinationIsMadeAFullPath) {
    drive.MakeDir("WORK");
    TmuxSession session(
        "cd " + ShellQuote(drive / "WORK") + " && " + ShellQuote(kDist + "/INSTALL.EXE"),
        Env("dos"));
    ASSERT_TRUE(session.WaitFor("Where do you want Zk installed? C:\\Z"));
    session.SendKeys("zkdir", true);
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("Which drive do you boot from? C"));
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("Zk will be installed in C:\\WORK\\ZKDIR"));
    ASSERT_TRUE(session.WaitFor("Update the autoexec.bat file?", std::chrono::seconds(30)));
    EXPECT_NE(session.ScreenText().find("  SET Z=C:\\WORK\\ZKDIR"), std::string::npos);
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("examined and updated if neccesary?"));
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("Zk has been successfully installed."));
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(drive.Read("AUTOEXEC.BAT"),
              "SET PATH=C:\\WORK\\ZKDIR\r\nSET Z=C:\\WORK\\ZKDIR\r\n");
    ExpectCopied(kDist, "WORK/ZKDIR");
    std::string env = drive.Read("WORK/ZKDIR/Z.ENV");
    EXPECT_NE(env.find("\r\nRES=C:\\WORK\\ZKDIR\r\n"), std::string::npos);
    EXPECT_NE(env.find("\r\nMAC=C:\\WORK\\ZKDIR\\MAC\r\n"), std::string::npos);
    EXPECT_TRUE(drive.Exists("WORK/ZKDIR/MAC/"));
}

// Below the last screen the installer prints the lines a shell needs; run in a shell of
// their own, they start setup on the installation.
TEST_F(InstallTerminalTest, TheShellLinesAfterTheLastScreenMakeTheInstallationUsable) {
    TempDir logs;
    std::map<std::string, std::string> env = Env("dos");
    env["PATH"] = "/usr/bin:/bin";  // no zk-setup: the installed SETUP.EXE is the command
    TmuxSession session(ShellQuote(kDist + "/INSTALL.EXE"), env);
    session.PipeOutput(logs / "pane");
    ASSERT_NO_FATAL_FAILURE(AnswerWithDefaults(session, "dos"));
    ASSERT_TRUE(session.WaitFor("export Z='C:\\Z'"));
    EXPECT_EQ(session.WaitExit(), 0);
    // The final text stays on the screen above the lines.
    std::string screen = session.ScreenText();
    EXPECT_LT(screen.find("Zk has been successfully installed."), screen.find("# Zk is installed"));

    std::string pane = ReadHostFile(logs / "pane");
    std::size_t at = pane.find("# Zk is installed in");
    ASSERT_NE(at, std::string::npos);
    std::vector<std::string> lines;
    std::string line;
    for (char c : pane.substr(at)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    const std::string root = RealHostPath(drive.Path());
    const std::vector<std::string> expected = {
        "# Zk is installed in C:\\Z, that is " + root + "/Z.",
        "# For a shell, put these lines into your profile (~/.profile):",
        "export ZK_DRIVES='C=" + root + "'",
        "export Z='C:\\Z'",
        "# Then start setup on the installation with:",
        "'" + root + "/Z/SETUP.EXE'",
    };
    EXPECT_EQ(lines, expected);

    std::string commands;
    for (const std::string& each : lines) {
        if (each[0] != '#') commands += (commands.empty() ? "" : "; ") + each;
    }
    TmuxSession setup(commands);
    ASSERT_TRUE(setup.WaitFor("Save settings"));
    setup.SendKeys("Escape");
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_EQ(drive.Read("Z/Z.ENV"), InstalledEnv());
}

TEST_F(InstallTerminalTest, ExitLeavesTheDriveEmpty) {
    TmuxSession session(ShellQuote(kDist + "/INSTALL.EXE"), Env("dos"));
    ASSERT_TRUE(session.WaitFor("Where do you want Zk installed? C:\\Z"));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Exit Redo"));
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("Install was canceled"));
    EXPECT_EQ(session.WaitExit(), 0);
    EXPECT_TRUE(FilesIn(drive.Path()).empty());
    EXPECT_FALSE(drive.Exists("Z"));
}

}  // namespace
}  // namespace zk::test
