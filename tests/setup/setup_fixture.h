// The common ground of setup's in-process tests: a fresh toolkit, file system and setup state,
// drive C: on a temporary directory with the Z directory C:\ZK, and a memory console.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "setup/setup.h"
#include "tests/support/memory_console.h"
#include "tests/support/tempdir.h"
#include "toolkit/toolkit.h"

namespace zk::test {

class SetupTest : public ::testing::Test {
protected:
    explicit SetupTest(bool colour = true) : console(25, colour) {}

    void SetUp() override {
        ToolkitReset();
        PlatFilesReset();
        SetupReset();
        PlatSetConsole(&console);
        dir.MakeDir("ZK");
        std::string drives = ConfinedDrives(dir.Path());
        ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
        setenv("Z", "C:\\ZK", 1);
        zk::Setup().errorPauseMs = 0;
    }

    void TearDown() override {
        SetupReset();
        ToolkitReset();
        PlatFilesReset();
        PlatSetConsole(nullptr);
        unsetenv("Z");
    }

    // Opens the screen copy and the attributes as setup's start-up does.
    void OpenScreen() {
        std::uint8_t* copy = nullptr;
        std::uint16_t length = 0;
        ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
        SetupColour = ScrIsColour() != 0;
        SetupAttrsInit(SetupColour);
    }

    void WriteEnv(const std::string& content) { dir.Write("ZK/Z.ENV", content); }
    std::string ReadEnv() const { return dir.Read("ZK/Z.ENV"); }

    // Writes Z.ENV, opens the screen and loads the settings.
    void Load(const std::string& content) {
        WriteEnv(content);
        OpenScreen();
        ASSERT_EQ(SettingsLoad(), 0);
    }

    // Lines of a CR LF file, without their line ends.
    static std::vector<std::string> Lines(const std::string& content) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < content.size()) {
            std::size_t end = content.find("\r\n", start);
            if (end == std::string::npos) {
                lines.push_back(content.substr(start));
                break;
            }
            lines.push_back(content.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    void Keys(std::initializer_list<std::uint16_t> keys) {
        for (std::uint16_t key : keys) console.PushKey(key);
    }

    TempDir dir;
    MemoryConsole console;
};

// The TOG= line that a Z.ENV without one reads as.
inline const char* kDefaultTog = "TOG=1,0,0,,,,1,1,,1,0,,,1,1,,0,,,,,,0,,0,1,1,1,,0,0,,,,,,";

}  // namespace zk::test
