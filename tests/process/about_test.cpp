// --help and --version: each command answers them on standard output with status 0 and
// nothing else (no terminal is needed, none is touched, no drive map is read); every other
// command line is the program's own.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

struct Command {
    const char* file;  // in the build's bin/
    const char* name;  // as installed, as it names itself
    const char* synopsis;
};

constexpr Command kCommands[] = {
    {"setup", "zk-setup", "Usage: zk-setup\n"},
    {"install", "zk-install", "Usage: zk-install\n"},
    {"Zkd", "Zkd", "Usage: Zkd [path | pattern] [/n | /e | /d]\n"},
    {"Zkcomp", "Zkcomp", "Usage: Zkcomp [/C | /D] macrofile\n"},
};

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs a built program with no terminal at all, from an empty directory, with the
// environment given before it.
Outcome RunProgram(TempDir& dir, const std::string& environment, const std::string& file,
            const std::string& arguments) {
    dir.MakeDir("work");
    Outcome outcome;
    std::string status = RunCapture(
        "cd " + ShellQuote(dir / "work") + " && " + environment + " " +
        ShellQuote(std::string(ZK_BIN_DIR) + "/" + file) + " " + arguments + " >" +
        ShellQuote(dir / "out") + " 2>" + ShellQuote(dir / "err") + " </dev/null; echo $?");
    outcome.out = dir.Read("out");
    outcome.err = dir.Read("err");
    outcome.status = std::stoi(status);
    return outcome;
}

TEST(About, HelpAndVersionAnswerOnStandardOutputWithStatusZero) {
    TempDir dir;
    // A bad drive map and no Z: neither stops the answer.
    const std::string environments[] = {"Z='C:\\Z'", "ZK_DRIVES=nonsense env -u Z"};
    for (const Command& command : kCommands) {
        for (const std::string& environment : environments) {
            SCOPED_TRACE(std::string(command.file) + " with " + environment);
            Outcome help = RunProgram(dir, environment, command.file, "--help");
            EXPECT_EQ(help.status, 0);
            EXPECT_EQ(help.err, "");
            EXPECT_EQ(help.out.rfind(command.synopsis, 0), 0u) << help.out;
            EXPECT_NE(help.out.find("\n       " + std::string(command.name) +
                                    " --help | --version\n"),
                      std::string::npos)
                << help.out;
            EXPECT_NE(help.out.find("See " + std::string(command.name) + "(1).\n"),
                      std::string::npos)
                << help.out;
            EXPECT_EQ(help.out.find('\x1b'), std::string::npos);
            for (std::size_t start = 0, end; start < help.out.size(); start = end + 1) {
                end = help.out.find('\n', start);
                EXPECT_LE(end - start, 88u) << "a line of the usage is too wide";
            }

            Outcome version = RunProgram(dir, environment, command.file, "--version");
            EXPECT_EQ(version.status, 0);
            EXPECT_EQ(version.err, "");
            EXPECT_EQ(version.out, std::string(command.name) + " 2.0.0\n");
            EXPECT_EQ(dir.Names("work"), std::set<std::string>{}) << "nothing is written";
        }
    }
}

TEST(About, EveryOtherCommandLineIsTheProgramsOwn) {
    TempDir dir;
    struct Case {
        const char* file;
        const char* arguments;
        int status;
        const char* out;  // a piece of standard output ("" for none at all)
        const char* err;  // a piece of standard error ("" for none at all)
    } cases[] = {
        // Zkcomp warns of an unknown switch and goes on with the rest of its line.
        {"Zkcomp", "--verbose", 4, "warning: ignoring unknown switch - --verbose", ""},
        {"Zkcomp", "--help FOO.MMM", 4, "warning: ignoring unknown switch - --help", ""},
        {"Zkcomp", "-help", 4, "warning: ignoring unknown switch - -help", ""},
        // Two of them, or any other spelling, and the full-screen programs start as ever
        // (and here, without a terminal, fail to).
        {"Zkd", "--help /n", 1, "", "GetBuf call failed"},
        {"Zkd", "--HELP", 1, "", "GetBuf call failed"},
        {"setup", "-h", 1, "", "not a terminal"},
        // setup's other long options are its command line, which refuses an unknown one.
        {"setup", "--version --help", 2, "", "unknown option --version"},
        {"install", "-h", 1, "", "not a terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.arguments);
        Outcome outcome = RunProgram(dir, "Z='C:\\Z'", c.file, c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        if (c.out[0] == '\0') EXPECT_EQ(outcome.out, "");
        else EXPECT_NE(outcome.out.find(c.out), std::string::npos) << outcome.out;
        if (c.err[0] == '\0') EXPECT_EQ(outcome.err, "");
        else EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
    }
}

}  // namespace
}  // namespace zk::test
