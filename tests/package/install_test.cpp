// The suite as a user installs it: `cmake --install` into a scratch prefix and the .deb
// unpacked into a scratch root. Neither puts anything named setup or install into a bin/,
// each program is installed once (the commands are links into the distribution); the
// installed zk-install, started from another working directory, installs the distribution
// (and only it) onto a temporary C:; zk-setup then opens the result. The .deb passes
// lintian at its most pedantic, every tag it keeps overridden with a reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace fs = std::filesystem;

namespace zk::test {
namespace {

const std::string kBuild = ZK_BUILD_DIR;
// Whether the build makes the distribution and its installer.
constexpr bool kHaveDist = ZK_HAVE_DIST;
const std::string kDist = ZK_BUILD_DIR "/dist";
const std::string kDistBelowPrefix = "/lib/zk/dist";
const std::string kDocBelowPrefix = "/share/doc/zk-companions";
constexpr std::chrono::seconds kWait{30};

// Every path below root, relative, directories with a trailing slash.
std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> paths;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string relative = it->path().lexically_relative(root).string();
        paths.insert(it->is_directory() && !it->is_symlink() ? relative + "/" : relative);
    }
    return paths;
}

// Every entry named setup or install in a directory called bin, anywhere below root.
std::vector<std::string> ShadowingNames(const std::string& root) {
    std::vector<std::string> found;
    for (const std::string& path : Tree(root)) {
        fs::path entry(path);
        std::string name = entry.filename().string();
        if (entry.parent_path().filename() == "bin" && (name == "setup" || name == "install")) {
            found.push_back(path);
        }
    }
    return found;
}

// What the installer copies, with the defaults under DOS: the distribution's root files but
// INSTALL.EXE into Z, MAC into Z/MAC, the batch files of COMP into Z, and an empty Z/BAK.
std::map<std::string, std::string> ExpectedInstallation(const std::string& dist) {
    std::map<std::string, std::string> files;  // path below the drive -> source file
    for (const auto& [from, to, batchOnly] :
         std::vector<std::tuple<std::string, std::string, bool>>{
             {"", "Z/", false}, {"MAC/", "Z/MAC/", false}, {"COMP/", "Z/", true}}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(dist + "/" + from)) {
            if (!entry.is_regular_file()) continue;
            std::string name = entry.path().filename().string();
            if (name == "INSTALL.EXE") continue;
            if (batchOnly && entry.path().extension() != ".BAT") continue;
            files[to + name] = entry.path().string();
        }
    }
    return files;
}

