// Zkd's start-up: the priority, the screen copy, the list memory, the command line and the
// path resolution; and the single exit path that every ending passes through.
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shown_text.h"
#include "toolkit/keys.h"
#include "toolkit/paths.h"
#include "toolkit/screen.h"
#include "zkd/listview.h"
#include "zkd/zkd.h"

namespace zk {

namespace {

ZkdState state;

// DosSetPrty: the whole process tree, within the regular class, our own process.
constexpr std::uint16_t kPrtyProcessTree = 1;
constexpr std::uint16_t kPrtyRegular = 2;
constexpr std::int16_t kPrtyRaise = 15;

bool IsSwitch(const char* argument) { return argument[0] == '/' || argument[0] == '-'; }

std::uint16_t SwitchOrder(const char* argument) {
    switch (argument[1]) {
        case 'n': return kOrderName;
        case 'e': return kOrderExtension;
        case 'd': return kOrderDate;
        default: return kOrderNone;  // accepted as a switch, order left at none
    }
}

bool HasWildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// One directory search for the path with the directory attribute; true when an entry was
// found, with its record in *found.
bool FindOnce(const char* path, FileFindBuf* found) {
    HDir handle = kHdirSystem;
    std::uint16_t count = 1;
    Result rc = DosFindFirst(path, &handle, kAttrDirectory, found, sizeof *found, &count, 0);
    if (rc != kNoError) return false;
    DosFindClose(handle);
    return count == 1;
}

bool Append(char* text, const char* tail) {
    if (std::strlen(text) + std::strlen(tail) > kMaxSearchPath) return false;
    std::strcat(text, tail);
    return true;
}

// Puts the 8.3 name of every component that names an existing entry in place of the name as
// typed (a host's long name, or its case variant), so that the header shows what the list
// shows and the parent directory finds the directory it left. Components with wildcards and
// components that do not exist stay as they are. false when the result would not fit.
bool ShortPath(char* full) {
    std::string result(full, 3);  // "C:\"
    const char* component = full + 3;
    while (*component != '\0') {
        const char* end = std::strchr(component, '\\');
        std::size_t length = end != nullptr ? static_cast<std::size_t>(end - component)
                                            : std::strlen(component);
        std::string name(component, length);
        FileFindBuf found{};
        if (!name.empty() && !HasWildcard(name.c_str())) {
            std::string path = result + name;
            HDir handle = kHdirSystem;
            std::uint16_t count = 1;
            if (DosFindFirst(path.c_str(), &handle, kAttrHidden | kAttrSystem | kAttrDirectory,
                             &found, sizeof found, &count, 0) == kNoError) {
                DosFindClose(handle);
                if (count == 1) name = found.name;
            }
        }
        result += name;
        if (end == nullptr) break;
        result += '\\';
        component = end + 1;
    }
    if (result.size() > kMaxSearchPath) return false;
    std::strcpy(full, result.c_str());
    return true;
}

}  // namespace

ZkdState& Zkd() { return state; }

void ZkdCaptureErrors(std::string* sink) { state.errorSink = sink; }

void ZkdReset() {
    std::string* sink = state.errorSink;
    ZkdFreeList();
    state = ZkdState{};
    state.errorSink = sink;
}

void ZkdSetError(const char* text) {
    std::snprintf(state.errorText, sizeof state.errorText, "%s", text);
}

bool ZkdInit(bool fullForm) {
    if (DosSetPrty(kPrtyProcessTree, kPrtyRegular, kPrtyRaise, 0) != kNoError) ZkdBeep();
    if (fullForm) {
        std::uint8_t* copy = nullptr;
        std::uint16_t length = 0;
        if (ScrOpen(&copy, &length, 0) != kNoError) {
            ZkdSetError("GetBuf call failed\n");
            return false;
        }
        state.screenOpen = true;
        VideoMode mode;
        // The list needs its two frame rows, the header and at least one list row.
        if (VioGetMode(&mode, 0) != kNoError || mode.rows < 5) {
            ZkdSetError("VioGetMode failed\n");
            return false;
        }
        state.rows = mode.rows;
    }
    if (state.listBlocks.empty() && !ZkdGrowList()) {
        ZkdSetError("not enough memory (3)\n");
        return false;
    }
    state.count = 0;
    return true;
}

bool ZkdGrowList() {
    void* block = nullptr;
    if (DosAllocSeg(kListBlockSize, &block, 0) != kNoError || block == nullptr) return false;
    state.listBlocks.push_back(static_cast<std::uint8_t*>(block));
    return true;
}

void ZkdFreeList() {
    for (std::uint8_t* block : state.listBlocks) DosFreeSeg(block);
    state.listBlocks.clear();
    state.count = 0;
}

void ZkdRelease() {
    ZkdFreeList();
    DosSetPrty(kPrtyProcessTree, kPrtyRegular, static_cast<std::int16_t>(-kPrtyRaise), 0);
}

int ZkdExit(int code) {
    // Only a screen that the list drew is tidied: an error before the list leaves the
    // terminal as it was, so that the message is not blanked away with the bottom row.
    if (state.screenOpen && state.listShown) {
        ScrFillCells(state.exitCell, 80, static_cast<std::uint16_t>(state.rows - 1), 0, 0);
        ScrShow();
        // The cursor at the last column of the row above: the console's closing line end
        // puts the shell's prompt on the blanked bottom row.
        VioSetCurPos(static_cast<std::uint16_t>(state.rows - 2), 79, 0);
    }
    ZkdRelease();
    if (code != 0) {
        if (state.errorSink != nullptr) {
            *state.errorSink += state.errorText;
        } else {
            // The terminal is restored first, so that the line lands in the shell's mode.
            PlatConsole().Close();
            PlatWriteText(stderr, state.errorText);
            std::fflush(stderr);
        }
    }
    return code;
}

bool ZkdParseArgs(int argc, char** argv, char* path, std::size_t pathSize,
                  std::uint16_t* order) {
    const char* chosen = "*.*";
    int given = argc > 0 ? argc - 1 : 0;
    if (given >= 3) {
        ZkdSetError("Too many parameters\n");
        return false;
    }
    if (given == 1) {
        if (IsSwitch(argv[1])) *order = SwitchOrder(argv[1]);
        else chosen = argv[1];
    } else if (given == 2) {
        if (IsSwitch(argv[1])) {
            *order = SwitchOrder(argv[1]);
            chosen = argv[2];
        } else if (IsSwitch(argv[2])) {
            *order = SwitchOrder(argv[2]);
            chosen = argv[1];
        } else {
            ZkdSetError("invaild switch\n");
            return false;
        }
    }
    if (std::strlen(chosen) >= pathSize) {
        ZkdSetError("invalid pathname\n");
        return false;
    }
    std::strcpy(path, chosen);
    return true;
}

bool ZkdResolvePath(const char* path) {
    char full[128];
    if (std::strlen(path) > kMaxSearchPath || FullPath(path, full) != kNoError) {
        ZkdSetError("invalid pathname\n");
        return false;
    }
    if (!ShortPath(full)) {
        ZkdSetError("invalid pathname\n");
        return false;
    }
    std::size_t length = std::strlen(full);
    bool fits = true;
    if (length > 0 && full[length - 1] == '\\') fits = Append(full, "*.*");

    FileFindBuf found{};
    const char* lastSeparator = std::strrchr(full, '\\');
    const char* lastComponent = lastSeparator != nullptr ? lastSeparator + 1 : full;
    // A pattern never names a directory, so its search would only tell whether the directory
    // exists; the directory's own search tells that without collecting every entry first.
    bool pattern = HasWildcard(lastComponent);
    if (pattern || !FindOnce(full, &found)) {
        const char* firstSeparator = std::strchr(full, '\\');
        if (firstSeparator != lastSeparator) {
            std::string directory(full, static_cast<std::size_t>(lastSeparator - full));
            if (!FindOnce(directory.c_str(), &found)) {
                ZkdSetError("directory not found\n");
                return false;
            }
        }
    } else if ((found.attr & kAttrDirectory) != 0) {
        // A search for a plain name found exactly that entry (by its name or its alias), so
        // the path named a directory.
        fits = fits && Append(full, "\\*.*");
    }
    if (std::strchr(full, '.') == nullptr) fits = fits && Append(full, ".*");
    if (!fits) {
        ZkdSetError("invalid pathname\n");
        return false;
    }

    std::strcpy(state.searchPath, full);
    lastSeparator = std::strrchr(state.searchPath, '\\');
    std::size_t directoryLength = static_cast<std::size_t>(lastSeparator - state.searchPath);
    std::memcpy(state.directory, state.searchPath, directoryLength);
    state.directory[directoryLength] = '\0';
    if (directoryLength == 2) std::strcpy(state.directory + 2, "\\");
    std::strcpy(state.pattern, lastSeparator + 1);
    return true;
}

int ZkdMain(int argc, char** argv) {
    if (!ZkdInit(true)) return ZkdExit(1);

    std::uint8_t corner[2] = {' ', 0x07};
    std::uint16_t length = 2;
    if (VioReadCellStr(corner, &length, static_cast<std::uint16_t>(state.rows - 1), 79, 0) !=
            kNoError ||
        length != 2) {
        corner[1] = 0x07;
    }
    state.exitCell[0] = ' ';
    state.exitCell[1] = corner[1];

    // ScrIsColour passes a failing query's code through, which counts as colour.
    state.colour = ScrIsColour() != 0;
    state.colours = state.colour ? kZkdColour : kZkdMono;

    std::uint16_t version = 0;
    if (DosGetVersion(&version) != kNoError) {
        ZkdSetError("DosGetVersion failed\n");
        return ZkdExit(1);
    }

    char path[kMaxSearchPath + 1];
    if (!ZkdParseArgs(argc, argv, path, sizeof path, &state.initialOrder) ||
        !ZkdResolvePath(path)) {
        return ZkdExit(1);
    }
    int code = ListView();
    if (code == kListFatal) {
        // The hex viewer met a graphics mode: the program ends at once.
        ZkdRelease();
        return 1;
    }
    return ZkdExit(code);
}

}  // namespace zk
