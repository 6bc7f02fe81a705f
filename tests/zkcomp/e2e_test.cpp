// The built Zkcomp run as a process on a temporary drive: its standard output byte for byte,
// its exit status, and the files it leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/terminal_pty.h"
#include "tests/support/kill.h"
#include "tests/support/tempdir.h"
#include "tests/zkcomp/zkcomp_support.h"

namespace zk {
namespace {

using test::Bytes;
using test::Hex;

// Forks and executes the built program against a throwaway drive, then compares what it printed,
// how it ended and which files exist. The fixture lays out the drive and builds the child's whole
// environment, so nothing leaks in from the shell that runs the tests. One helper captures the
// output through pipes, the other through a pseudo-terminal, because the program writes control
// bytes differently to the two. Each test writes its sources into work, runs there, and looks for
// results in z/mac, the directory that Z.ENV names.
struct Finished {
    // Stays -1 when the pipes cannot be made, and is -1 again when a signal ended the child; no
    // exit status can be negative, so neither is mistaken for one.
    int status = -1;
    std::string out;
    std::string err;
};

// How a run is started: under a wrapper command (strace), with a file-size limit.
struct Under {
    // The first word is handed to execve, which searches no PATH, so it has to be a full path.
    // Empty means the program is started directly.
    std::vector<std::string> wrapper;  // the wrapper's path and arguments, before the program
    // In bytes. RLIM_INFINITY means that no limit is set and the child keeps the one it inherits.
    rlim_t fileLimit = RLIM_INFINITY;
};

// Runs the program in directory with exactly the environment given.
Finished RunProgram(const std::vector<std::string>& args, const std::string& directory,
                    const std::map<std::string, std::string>& env, const Under& under = {}) {
    std::string program = std::string(ZK_BIN_DIR) + "/Zkcomp";
    std::vector<std::string> envText;
    // The list is filled before any pointer into it is taken below; a later push_back could move
    // the strings and leave envp dangling.
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> argv;
    std::vector<std::string> wrapper = under.wrapper;
    for (std::string& word : wrapper) argv.push_back(word.data());
    argv.push_back(program.data());
    // execve wants mutable char pointers, so the const arguments are copied, and the copy has to
    // outlive the fork.
    std::vector<std::string> argsCopy = args;
    for (std::string& arg : argsCopy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    Finished finished;
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return finished;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        // The child's own failures leave with 125, 126 or 127, values no test here expects, so a
        // broken setup cannot pass for a result of the program. _exit skips the exit handlers and
        // stream buffers copied from the test process.
        if (chdir(directory.c_str()) != 0) _exit(126);
        rlimit limit{under.fileLimit, under.fileLimit};
        // Set last before execve, which keeps resource limits, so a wrapper and the program under
        // it both inherit it. The limit affects regular files only; output into the pipes still
        // arrives.
        if (under.fileLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent holds a write end, read never reports end of file and the loops below would
    // hang.
    close(outPipe[1]);
    close(errPipe[1]);
    // The outputs are small: read the error stream after the output stream.
    char buffer[4096];
    ssize_t got;
    while ((got = read(outPipe[0], buffer, sizeof buffer)) > 0) finished.out.append(buffer, got);
    while ((got = read(errPipe[0], buffer, sizeof buffer)) > 0) finished.err.append(buffer, got);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    // Waiting comes after draining the pipes: a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

// Runs the program with a pty as its standard output and error: what the terminal got.
std::string RunOnTerminal(const std::vector<std::string>& args, const std::string& directory,
                          const std::map<std::string, std::string>& env, int* status) {
    // If no pty can be had, *status keeps the caller's value, so a caller starting from -1 sees
    // the run fail.
    test::Pty pty(25, 80, true);
    if (!pty.Ok()) return "no pty";
    std::string program = std::string(ZK_BIN_DIR) + "/Zkcomp";
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pty.Slave(), 1);
        dup2(pty.Slave(), 2);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int raw = 0;
    // The terminal is read only after the child has ended, so a run's output has to fit into what
    // the pty buffers.
    waitpid(pid, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return pty.ReadQuiet(30);
}

class ZkcompProcess : public ::testing::Test {
protected:
    void SetUp() override {
        root.MakeDir("z/mac");
        root.Write("z/Z.ENV", "RES=C:\\Z\r\nMAC=C:\\Z\\MAC\r\n");
        test::HelpFixture help;
        help.entries = {{"cursor down", "Down"}, {"mark up\x18", "Shft\x18"}};
        root.Write("z/ZK.HLP", help.Build());
        root.MakeDir("work");
    }
    // Without Z the program cannot find Z.ENV and reports that Zk is not installed.
    std::map<std::string, std::string> Env(bool withZ = true) const {
        std::map<std::string, std::string> env = {{"ZK_DRIVES", test::ConfinedDrives(root.Path())},
                                                   {"HOME", root.Path()}};
        if (withZ) env["Z"] = "C:\\Z";
        return env;
    }
    test::TempDir root;
};

constexpr char kBanner[] = "Zkcomp: Macro compiler/decompiler - version 2.0\n\n";

TEST_F(ZkcompProcess, CompileAndDecompile) {
    root.Write("work/FOO.MMM", "Down 3\r\n\"aaab\"\r\nShftUp\r\n");
    // The lower-case name has to find FOO.MMM, and the report shows it in capitals.
    Finished run = RunProgram({"foo.mmm"}, root / "work", Env());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(kBanner) + "FOO.MMM\nmacro compiled to 14 bytes.\n");
    EXPECT_EQ(run.err, "");
    // A repeat is the count, FF, then the key: "Down 3" gives 03 FF 00 50, and the three a's fold
    // into 03 FF 61 1E. With b, ShftUp and the end word 00 00 that makes 4 + 4 + 2 + 2 + 2 = 14
    // bytes.
    EXPECT_EQ(Hex(root.Read("z/mac/FOO.MAC")), "03 FF 00 50 03 FF 61 1E 62 30 E0 48 00 00");

    // The compiled macro went to z/mac, but a bare name is looked up in the current directory, so
    // it is copied to work first.
    root.Write("work/FOO.MAC", root.Read("z/mac/FOO.MAC"));
    run = RunProgram({"/d", "foo"}, root / "work", Env());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The key text is padded to 30 columns before the remark: "Down 3" is 6 characters plus 24
    // spaces. The quoted text gets no remark, and its folded a's are written out again.
    EXPECT_EQ(root.Read("z/mac/FOO.MMM"), "Down 3" + std::string(24, ' ') + "; cursor down\r\n" +
                                              "\"aaab\"\r\n" + "ShftUp" + std::string(24, ' ') +
                                              "; mark upUp\r\n");
}

TEST_F(ZkcompProcess, FailuresAndTheirStatuses) {
    // Three different mistakes, one per line: an unknown key, a repeat count of zero and an
    // unclosed quote. All are reported, so one error must not stop the parsing.
    root.Write("work/BAD.MMM", "Dwn\r\nDown 0\r\n\"open\r\n");
    Finished run = RunProgram({"BAD.MMM"}, root / "work", Env());
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, std::string(kBanner) +
                           "BAD.MMM\n"
                           "BAD.MMM(1) : error: syntax error: Dwn\n"
                           "BAD.MMM(2) : error: syntax error: Down\n"
                           "BAD.MMM(3) : error: no ending quote: \"open\n"
                           "3 errors in 3 lines.\n");
    EXPECT_FALSE(root.Exists("z/mac/BAD.MAC"));

    std::string big;
    // Each line compiles to 4 bytes and the end word adds 2, so 512 lines need 2050 bytes. One
    // line fewer, 2046 bytes, still fits, which puts this just over the limit.
    for (int i = 0; i < 512; ++i) big += "Down 255\r\n";
    root.Write("work/BIG.MMM", big);
    run = RunProgram({"BIG.MMM"}, root / "work", Env());
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, std::string(kBanner) + "BIG.MMM\nError: macro file too large\n");
    EXPECT_FALSE(root.Exists("z/mac/BIG.MAC"));

    // The source is still the oversized one, yet neither banner nor size error appears: the macro
    // directory is settled before compiling starts.
    run = RunProgram({"BIG.MMM"}, root / "work", Env(false));
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "Error: Zk not installed\n");

