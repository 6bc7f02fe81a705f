// The common ground of the installer's in-process tests: a small distribution on drive A:
// (the installer's own drive), an empty drive C:, a fresh toolkit, file system and installer
// state without pauses, and a memory console that remembers the screen at every key read and
// every text that row 9 showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "install/install.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/memory_console.h"
#include "tests/support/tempdir.h"
#include "toolkit/toolkit.h"

namespace zk::test {

class InstallConsole : public MemoryConsole {
public:
    struct Shot {
        std::vector<std::string> rows;
        std::vector<std::string> attrs;  // one byte per cell
        std::uint16_t cursorRow, cursorCol;
    };

    Result CharIn(KeyRecord& key, std::uint16_t wait) override {
        if (wait == 0) shots.push_back(Take());
        return MemoryConsole::CharIn(key, wait);
    }
    Result WriteCellStr(const std::uint8_t* cells, std::uint16_t len, std::uint16_t row,
                        std::uint16_t col) override {
        Result r = MemoryConsole::WriteCellStr(cells, len, row, col);
        std::string line = Text(9);
        if (row9.empty() || row9.back() != line) row9.push_back(line);
        if (line.compare(2, 7, "copying") == 0) {
            cursorsWhileCopying.push_back({CursorRow(), CursorCol()});
        }
        return r;
    }
    Shot Take() const {
        Shot shot;
        for (std::uint16_t row = 0; row < 25; ++row) {
            shot.rows.push_back(Text(row));
            shot.attrs.push_back(Attrs(row));
        }
        shot.cursorRow = CursorRow();
        shot.cursorCol = CursorCol();
        return shot;
    }
    // The row texts that row 9 went through, in order.
    bool Row9Showed(const std::string& text) const {
        for (const std::string& line : row9) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<Shot> shots;
    std::vector<std::string> row9;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> cursorsWhileCopying;
};

// Keys of the installer's dialogs.
constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kDel = 0x5300, kLeft = 0x4B00,
                        kRight = 0x4D00, kHome = 0x4700;

const std::string kDistEnv =
    "TOG=1,0,0,0,0,66,1,1,0,1,0,80,1,1,1,,0,,,,,30,0,0,0,1,1,1,,0,0,,,32,64,16,\r\n"
    "QPATH=.\r\nMAC=\r\nRES=\r\nTEMP=\r\nCOMP.C=ZCMSC %\r\n";

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("ZK_SYSTEM");
        ToolkitReset();
        PlatFilesReset();
        InstallReset();
        PlatSetConsole(&console);
        dir.MakeDir("A");
        dir.MakeDir("C");
        dir.Write("A/INSTALL.EXE", "the installer");
        dir.Write("A/SETUP.EXE", "setup program");
        dir.Write("A/ZKD.EXE", "directory display");
        dir.Write("A/Z.ENV", kDistEnv);
        dir.Write("A/ZK.HLP", std::string("help\0file", 9));
        dir.Write("A/MAC/OPENLINE.MAC", std::string("\0\x47\x0d\x1c\0\x48\0\0", 8));
        dir.Write("A/MAC/OPENLINE.MMM", "Home\r\nEnter\r\nUp\r\n");
        dir.Write("A/COMP/ZCMSC.BAT", "@echo off\r\ncl /c %1\r\n");
        dir.Write("A/COMP/README.TXT", "not a batch file");
        dir.Write("A/OS2/ZKOS2.CMD", "@echo off\r\n");
        Remap();
        PlatSetProgram((dir / "A/INSTALL.EXE").c_str());
    }
    void TearDown() override {
        InstallReset();
        ToolkitReset();
        PlatFilesReset();
        PlatSetConsole(nullptr);
        PlatSetProgram(nullptr);
        unsetenv("ZK_SYSTEM");
    }
    // Drives A: and C: (and any extra entries), set up anew.
    void Remap(const std::string& extra = "") {
        PlatFilesReset();
        std::string drives = "A=" + (dir / "A") + ":C=" + (dir / "C") + extra;
        ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
    }
    // Runs the whole installer on the queued keys, without its pauses.
    void Run() {
        Install().directoryPauseMs = 0;
        Install().filePauseMs = 0;
        EXPECT_EQ(InstallMain(0, nullptr), 0);
        EXPECT_EQ(console.StarvedReads(), 0) << "the key queue ran dry";
        EXPECT_EQ(console.KeysLeft(), 0u) << "keys were left unread";
    }
    void Keys(std::initializer_list<std::uint16_t> keys) {
        for (std::uint16_t key : keys) console.PushKey(key);
    }
    // The final text on row 22, blanks after it cut.
    std::string FinalText() const {
        std::string row = console.Text(22, 2, 77);
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }
    // A row without the right frame and the blanks before it.
    static std::string Trimmed(const std::string& row) {
        std::string inside = row.substr(0, 79);
        return inside.substr(0, inside.find_last_not_of(' ') + 1);
    }

    TempDir dir;
    InstallConsole console;
};

}  // namespace zk::test
