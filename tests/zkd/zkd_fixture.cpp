/*
 * Runs Zkd inside the test process, with a scripted console for the user and a temporary directory
 * for the drive. SetUp resets the program's global state and mounts the drive; Run then calls
 * ZkdMain, whose key reads come back to CharIn. A waiting read that finds no typed-ahead key
 * records the screen before it hands out the next scripted key, so snapshot n shows the effect of
 * the first n scripted keys.
 */
#include "tests/zkd/zkd_fixture.h"

#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "platform/files.h"
#include "toolkit/toolkit.h"
#include "zkd/zkd.h"

namespace zk::test {

namespace {
// The 50th Esc after the script runs out is still delivered; the 51st such read throws.
constexpr int kMaxStarved = 50;
}

// The low byte is the character and the high byte the scan code: 0x011B gives chr 0x1B and scan
// 0x01.
KeyRecord ScriptConsole::Record(std::uint16_t code) {
    KeyRecord key;
    key.chr = static_cast<std::uint8_t>(code & 0xFF);
    key.scan = static_cast<std::uint8_t>(code >> 8);
    key.status = kKeyComplete;
    return key;
}

Snapshot ScriptConsole::Now() const {
    Snapshot shot;
    for (std::uint16_t row = 0; row < Rows(); ++row) {
        shot.text.push_back(Text(row));
        shot.attrs.push_back(Attrs(row));
        shot.unicode.push_back(Unicode(row));
        std::vector<char32_t> codes(80);
        for (std::uint16_t col = 0; col < 80; ++col) codes[col] = Code(row, col);
        shot.codes.push_back(std::move(codes));
    }
    shot.cursorRow = CursorRow();
    shot.cursorCol = CursorCol();
    return shot;
}

// Typed-ahead keys go first and leave no snapshot, so they do not advance the read number that
// later_ and actions_ are matched against.
Result ScriptConsole::CharIn(KeyRecord& key, std::uint16_t wait) {
    if (!ahead_.empty()) {
        key = Record(ahead_.front());
        ahead_.pop_front();
        return 0;
    }
    key = KeyRecord{};
    if (wait != 0) return 0;
    std::size_t read = snapshots_.size();
    snapshots_.push_back(Now());
    // Keys queued here miss the current read, which still takes its key from the script; the next
    // read or peek finds them, unless a flush comes first.
    for (const auto& [at, code] : later_) {
        if (at == read) ahead_.push_back(code);
    }
    for (const auto& [at, action] : actions_) {
        if (at == read) action();
    }
    // Tested only after the actions, because an action may itself append keys to the script.
    if (script_.empty()) {
        // Nothing left to type: Esc ends every loop of the program; a program that keeps
        // asking fails the test instead of hanging.
        if (++starved_ > kMaxStarved) throw KeysExhausted();
        key = Record(0x011B);
        return 0;
    }
    key = Record(script_.front());
    script_.pop_front();
    return 0;
}

Result ScriptConsole::Peek(KeyRecord& key) {
    key = ahead_.empty() ? KeyRecord{} : Record(ahead_.front());
    return 0;
}

Result ScriptConsole::FlushKeys() {
    ++flushes_;
    ahead_.clear();
    return 0;
}

void ZkdTest::SetUp() {
    ToolkitReset();
    PlatFilesReset();
    ZkdReset();
    drive_ = std::make_unique<TempDir>();
    drive_->MakeDir("work");
    std::string drives = test::ConfinedDrives(drive_->Path());
    ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
    ASSERT_EQ(DosSelectDisk(3), 0);
    ASSERT_EQ(DosChDir("C:\\WORK", 0), 0);
    errors_.clear();
    ZkdCaptureErrors(&errors_);
}

void ZkdTest::TearDown() {
    // Tests also call TearDown and SetUp in mid-test to start afresh. The console is unregistered
    // before it is destroyed, so the platform layer keeps no dangling pointer.
    ZkdCaptureErrors(nullptr);
    PlatSetConsole(nullptr);
    console_.reset();
    ZkdReset();
    ToolkitReset();
    PlatFilesReset();
}

ScriptConsole& ZkdTest::Console(std::uint16_t rows, bool colour) {
    console_ = std::make_unique<ScriptConsole>(rows, colour);
    PlatSetConsole(console_.get());
    return *console_;
}

int ZkdTest::Run(std::vector<std::string> args) {
    if (!console_) Console();
    std::vector<std::string> words = {"Zkd"};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers refer into words, which must not change until ZkdMain returns.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return ZkdMain(static_cast<int>(words.size()), argv.data());
}

void ZkdTest::File(const std::string& name, const std::string& content) const {
    drive_->Write("work/" + name, content);
}

void ZkdTest::Dir(const std::string& name) const { drive_->MakeDir("work/" + name); }

void ZkdTest::Stamp(const std::string& name, int year, int month, int day, int hour,
                    int minute) const {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // Lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    utimbuf times{};
    times.actime = times.modtime = std::mktime(&local);
    ASSERT_EQ(utime(Host(name).c_str(), &times), 0) << name;
}

bool ZkdTest::Exists(const std::string& name) const {
    struct stat status {};
    // lstat does not follow links, so a link counts even when its target is gone.
    return lstat(Host(name).c_str(), &status) == 0;
}

std::string ListLine(const Snapshot& snapshot, std::size_t row) {
    return snapshot.Row(row).substr(1, 78);
}

int FindRow(const Snapshot& snapshot, const std::string& start) {
    // Skips the top two rows and the last: 25 rows leave 2 to 23. The first match wins.
    for (std::size_t row = 2; row + 1 < snapshot.text.size(); ++row) {
        if (snapshot.Row(row).compare(1, start.size(), start) == 0) return static_cast<int>(row);
    }
    return -1;
}

}  // namespace zk::test
