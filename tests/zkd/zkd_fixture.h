// Running Zkd in-process against a memory console on a temporary drive C:.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/memory_console.h"
#include "tests/support/tempdir.h"

namespace zk::test {

// What the screen showed when the program waited for a key.
struct Snapshot {
    std::vector<std::string> text;   // one string of 80 characters per row
    std::vector<std::string> attrs;  // the attribute bytes, the same shape
    std::vector<std::string> unicode;  // each row as a Unicode terminal shows it, UTF-8
    std::vector<std::vector<char32_t>> codes;  // each cell's code point (0: its cp437 byte)
    std::uint16_t cursorRow = 0;
    std::uint16_t cursorCol = 0;
    const std::string& Row(std::size_t row) const { return text.at(row); }
    std::uint8_t Attr(std::size_t row, std::size_t col) const {
        return static_cast<std::uint8_t>(attrs.at(row).at(col));
    }
};

// A memory console whose scripted keys are handed out one by one, only to reads that wait,
// as a user types after the screen has settled: peeks and reads that do not wait see only
// the keys queued as typed ahead. Each waiting read first takes a snapshot of the screen.
class ScriptConsole : public MemoryConsole {
public:
    explicit ScriptConsole(std::uint16_t rows = 25, bool colour = true)
        : MemoryConsole(rows, colour) {}

    void Key(std::uint16_t code) { script_.push_back(code); }
    void Keys(std::initializer_list<std::uint16_t> codes) {
        for (std::uint16_t code : codes) script_.push_back(code);
    }
    // Keys that are already waiting when the program next looks (cleared by a flush).
    void TypeAhead(std::uint16_t code) { ahead_.push_back(code); }
    // After this many waiting reads, the next waiting read sees the typed-ahead keys below.
    void TypeAheadAt(std::size_t read, std::uint16_t code) { later_.push_back({read, code}); }
    // Runs action at the waiting read number read (from 0), after its snapshot: the moment
    // between two keys, for changing files under the running program.
    void OnRead(std::size_t read, std::function<void()> action) {
        actions_.push_back({read, std::move(action)});
    }

    Result CharIn(KeyRecord& key, std::uint16_t wait) override;
    Result Peek(KeyRecord& key) override;
    Result FlushKeys() override;

    const std::vector<Snapshot>& Snapshots() const { return snapshots_; }
    const Snapshot& Last() const { return snapshots_.back(); }
    Snapshot Now() const;
    std::size_t ScriptLeft() const { return script_.size(); }
    int Flushes() const { return flushes_; }

private:
    static KeyRecord Record(std::uint16_t code);

    std::deque<std::uint16_t> script_;
    std::deque<std::uint16_t> ahead_;
    std::vector<std::pair<std::size_t, std::uint16_t>> later_;
    std::vector<std::pair<std::size_t, std::function<void()>>> actions_;
    std::vector<Snapshot> snapshots_;
    int starved_ = 0;
    int flushes_ = 0;
};

// A temporary drive C: with the current directory C:\WORK, and the program run in-process.
class ZkdTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the console (rows, colour) before Run; Run builds a 25-row colour one otherwise.
    ScriptConsole& Console(std::uint16_t rows = 25, bool colour = true);
    // Runs the program with the arguments; returns its exit status. Errors land in errors_.
    int Run(std::vector<std::string> args = {});

    // Host files below C:\WORK.
    std::string Host(const std::string& name) const { return (*drive_) / ("work/" + name); }
    void File(const std::string& name, const std::string& content = "") const;
    void Dir(const std::string& name) const;
    // Sets a host file's modification time (local time).
    void Stamp(const std::string& name, int year, int month, int day, int hour, int minute) const;
    bool Exists(const std::string& name) const;

    std::unique_ptr<TempDir> drive_;
    std::unique_ptr<ScriptConsole> console_;
    std::string errors_;
};

// The list line columns of an entry's row, as shown (78 characters from column 1).
std::string ListLine(const Snapshot& snapshot, std::size_t row);
// The rows of a snapshot whose list line starts with the text.
int FindRow(const Snapshot& snapshot, const std::string& start);

}  // namespace zk::test
