// Start-ups that fail: every program writes one line on standard error, nothing else, and
// ends with a failure status that a script can trust (Zkcomp 4, the full-screen programs 1),
// before it touches any file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {
namespace {

TEST(StartUp, ABadDriveMapGivesOneLineAndTheProgramsOwnStatus) {
    TempDir dir;
    dir.MakeDir("d");
    const std::string d = dir / "d";
    struct Program {
        const char* name;
        const char* arguments;
        int status;
    } programs[] = {{"Zkcomp", "FOO.MMM", 4}, {"Zkd", "", 1}, {"setup", "", 1}, {"install", "", 1}};
    struct Map {
        std::string drives;
        std::string says;  // a piece of the line on standard error
    } maps[] = {
        {"C=" + d + "/missing", "no such directory"},
        {"nonsense", "bad entry"},
        {"C=" + d + ":c=" + d, "drive C: is given more than once"},
        {"A=" + d + ":Q=" + d + ":q=" + d + "/missing", "drive Q: is given more than once"},
    };
    for (const Program& program : programs) {
        for (const Map& map : maps) {
            SCOPED_TRACE(std::string(program.name) + " with ZK_DRIVES=" + map.drives);
            int status = -1;
            std::string out = RunCapture(
                "cd " + ShellQuote(d) + " && ZK_DRIVES=" + ShellQuote(map.drives) +
                    " Z='C:\\Z' " + ShellQuote(std::string(ZK_BIN_DIR) + "/" + program.name) +
                    " " + program.arguments + " 2>" + ShellQuote(dir / "err") + " </dev/null; echo $?",
                &status);
            EXPECT_EQ(out, std::to_string(program.status) + "\n");  // and nothing on standard output
            std::string err = dir.Read("err");
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(err.rfind("ZK_DRIVES: ", 0), 0u) << err;
            EXPECT_NE(err.find(map.says), std::string::npos) << err;
            EXPECT_EQ(dir.Names("d"), std::set<std::string>{}) << "nothing is written";
        }
    }
}

TEST(StartUp, NoTerminalGivesOneLineAndAFailureStatus) {
    TempDir dir;
    dir.MakeDir("d");
    dir.Write("d/Z.ENV", "MAC=C:\\\r\n");
    const std::string d = dir / "d";
    // Zkd follows the platform's line with its own fatal message, as it always did.
    struct Program {
        const char* name;
        const char* says;
    } programs[] = {{"Zkd", "not a terminal\nGetBuf call failed\n"},
                    {"setup", "not a terminal\n"},
                    {"install", "not a terminal\n"}};
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        // Standard input and output not a terminal, and each of the two alone.
        for (const char* redirect : {" </dev/null >/dev/null", " >/dev/null", " </dev/null"}) {
            SCOPED_TRACE(redirect);
            std::string out = RunCapture(
                "cd " + ShellQuote(d) + " && ZK_DRIVES=C=" + ShellQuote(d) + " Z='C:\\' " +
                ShellQuote(std::string(ZK_BIN_DIR) + "/" + program.name) + redirect + " 2>" +
                ShellQuote(dir / "err") + "; echo $?");
            EXPECT_EQ(out, "1\n");
            EXPECT_EQ(dir.Read("err"), program.says);
            EXPECT_EQ(dir.Names("d"), std::set<std::string>{"Z.ENV"}) << "nothing is written";
        }
    }
}

}  // namespace
}  // namespace zk::test
