// A fresh toolkit on a memory console: the state reset, the console set, the screen opened.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/memory_console.h"
#include "toolkit/toolkit.h"

namespace zk::test {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { Open(true); }
    void TearDown() override {
        ExpectNoStarvedReads();
        ToolkitReset();
        PlatSetConsole(nullptr);
    }

    // Starts over on a new console (rows x 80, colour or monochrome) and opens the screen.
    void Open(bool colour, std::uint16_t rows = 25) {
        ExpectNoStarvedReads();
        ToolkitReset();
        console = std::make_unique<MemoryConsole>(rows, colour);
        PlatSetConsole(console.get());
        ASSERT_EQ(ScrOpen(&copy, &length, 0), 0);
        SetupColour = colour;
        SetupAttrsInit(colour);
    }

    // A dialog that runs out of queued keys is ended by the console's Esc; a test that meant
    // its own keys to end it would then pass for the wrong reason.
    void ExpectNoStarvedReads() const {
        if (console) {
            EXPECT_EQ(console->StarvedReads(), 0) << "the key queue ran dry";
        }
    }

    // The character and attribute of a cell of the screen copy.
    std::uint8_t CopyChar(int row, int col) const { return copy[(row * 80 + col) * 2]; }
    std::uint8_t CopyAttr(int row, int col) const { return copy[(row * 80 + col) * 2 + 1]; }

    std::unique_ptr<MemoryConsole> console;
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
};

}  // namespace zk::test