class InstalledSuite : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        if (kHaveDist) {
            ASSERT_TRUE(fs::exists(kDist + "/INSTALL.EXE")) << "no distribution in " << kDist;
        }
    }

    // Each command in bin/ is a relative link to its program in the distribution, and no
    // other ELF file is installed: every program is there once, stripped.
    static void ExpectEachProgramOnce(const std::string& prefix) {
        if (!kHaveDist) return;
        const std::pair<const char*, const char*> links[] = {{"Zkd", "ZKD.EXE"},
                                                             {"Zkcomp", "ZKCOMP.EXE"},
                                                             {"zk-setup", "SETUP.EXE"},
                                                             {"zk-install", "INSTALL.EXE"}};
        for (const auto& [command, program] : links) {
            SCOPED_TRACE(command);
            fs::path link = prefix + "/bin/" + command;
            ASSERT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link).string(), ".." + kDistBelowPrefix + "/" + program);
        }
        std::set<std::string> programs;
        for (const std::string& path : Tree(prefix)) {
            fs::path full = prefix + "/" + path;
            if (fs::is_symlink(full) || !fs::is_regular_file(full)) continue;
            if (ReadHostFile(full.string()).compare(0, 4, "\x7f" "ELF") != 0) continue;
            programs.insert(path);
            std::string kind = RunCapture("file -b " + ShellQuote(full.string()));
            EXPECT_EQ(kind.find("not stripped"), std::string::npos) << path << ": " << kind;
        }
        std::set<std::string> expected;
        for (const auto& [command, program] : links) {
            expected.insert(kDistBelowPrefix.substr(1) + "/" + program);
        }
        EXPECT_EQ(programs, expected);
    }

    static std::set<std::string> Programs() {
        std::set<std::string> programs = {"Zkd", "Zkcomp", "zk-setup"};
        if (kHaveDist) programs.insert("zk-install");
        return programs;
    }

    // Runs `command` (an installed zk-install) in tmux from workingDirectory, onto the drive
    // C:, and answers every prompt and question with Enter (the defaults).
    void InstallWithDefaults(const std::string& command, const std::string& workingDirectory,
                             const std::string& path) {
        std::string script = "cd " + ShellQuote(workingDirectory) + " && " + command;
        TmuxSession session(script, {{"ZK_DRIVES", "C=" + drive_.Path() + ":Z=" + drive_.Path()}, {"ZK_SYSTEM", "dos"},
                                     {"PATH", path}});
        ASSERT_TRUE(session.WaitFor("Where do you want Zk installed? C:\\Z", kWait))
            << session.ScreenText();
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor("Which drive do you boot from? C", kWait));
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor("Update the autoexec.bat file?", kWait)) << session.ScreenText();
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor("examined and updated if neccesary?", kWait));
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor("Zk has been successfully installed.", kWait))
            << session.ScreenText();
        EXPECT_EQ(session.WaitExit(), 0);
    }

    // The drive holds the distribution as the installer lays it out, and nothing else.
    void ExpectOnlyTheDistribution(const std::string& dist) {
        std::map<std::string, std::string> expected = ExpectedInstallation(dist);
        std::set<std::string> wanted = {"Z/", "Z/MAC/", "Z/BAK/", "AUTOEXEC.BAT", "CONFIG.SYS"};
        for (const auto& [path, source] : expected) wanted.insert(path);
        EXPECT_EQ(Tree(drive_.Path()), wanted);
        for (const auto& [path, source] : expected) {
            if (path == "Z/Z.ENV") continue;  // its directory lines are rewritten
            EXPECT_EQ(ReadHostFile(drive_ / path), ReadHostFile(source)) << path;
        }
        std::string settings = drive_.Read("Z/Z.ENV");
        EXPECT_NE(settings.find("MAC=C:\\Z\\MAC\r\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find("RES=C:\\Z\r\n"), std::string::npos) << settings;
    }

    // zk-setup (by its path) opens its main menu on the installed settings and shows the
    // temporary directory that the installer wrote.
    void SetupOnTheInstallation(const std::string& zkSetup) {
        TmuxSession session(ShellQuote(zkSetup), {{"ZK_DRIVES", "C=" + drive_.Path() + ":Z=" + drive_.Path()}, {"Z", "C:\\Z"}});
        ASSERT_TRUE(session.WaitFor("Save settings", kWait)) << session.ScreenText();
        for (int i = 0; i < 12; ++i) session.SendKeys("Down");
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor("temporary directory", kWait)) << session.ScreenText();
        EXPECT_NE(session.ScreenText().find("C:\\Z"), std::string::npos) << session.ScreenText();
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Save settings", kWait));
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update?", kWait)) << session.ScreenText();
        session.SendKeys("Enter");  // No
        ASSERT_TRUE(session.WaitFor("The Z.ENV file was not updated", kWait));
        EXPECT_EQ(session.WaitExit(), 0);
    }

    TempDir drive_;
    TempDir scratch_;
};