    // The unknown switch only warns. The run fails because FOO has no extension and no switch says
    // which way to convert.
    run = RunProgram({"/x", "FOO"}, root / "work", Env());
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out,
              "warning: ignoring unknown switch - /x\n"
              "Usage: Zkcomp [/options] macrofile\n"
              "       options: /C(ompile) /D(ecompile)\n");

    run = RunProgram({"NONE.MMM"}, root / "work", Env());
    EXPECT_EQ(run.status, 4);
    // This message ends without a newline, and no banner precedes it, since the banner waits until
    // the files are open.
    EXPECT_EQ(run.out, "Error: opening the source file");

    root.Write("work/FOO.MAC", Bytes("00 50 00 00"));
    std::remove((root / "z/ZK.HLP").c_str());
    run = RunProgram({"FOO.MAC"}, root / "work", Env());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(root.Exists("z/mac/FOO.MMM"));
}

TEST_F(ZkcompProcess, ASourceLineNeverReachesATerminalRaw) {
    // A line that would set the clipboard and the window title and clear the screen, and a
    // switch that holds an escape: a pipe gets the report byte for byte, a terminal the same
    // report with every control byte shown as the console shows it.
    const std::string line = "\"\x1b]52;c;aGk=\x07\x1b]0;owned\x07\x1b[2J";
    root.Write("work/EVIL.MMM", line + "\r\n");
    const std::string report = "warning: ignoring unknown switch - /\x1b[5m\n" +
                               std::string(kBanner) + "EVIL.MMM\nEVIL.MMM(1) : error: " +
                               "no ending quote: " + line + "\n1 errors in 1 lines.\n";
    Finished run = RunProgram({"/\x1b[5m", "EVIL.MMM"}, root / "work", Env());
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, report);
    struct Case {
        const char* locale;
        std::string shownLine;
    } cases[] = {
        {"C.UTF-8", "\"\u2190]52;c;aGk=\u2022\u2190]0;owned\u2022\u2190[2J"},
        {"C", "\"<]52;c;aGk=?<]0;owned?<[2J"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.locale);
        std::map<std::string, std::string> env = Env();
        env["LC_ALL"] = each.locale;
        int status = -1;
        std::string shown = RunOnTerminal({"/\x1b[5m", "EVIL.MMM"}, root / "work", env, &status);
        EXPECT_EQ(status, 4);
        // Cuts out how this locale shows the escape byte, which sits between the opening quote and
        // the first bracket. In UTF-8 the arrow takes 3 bytes, so the bracket is at 4 and the
        // length is 3; in the C locale it is the single "<".
        std::string arrow = each.shownLine.substr(1, each.shownLine.find(']') - 1);
        // The newlines are expected bare, so the pty must not turn them into carriage return and
        // newline.
        EXPECT_EQ(shown, "warning: ignoring unknown switch - /" + arrow + "[5m\n" +
                             std::string(kBanner) + "EVIL.MMM\nEVIL.MMM(1) : error: " +
                             "no ending quote: " + each.shownLine + "\n1 errors in 1 lines.\n");
    }
}

