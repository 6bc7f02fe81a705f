// The ground of the list pages' tests: a loaded Z.ENV, a memory console that can look at the
// screen at a chosen key read, and helpers to type and to read the screen.
#pragma once

#include <functional>
#include <string>

#include "setup/settings.h"
#include "tests/setup/setup_fixture.h"

namespace zk::test {

// A memory console that calls a check before each key read (reads counted from 0), so a test
// can look at what the user saw when pressing a key.
class LookingConsole : public MemoryConsole {
public:
    LookingConsole() : MemoryConsole(25, true) {}
    Result CharIn(KeyRecord& key, std::uint16_t wait) override {
        if (look) look(reads);
        ++reads;
        return MemoryConsole::CharIn(key, wait);
    }
    void Bell() override {
        if (atBell) atBell();
        MemoryConsole::Bell();
    }
    std::function<void(int)> look;
    std::function<void()> atBell;
    int reads = 0;
};

class ListPagesTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        PlatSetConsole(&screen);
        dir.MakeDir("ZK/MAC");
    }
    void TearDown() override {
        EXPECT_EQ(screen.StarvedReads(), 0) << "the page ran out of keys";
        SetupTest::TearDown();
    }
    void LoadEnv(const std::string& content) {
        WriteEnv(content);
        OpenScreen();
        ASSERT_EQ(SettingsLoad(), 0);
    }
    void Press(std::initializer_list<std::uint16_t> keys) {
        for (std::uint16_t key : keys) screen.PushKey(key);
    }
    void Type(const std::string& text) { screen.PushText(text); }
    // Looks at the screen just before the given key read.
    void LookAt(int read, std::function<void()> check) {
        screen.look = [read, check](int at) {
            if (at == read) check();
        };
    }
    std::string At(std::uint16_t row, std::uint16_t col, std::size_t count) const {
        return screen.Text(row, col, static_cast<std::uint16_t>(count));
    }
    std::string Line(FixedKey key) const { return SettingsLine(key); }
    // Every text of a settings list, one per line.
    static std::string Texts(const StringList& list) {
        std::string all;
        for (const StringListEntry* entry = list.first; entry; entry = entry->next) {
            all += entry->text;
            all += '\n';
        }
        return all;
    }

    LookingConsole screen;
};

}  // namespace zk::test
