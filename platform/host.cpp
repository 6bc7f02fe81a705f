// PlatMain: the program's path, the drive map (A: is the program's own directory), the
// terminal console, the program, and the terminal restored before the status goes back.
#include "platform/host.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shown_text.h"
#include "platform/terminal_console.h"

namespace zk {

namespace {

// Makes the terminal console only when a program first uses the screen or the keyboard, so
// that a command-line program (Zkcomp) or an early error exit pays nothing for the terminal's
// settings (terminfo, locale) and leaves the terminal untouched.
class DeferredTerminalConsole : public Console {
public:
    Result Open() override {
        Result result = Get().Open();
        if (result == 0) opened_ = true;
        else if (!opened_) neverOpened_ = true;
        return result;
    }
    // Whether the program's first use of the terminal failed: a start that failed.
    bool StartFailed() const { return neverOpened_ && !opened_; }
    void Close() override {
        if (console_) console_->Close();
    }
    Result GetMode(VideoMode& mode) override { return Get().GetMode(mode); }
    Result WriteCellStr(const std::uint8_t* cells, std::uint16_t len, std::uint16_t row,
                        std::uint16_t col) override {
        return Get().WriteCellStr(cells, len, row, col);
    }
    Result WriteCellCodes(const std::uint8_t* cells, const char32_t* codes, std::uint16_t len,
                          std::uint16_t row, std::uint16_t col) override {
        return Get().WriteCellCodes(cells, codes, len, row, col);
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
    bool opened_ = false;
    bool neverOpened_ = false;
};

std::string& ClosingNote() {
    static std::string note;
    return note;
}

bool Is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

}  // namespace

const char* PlatVersion() { return ZK_VERSION; }

int PlatAnswerAbout(int argc, char** argv, const ProgramAbout& about) {
    if (argc != 2 || argv[1] == nullptr) return -1;
    if (Is(argv[1], "--help")) {
        std::fputs(about.usage, stdout);
    } else if (Is(argv[1], "--version")) {
        std::printf("%s %s\n", about.name, PlatVersion());
    } else {
        return -1;
    }
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

void PlatSetClosingNote(const char* line) { ClosingNote() = line != nullptr ? line : ""; }

const char* PlatClosingNote() { return ClosingNote().c_str(); }

int PlatMain(int argc, char** argv, ProgramEntry entry, int startFailure) {
    PlatSetProgram(argc > 0 ? argv[0] : nullptr);
    std::string programDir = PlatProgramDirectory();
    std::string why;
    if (PlatFilesInit(nullptr, programDir.empty() ? nullptr : programDir.c_str(), &why) != 0) {
        // The entry that failed comes from ZK_DRIVES: shown, never sent to the terminal raw.
        PlatWriteText(stderr, (why.empty() ? "the drive map cannot be set up" : why) + "\n");
        return startFailure;
    }
    DeferredTerminalConsole console;
    PlatSetConsole(&console);
    int status = entry(argc, argv);
    console.Close();
    PlatSetConsole(nullptr);
    // The terminal console has said why on standard error; the program's own ending for it
    // (setup's and install's 0) would tell a script that all went well.
    if (console.StartFailed()) status = startFailure;
    if (!ClosingNote().empty()) PlatWriteText(stderr, ClosingNote() + "\n");
    return status;
}

int PlatMain(int argc, char** argv, ProgramEntry entry, const ProgramAbout& about,
             int startFailure) {
    int answered = PlatAnswerAbout(argc, argv, about);
    if (answered >= 0) return answered;
    return PlatMain(argc, argv, entry, startFailure);
}

}  // namespace zk