TEST_F(InstalledSuite, PrefixInstallShadowsNothingAndInstallsOnlyTheDistribution) {
    std::string prefix = scratch_ / "prefix";
    int status = -1;
    std::string log = RunCapture("cmake --install " + ShellQuote(kBuild) + " --prefix " +
                                     ShellQuote(prefix) + " 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << log;

    EXPECT_EQ(Tree(prefix + "/bin"), Programs());
    EXPECT_TRUE(ShadowingNames(prefix).empty());
    ExpectEachProgramOnce(prefix);
    EXPECT_TRUE(fs::exists(prefix + "/share/bash-completion/completions/zk-setup"));
    // The man pages compressed as gzip -9n makes them: the page itself, no name, no time.
    for (const char* page : {"Zkd.1", "Zkcomp.1", "zk-setup.1", "zk-install.1"}) {
        SCOPED_TRACE(page);
        std::string compressed = prefix + "/share/man/man1/" + page + ".gz";
        ASSERT_TRUE(fs::exists(compressed));
        std::string bytes = ReadHostFile(compressed);
        ASSERT_GT(bytes.size(), 10u);
        // No flags (no name kept), no time, and the best compression's mark.
        EXPECT_EQ(bytes.substr(3, 5), std::string(5, '\0')) << "a name or a time is kept";
        EXPECT_EQ(bytes[8], '\2');
        EXPECT_EQ(RunCapture("gzip -dc " + ShellQuote(compressed)),
                  ReadHostFile(std::string(ZK_SOURCE_DIR) + "/docs/man/" + page));
    }
    EXPECT_TRUE(fs::exists(prefix + kDocBelowPrefix + "/README.md"));
    EXPECT_TRUE(fs::exists(prefix + kDocBelowPrefix + "/zkd.md"));
    EXPECT_TRUE(fs::exists(prefix + kDocBelowPrefix + "/copyright"));
    EXPECT_TRUE(fs::exists(prefix + kDocBelowPrefix + "/changelog.gz"));
    EXPECT_FALSE(fs::exists(prefix + kDocBelowPrefix + "/man"));
    EXPECT_FALSE(fs::exists(prefix + "/share/doc/zk"));
    EXPECT_FALSE(Tree(prefix + "/share/zk/samples").empty());
    if (!kHaveDist) return;

    // zk-install is the distribution's installer, so its drive A: is the distribution.
    EXPECT_EQ(fs::canonical(prefix + "/bin/zk-install"),
              fs::canonical(prefix + kDistBelowPrefix + "/INSTALL.EXE"));
    EXPECT_EQ(Tree(prefix + kDistBelowPrefix), Tree(kDist));
    EXPECT_EQ(ReadHostFile(prefix + "/share/zk/ZK.HLP"), ReadHostFile(kDist + "/ZK.HLP"));

    // Started through PATH from a directory of its own files (and from bin/ itself, whose
    // other programs must not be taken for the distribution).
    std::string path = prefix + "/bin:/usr/bin:/bin";
    scratch_.Write("elsewhere/NOTES.TXT", "not part of the distribution\r\n");
    ASSERT_NO_FATAL_FAILURE(InstallWithDefaults("zk-install", scratch_ / "elsewhere", path));
    ExpectOnlyTheDistribution(prefix + kDistBelowPrefix);

    fs::remove_all(drive_.Path());
    fs::create_directory(drive_.Path());
    ASSERT_NO_FATAL_FAILURE(InstallWithDefaults("zk-install", prefix + "/bin", path));
    ExpectOnlyTheDistribution(prefix + kDistBelowPrefix);
    SetupOnTheInstallation(prefix + "/bin/zk-setup");
}

// The run script's sample installation: the built distribution installed by the built
// installer, with something on every page that lists things.
TEST_F(InstalledSuite, SampleInstallationIsTheInstallersLayoutOfTheDistribution) {
    if (!kHaveDist) GTEST_SKIP() << "the build makes no distribution";
    int status = -1;
    std::string log = RunCapture("python3 " + ShellQuote(std::string(ZK_SOURCE_DIR) + "/scripts/install_sample.py") +
                                     " " + ShellQuote(kDist) + " " + ShellQuote(drive_.Path()) + " 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << log;
    ExpectOnlyTheDistribution(kDist);
    EXPECT_EQ(drive_.Read("AUTOEXEC.BAT"), "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(drive_.Read("CONFIG.SYS"), "FILES=40\r\n");
    std::string settings = drive_.Read("Z/Z.ENV");
    for (const char* line : {"\r\nMACS=", "\r\nSKIP=", "\r\nCOMP.", "\r\nTAB.", "\r\nPATH.", "\r\nQREF."}) {
        EXPECT_NE(settings.find(line), std::string::npos) << "no " << line + 2 << " line to show";
    }
    std::set<std::string> macros = Tree(drive_ / "Z/MAC");
    EXPECT_TRUE(std::any_of(macros.begin(), macros.end(), [](const std::string& name) {
        return fs::path(name).extension() == ".SET";
    })) << "no macro set to show";
    EXPECT_TRUE(std::any_of(macros.begin(), macros.end(), [](const std::string& name) {
        return fs::path(name).extension() == ".MAC";
    })) << "no compiled macro";
    // A keyboard map of the user's kind for the keyboard map page: both files, and a map file
    // of whole pairs that moves keys.
    std::string map = drive_.Read("Z/LAPTOP.KBD");
    EXPECT_TRUE(drive_.Exists("Z/LAPTOP.HLP")) << "no help file for the sample map";
    EXPECT_GT(map.size(), 0u) << "no keyboard map to show";
    EXPECT_EQ(map.size() % 4, 0u);
    // setup lists it, and its map editor opens it without the invalid-map question (its help
    // file is newer than ZK.HLP also after the installer's copy) with the keys it moves.
    {
        TmuxSession session(ShellQuote(std::string(ZK_BIN_DIR) + "/setup"),
                            {{"ZK_DRIVES", "C=" + drive_.Path() + ":Z=" + drive_.Path()}, {"Z", "C:\\Z"}});
        ASSERT_TRUE(session.WaitFor("Save settings", kWait)) << session.ScreenText();
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(" insert/typeover mode ", kWait)) << session.ScreenText();
        session.SendKeys("PageDown");
        ASSERT_TRUE(session.WaitFor(" standard keyboard ", kWait)) << session.ScreenText();
        session.SendKeys("PageDown");
        ASSERT_TRUE(session.WaitFor("LAPTOP", kWait)) << session.ScreenText();
        session.SendKeys("Down");
        session.SendKeys("Down");
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(" Keyboard map: LAPTOP ", kWait)) << session.ScreenText();
        std::string screen = session.ScreenText();
        EXPECT_NE(screen.find("CtrlW       Delete word left"), std::string::npos) << screen;
        EXPECT_NE(screen.find("CtrlX       Move block to scrap"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("invalid"), std::string::npos) << screen;
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Abandon map", kWait)) << session.ScreenText();
        for (int i = 0; i < 3; ++i) session.SendKeys("Down");
        session.SendKeys("Enter");
        ASSERT_TRUE(session.WaitFor(" keyboard map ", kWait)) << session.ScreenText();
        session.SendKeys("Escape");  // back to the main menu
        auto end = std::chrono::steady_clock::now() + kWait;
        while (session.ScreenText().find(" keyboard map ") != std::string::npos &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("Z.ENV file not written: update?", kWait)) << session.ScreenText();
        session.SendKeys("Enter");  // No
        EXPECT_EQ(session.WaitExit(), 0);
    }

    // A run that cannot finish (no installer) says so and fails.
    TempDir empty;
    log = RunCapture("python3 " + ShellQuote(std::string(ZK_SOURCE_DIR) + "/scripts/install_sample.py") + " " +
                         ShellQuote(empty.Path()) + " " + ShellQuote(scratch_.Path()) + " 2>&1",
                     &status);
    EXPECT_NE(status, 0) << log;
}

// Makes the .deb into out and gives its path ("" when it could not be made).
std::string MakeDebianPackage(const std::string& out) {
    int status = -1;
    std::string log = RunCapture("cd " + ShellQuote(kBuild) + " && cpack -G DEB --config CPackConfig.cmake -B " +
                                     ShellQuote(out) + " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << log;
    std::string deb;
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
        if (entry.path().extension() == ".deb") deb = entry.path().string();
    }
    EXPECT_FALSE(deb.empty()) << log;
    return deb;
}

TEST_F(InstalledSuite, DebianPackageUnpackedInstallsAndSetupOpensTheResult) {
    if (access("/usr/bin/dpkg-deb", X_OK) != 0) GTEST_SKIP() << "dpkg-deb is not installed";
    std::string deb = MakeDebianPackage(scratch_ / "deb");
    ASSERT_FALSE(deb.empty());

    // Its dependencies are declared: the C and C++ runtimes the programs link, and the
    // terminfo library they load when a terminal needs it.
    std::string depends = RunCapture("dpkg-deb -f " + ShellQuote(deb) + " Depends");
    EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libtinfo6"), std::string::npos) << depends;

    std::string root = scratch_ / "root";
    int status = -1;
    std::string log =
        RunCapture("dpkg-deb -x " + ShellQuote(deb) + " " + ShellQuote(root) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << log;
    EXPECT_TRUE(ShadowingNames(root).empty());
    EXPECT_EQ(Tree(root + "/usr/bin"), Programs());
    ExpectEachProgramOnce(root + "/usr");
    EXPECT_TRUE(fs::exists(root + "/usr/share/man/man1/zk-setup.1.gz"));
    EXPECT_TRUE(fs::exists(root + "/usr/share/bash-completion/completions/zk-setup"));
    if (!kHaveDist) return;
    EXPECT_EQ(Tree(root + "/usr" + kDistBelowPrefix), Tree(kDist));

    ASSERT_NO_FATAL_FAILURE(
        InstallWithDefaults(ShellQuote(root + "/usr/bin/zk-install"), scratch_.Path(), "/usr/bin:/bin"));
    ExpectOnlyTheDistribution(root + "/usr" + kDistBelowPrefix);
    SetupOnTheInstallation(root + "/usr/bin/zk-setup");
}

// lintian at its most pedantic, experimental tags included, finds nothing in the .deb that
// its override file does not keep, and every override there comes with its reason.
TEST_F(InstalledSuite, DebianPackageIsLintianClean) {
    if (!ZK_RELEASE_BUILD) {
        GTEST_SKIP() << "the package is judged as released, from an optimised build with the "
                        "hardening (the Debug and sanitizer builds are neither)";
    }
    ASSERT_EQ(access("/usr/bin/lintian", X_OK), 0) << "lintian is not installed "
                                                      "(scripts/install-deps.sh installs it)";
    std::string deb = MakeDebianPackage(scratch_ / "deb");
    ASSERT_FALSE(deb.empty());
    int status = -1;
    std::string report = RunCapture("lintian --pedantic --display-info --display-experimental "
                                    "--show-overrides " + ShellQuote(deb) + " 2>/dev/null",
                                    &status);
    // Every kept tag is an O: line, and lintian shows its reason (the comment above it in
    // the override file) in the N: lines just before it.
    std::string tags;
    int kept = 0;
    std::string previous;
    for (std::size_t start = 0, end; start < report.size(); start = end + 1) {
        end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        if (line.rfind("O: ", 0) == 0) {
            ++kept;
            EXPECT_TRUE(previous.rfind("N: ", 0) == 0 && previous.size() > 3)
                << "no reason for: " << line;
        } else if (line.size() > 2 && line[1] == ':' && line[0] != 'N') {
            tags += line + "\n";
        }
        previous = line;
    }
    EXPECT_EQ(tags, "") << report;
    EXPECT_GT(kept, 0) << "the override file was not read: " << report;
}

}  // namespace
}  // namespace zk::test