TEST_F(ZkcompProcess, AWriteThatFailsKeepsTheOldTarget) {
    // A full disk (a short write) or a flush that fails when the new file is put in place:
    // the run fails with status 4 and no success line, and the old target stays whole.
    const std::string oldMacro = Bytes("00 48 00 00");
    const std::string oldSource = "Up\r\n";
    std::vector<std::pair<std::string, Under>> ways = {
        {"a file-size limit", Under{{}, 1}},
    };
    if (test::StraceWorks()) {
        // The leak checker of a sanitizer build cannot run under a tracer.
        ways.push_back({"fsync failing",
                        Under{{"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f",
                               "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                               "inject=fsync:error=ENOSPC"}}});
    }
    std::string source;
    // 600 keys of 2 bytes and the end word make 1202 bytes, well within the macro size limit, so
    // only the write can fail. Alternating the keys leaves no run to fold into a count.
    for (int i = 0; i < 300; ++i) source += "Down\r\nUp\r\n";
    root.Write("work/FOO.MMM", source);
    root.Write("work/BAR.MAC", Bytes("00 50 00 48 00 00"));
    for (const auto& [name, under] : ways) {
        SCOPED_TRACE(name);
        root.Write("z/mac/FOO.MAC", oldMacro);
        root.Write("z/mac/BAR.MMM", oldSource);
        Finished run = RunProgram({"FOO.MMM"}, root / "work", Env(), under);
        EXPECT_EQ(run.status, 4) << run.err;
        EXPECT_EQ(run.out, std::string(kBanner) + "FOO.MMM\nError: writing the target file\n");
        run = RunProgram({"BAR.MAC"}, root / "work", Env(), under);
        EXPECT_EQ(run.status, 4) << run.err;
        EXPECT_EQ(run.out, "Error: writing the target file\n");
        EXPECT_EQ(root.Read("z/mac/FOO.MAC"), oldMacro);
        EXPECT_EQ(root.Read("z/mac/BAR.MMM"), oldSource);
        // The exact list of names also proves that no temporary file is left beside the targets.
        EXPECT_EQ(root.Names("z/mac"), (std::set<std::string>{"BAR.MMM", "FOO.MAC"}));
    }
}

TEST_F(ZkcompProcess, ABadDriveMapIsReported) {
    std::map<std::string, std::string> env = Env();
    env["ZK_DRIVES"] = "C=" + root.Path() + "/missing";
    Finished run = RunProgram({"FOO.MMM"}, root / "work", env);
    // As every failure before the files are open: 1 would say "no help file".
    EXPECT_EQ(run.status, 4);
    // A missing source also gives status 4 but prints its message on standard output, so the empty
    // output shows that the run stopped at the drive map.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
}

}  // namespace
}  // namespace zk
