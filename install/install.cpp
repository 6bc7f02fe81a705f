// The installer's flow: start-up, title, dialog, directories, copying, start-up files,
// settings file, final text.
#include "install/install.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "install/shell_lines.h"
#include "install/startup.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/replace.h"
#include "toolkit/toolkit.h"

namespace zk {

// Runs an installation from screen set-up to the closing message. InstallMain finds the colours,
// system version, copy buffer and source drive, then calls the dialog, directory, copy, start-up
// file and settings steps in that order, stopping at the first that returns false. The steps share
// one static state behind Install(): it carries the user's answers, the buffer and finalText,
// which begins as the success text and is overwritten when a step fails or is cancelled.
InstallState& Install() {
    static InstallState state;
    return state;
}

// Rebuilds the object in place, so references already handed out by Install() stay usable. The
// buffer has to go first: the state holds it as a raw pointer, which its destructor does not
// release.
void InstallReset() {
    InstallState& state = Install();
    if (state.copyBuffer != nullptr) DosFreeSeg(state.copyBuffer);
    state.~InstallState();
    new (&state) InstallState();
}

Result InstallReadFile(const char* path, std::uint32_t limit, std::string* content) {
    content->clear();
    HFile handle = 0;
    std::uint16_t action = 0;
    if (Result r = DosOpen(path, &handle, &action, 0, 0, kOpenExistOpen,
                           kAccessReadOnly | kShareDenyWrite, 0)) {
        return r;
    }
    std::vector<char> chunk(32768);
    Result result = 0;
    for (;;) {
        std::uint16_t got = 0;
        // The limit is tested before the append, so content does not grow past it; a file of
        // exactly limit bytes still passes. After an error content keeps the chunks read so far.
        if (DosRead(handle, chunk.data(), static_cast<std::uint16_t>(chunk.size()), &got) != 0 ||
            content->size() + got > limit) {
            result = kErrReadFault;
            break;
        }
        if (got == 0) break;
        content->append(chunk.data(), got);
    }
    DosClose(handle);
    return result;
}

// Reads the character and attribute pairs already on the screen, replaces the character bytes and
// writes the pairs back. Text that would pass column 79 is cut: 20 characters at column 70 become
// 10, which is 20 bytes of cells.
void InstallWriteDirect(const char* text, std::uint16_t count, std::uint16_t row,
                        std::uint16_t col) {
    std::uint8_t cells[2 * 80];
    if (col >= 80) return;
    if (count > 80 - col) count = static_cast<std::uint16_t>(80 - col);
    std::uint16_t length = static_cast<std::uint16_t>(2 * count);
    if (VioReadCellStr(cells, &length, row, col, 0) != 0) return;
    // The read call may have lowered length, so the loop follows it and not count.
    for (std::uint16_t i = 0; 2 * i < length; ++i) {
        cells[2 * i] = static_cast<std::uint8_t>(text[i]);
    }
    VioWrtCellStr(cells, length, row, col, 0);
}

void InstallBlankDirect(std::uint16_t count, std::uint16_t row, std::uint16_t col) {
    char blanks[80];
    std::memset(blanks, ' ', sizeof blanks);
    InstallWriteDirect(blanks, count, row, col);
}

namespace {

void WriteAt(const std::string& text, std::uint16_t row, std::uint16_t col) {
    ScrWriteChars(text.c_str(), static_cast<std::uint16_t>(text.size()), row, col, 0);
}

void Blank(std::uint16_t count, std::uint16_t row, std::uint16_t col) {
    ScrFillChar(" ", count, row, col, 0);
}

// Runs the install edit on a field of the given width with an initial text; the field is in
// the input colour while it is edited and in the message colour afterwards. True for Enter.
bool EditField(const char* initial, std::uint16_t row, std::uint16_t col, std::uint16_t width) {
    const InstallState& state = Install();
    std::snprintf(InstallEditBuffer, kInstallEditBufferSize, "%s", initial);
    ScrFillAttr(&state.colours.field, width, row, col, 0);
    InstallEditLine(row, col, width);
    ScrFillAttr(&state.colours.message, width, row, col, 0);
    // The typed text stays in InstallEditBuffer, which the next edit overwrites, so the caller has
    // to take it before asking again.
    return LastKey != kKeyEsc;
}

// The Exit Redo choice on row 22; true for Redo.
bool ChooseRedo() {
    const InstallState& state = Install();
    std::uint16_t choice = InstallChooseTwo(22, 2, "Exit", "Redo", 1);
    ScrFillAttr(&state.colours.screen, 20, 22, 2, 0);
    Blank(70, 22, 2);
    if (choice == 0) Install().finalText = kInstallCanceled;
    return choice == 1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool InstallDialog() {
    InstallState& state = Install();
    state.messageRow = 2;
    for (;;) {
        WriteAt("Where do you want Zk installed? ", 4, 2);
        if (!EditField("C:\\Z", 4, 34, kInstallMaxDestination)) {
            if (!ChooseRedo()) return false;
            Blank(70, 3, 2);
            Blank(70, 4, 2);
            continue;
        }
        std::string typed = InstallEditBuffer;
        state.typed = typed.substr(0, typed.find_first_of(" \t"));
        // The destination is used as DOS names it: a full path with drive and root, so that
        // a relative name gives SET Z= and Z.ENV lines that hold at boot. What cannot be
        // named so (a wildcard, an unknown drive) or names a root stays as typed and is
        // refused with that text.
        char full[81];
        if (state.typed.find_first_of("*?") == std::string::npos &&
            FullPath(state.typed.c_str(), full) == 0 && std::strlen(full) > 3) {
            state.typed = full;
        }
        state.destination = state.typed;
        while (state.destination.size() > 1 && state.destination.back() == '\\') {
            state.destination.pop_back();
        }

        bool redo = false;
        for (;;) {
            WriteAt("Which drive do you boot from? ", 5, 2);
            if (!EditField("C", 5, 32, 1)) {
                if (!ChooseRedo()) return false;
                for (std::uint16_t row = 3; row <= 5; ++row) Blank(70, row, 2);
                redo = true;
                break;
            }
            char drive = InstallEditBuffer[0];
            if (IsLetter(drive)) {
                state.bootDrive = static_cast<char>(drive & ~0x20);
                break;
            }
            DosBeep(500, 500);
        }
        if (redo) continue;

        std::string line = "Zk will be installed in " + state.typed;
        ScrWriteCharsAttr(line.c_str(), static_cast<std::uint16_t>(line.size()), 6, 2,
                          &state.colours.message, 0);
        ScrShow();
        return true;
    }
}

namespace {

bool CannotCreate(const std::string& path) {
    Install().finalText = kInstallCannotCreate + path;
    return false;
}

// Makes one directory unless something of that name exists; a file in its place is refused.
bool MakeDirectory(const std::string& path) {
    std::uint16_t attr = 0;
    // An error from the query is taken to mean that the name is free; if it is not, DosMkDir fails
    // and the path is reported there.
    if (DosQFileMode(path.c_str(), &attr, 0) == 0) {
        return (attr & kAttrDirectory) != 0 || CannotCreate(path);
    }
    std::string line = "Making directory: " + path;
    InstallWriteDirect(line.c_str(), static_cast<std::uint16_t>(line.size()), 9, 2);
    DosSleep(Install().directoryPauseMs);
    if (DosMkDir(path.c_str(), 0) != 0) return CannotCreate(path);
    return true;
}

}  // namespace

bool InstallDirectories() {
    InstallState& state = Install();
    state.messageRow = 9;
    // A drive root is refused, however it is written (C:\, C:\., C:\X\..), and so is a full
    // path longer than the destination's field, which the screen rows and copy paths are
    // made for.
    char full[81];
    if (state.typed.size() <= 3 || state.typed.size() > kInstallMaxDestination ||
        FullPath(state.typed.c_str(), full) != 0 || std::strlen(full) <= 3) {
        return CannotCreate(state.typed);
    }
    if (!MakeDirectory(state.typed)) return false;
    const char* subdirectories[] = {"\\OS2", "\\MAC", "\\BAK"};
    for (const char* sub : subdirectories) {
        if (std::strcmp(sub, "\\OS2") == 0 && !state.Os2()) continue;
        if (!MakeDirectory(state.destination + sub)) return false;
    }
    InstallBlankDirect(70, 9, 2);
    return true;
}

namespace {

struct CopyStep {
    const char* sourceDirectory;
    const char* pattern;
    const char* targetDirectory;
    bool os2Only;
};
// The table order is the copy order. With source drive A and destination "C:\Z" the second row
// searches "A:\MAC\*.*" and copies into "C:\Z\MAC".
constexpr CopyStep kCopySteps[] = {
    {"", "\\*.*", "", false},
    {"\\MAC", "\\*.*", "\\MAC", false},
    {"\\COMP", "\\*.BAT", "", false},
    {"", "\\*.EXE", "\\OS2", true},
    {"\\OS2", "\\*.*", "\\OS2", true},
};

// The blanks wipe the previous file's names, which may be longer than the next ones.
constexpr const char* kProgressLine =
    "copying                       to                                             ";

bool CannotCopy(const std::string& path) {
    Install().finalText = kInstallCannotCopy + path;
    return false;
}

bool CopyOne(const std::string& source, const std::string& target) {
    InstallState& state = Install();
    WriteAt(kProgressLine, 9, 2);
    // A distribution below a drive's root gives long sources: they keep to their 25 cells.
    ScrWriteChars(source.c_str(),
                  static_cast<std::uint16_t>(std::min<std::size_t>(source.size(), 25)), 9, 11, 0);
    ScrWriteChars(target.c_str(),
                  static_cast<std::uint16_t>(std::min<std::size_t>(target.size(), 43)), 9, 36, 0);
    VioSetCurPos(11, 2, 0);
    ScrMarkChanged(0, 4000, 0);
    ScrShow();
    if (InstallCopyFile(target.c_str(), source.c_str(), state.copyBuffer, state.bufferSize, 1,
                        state.copyMessage) != 0) {
        return CannotCopy(source);
    }
    // A program copied stays a program, and every copy stays writable by its owner, so that
    // the next installation can replace it (a failure is no more than a missing mode).
    PlatCopyFileMode(source.c_str(), target.c_str());
    ++state.filesCopied;
    if (state.filePauseMs != 0) DosSleep(state.filePauseMs);
    return true;
}

bool RunCopyStep(const CopyStep& step) {
    const InstallState& state = Install();
    std::string sourceDirectory = state.source + step.sourceDirectory;
    std::string pattern = sourceDirectory + step.pattern;
    std::string targetDirectory = state.destination + step.targetDirectory;
    HDir dir = kHdirCreate;
    FileFindBuf found{};
    std::uint16_t count = 1;
    if (DosFindFirst(pattern.c_str(), &dir, 0, &found, sizeof found, &count, 0) != 0 ||
        count == 0) {
        return CannotCopy(pattern);
    }
    bool ok = true;
    do {
        if (std::strcmp(found.name, "INSTALL.EXE") == 0) continue;
        if (state.settingsKept && step.targetDirectory[0] == '\0' &&
            std::strcmp(found.name, kInstallSettingsName) == 0) {
            continue;
        }
        if (!CopyOne(sourceDirectory + "\\" + found.name, targetDirectory + "\\" + found.name)) {
            ok = false;
            break;
        }
        count = 1;
    } while (DosFindNext(dir, &found, sizeof found, &count) == 0 && count == 1);
    DosFindClose(dir);
    return ok;
}

}  // namespace

bool InstallCopyFiles() {
    InstallState& state = Install();
    state.messageRow = 9;
    // The copies are flushed to disk together once the last is made (one flush instead of
    // two per file), and always before the start-up files are touched.
    // A reinstallation keeps the user's settings rather than the distribution's defaults.
    std::uint16_t attr = 0;
    std::string settings = state.destination + "\\" + kInstallSettingsName;
    state.settingsKept =
        DosQFileMode(settings.c_str(), &attr, 0) == 0 && (attr & kAttrDirectory) == 0;
    PlatReplaceBatchBegin();
    std::string lastPattern;
    bool ok = true;
    for (const CopyStep& step : kCopySteps) {
        if (step.os2Only && !state.Os2()) continue;
        lastPattern = state.source + step.sourceDirectory + step.pattern;
        if (!RunCopyStep(step)) {
            ok = false;
            break;
        }
    }
    if (PlatReplaceBatchEnd() != 0 && ok) ok = CannotCopy(lastPattern);
    if (!ok) return false;
    InstallBlankDirect(77, 9, 2);
    VioSetCurPos(9, 2, 0);
    return true;
}

namespace {

// A start-up that failed: the reason on the first row, never the success text.
int StartFailed(const char* why) {
    const std::uint8_t attr = 0x07;
    std::string text = std::string("Install could not start: ") + why;
    ScrWriteCharsAttr(text.c_str(), static_cast<std::uint16_t>(text.size()), 0, 0, &attr, 0);
    ScrShow();
    VioSetCurPos(1, 0, 0);
    return 0;
}

}  // namespace

int InstallMain(int, char**) {
    InstallState& state = Install();
    std::uint8_t* copy = nullptr;
    std::uint16_t length = 0;
    // The platform has said why on standard error (a terminal too small, or none).
    if (ScrOpen(&copy, &length, 0) != 0) return 0;
    bool colour = ScrIsColour() != 0;
    state.colours = colour ? kInstallColour : kInstallMono;
    SetupColour = colour;
    InstallChoice = {state.colours.labels, state.colours.field, state.colours.done};
    std::uint16_t version = 0;
    if (DosGetVersion(&version) != 0) return StartFailed("the system version is unknown");
    state.major = static_cast<std::uint8_t>(version >> 8);
    state.minor = static_cast<std::uint8_t>(version & 0xFF);
    if (DosAllocSeg(kInstallBufferSize, &state.copyBuffer, 0) == 0) {
        state.bufferSize = static_cast<std::uint16_t>(kInstallBufferSize);
    } else if (DosAllocSeg(kInstallSmallBufferSize, &state.copyBuffer, 0) == 0) {
        state.bufferSize = static_cast<std::uint16_t>(kInstallSmallBufferSize);
    } else {
        state.copyBuffer = nullptr;
        return StartFailed("not enough memory");
    }

    // The distribution is read from the directory that holds the running installer, whatever
    // drive that is. When no drive reaches it, nothing else is taken for it.
    char program[81];
    if (ProgramPath(program) != 0) return StartFailed("its own directory is on no drive");
    state.source.assign(program, std::strrchr(program, '\\') - program);

    DrawWindow(0, 0, 23, 79, state.colours.screen, nullptr, nullptr, 0, nullptr);
    ScrWriteCharsAttr(" Install 2.0 ", 13, 0, 13, &state.colours.title, 0);
    ScrShow();

    bool finished = false;
    if (InstallDialog() && InstallDirectories() && InstallCopyFiles() && StartupQuestions()) {
        InstallUpdateSettings();
        finished = true;
    }

    state.messageRow = 22;
    ScrWriteCharsAttr(state.finalText.c_str(), static_cast<std::uint16_t>(state.finalText.size()),
                      22, 2, &state.colours.message, 0);
    ScrShow();
    VioSetCurPos(23, 1, 0);
    VioSetCurPos(23, 79, 0);
    // Below the last screen: what a shell needs to use the installation.
    if (finished) InstallPrintShellLines();
    return 0;
}

}  // namespace zk
