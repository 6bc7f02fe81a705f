// PlatMain: the program's path, the drive map (A: is the program's own directory), the
// terminal console, the program, and the terminal restored before the status goes back.
#include "platform/host.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal_console.h"

namespace zk {

namespace {

// Makes the terminal console only when a program first uses the screen or the keyboard, so
// that a command-line program (Zkcomp) or an early error exit pays nothing for the terminal's
// settings (terminfo, locale) and leaves the terminal untouched.
class DeferredTerminalConsole : public Console {
public:
    Result Open() override { return Get().Open(); }
    void Close() override {
        if (console_) console_->Close();
    }
    Result GetMode(VideoMode& mode) override { return Get().GetMode(mode); }
    Result WriteCellStr(const std::uint8_t* cells, std::uint16_t len, std::uint16_t row,
                        std::uint16_t col) override {
        return Get().WriteCellStr(cells, len, row, col);
    }
    Result ReadCellStr(std::uint8_t* cells, std::uint16_t& len, std::uint16_t row,
                       std::uint16_t col) override {
        return Get().ReadCellStr(cells, len, row, col);
    }
    Result SetCurPos(std::uint16_t row, std::uint16_t col) override {
        return Get().SetCurPos(row, col);
    }
    Result GetCurPos(std::uint16_t& row, std::uint16_t& col) override {
        return Get().GetCurPos(row, col);
    }
    Result GetCurType(CursorType& type) override { return Get().GetCurType(type); }
    Result SetCurType(const CursorType& type) override { return Get().SetCurType(type); }
    Result CharIn(KeyRecord& key, std::uint16_t wait) override { return Get().CharIn(key, wait); }
    Result Peek(KeyRecord& key) override { return Get().Peek(key); }
    Result FlushKeys() override { return Get().FlushKeys(); }
    void Bell() override { Get().Bell(); }

private:
    TerminalConsole& Get() {
        if (!console_) console_ = std::make_unique<TerminalConsole>();
        return *console_;
    }
    std::unique_ptr<TerminalConsole> console_;
};

}  // namespace

int PlatMain(int argc, char** argv, ProgramEntry entry, int startFailure) {
    PlatSetProgram(argc > 0 ? argv[0] : nullptr);
    std::string programDir = PlatProgramDirectory();
    std::string why;
    if (PlatFilesInit(nullptr, programDir.empty() ? nullptr : programDir.c_str(), &why) != 0) {
        std::fprintf(stderr, "%s\n", why.empty() ? "the drive map cannot be set up" : why.c_str());
        return startFailure;
    }
    DeferredTerminalConsole console;
    PlatSetConsole(&console);
    int status = entry(argc, argv);
    console.Close();
    PlatSetConsole(nullptr);
    return status;
}

}  // namespace zk
