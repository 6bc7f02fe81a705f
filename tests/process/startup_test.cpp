// A drive map that cannot be set up: every program writes the platform's one line on
// standard error, nothing else, and ends with its own failure status (Zkcomp 4, Zkd 1,
// setup 0), before it touches the terminal or any file.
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
    } programs[] = {{"Zkcomp", "FOO.MMM", 4}, {"Zkd", "", 1}, {"setup", "", 0}};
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

}  // namespace
}  // namespace zk::test
