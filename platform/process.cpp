// Process and system services on the host: environment, version, mode, bell, sleep,
// priority, memory blocks and the running program's path.
#include "platform/process.h"

#include <sched.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

#include "platform/console.h"
#include "platform/split.h"

namespace zk {

namespace {

// Everything the process services keep for the running program.
struct ProcessState {
    // The argv[0] text, empty when it was null. PlatProgramName hands out a pointer into this
    // string, so a later PlatSetProgram can leave that pointer dangling.
    std::string name;
    std::string hostPath;
    std::unordered_map<void*, std::size_t> blocks;  // block -> size in bytes
};

ProcessState& State() {
    // Built on first use, so callers do not depend on the order in which static objects are
    // initialised.
    static ProcessState state;
    return state;
}

std::size_t BlockSize(std::uint32_t size) { return size == 0 ? 65536 : size; }

bool Executable(const std::string& path) {
    // stat follows links, so a link to a program passes. The regular-file test keeps out
    // directories, whose execute bit only means they can be searched.
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string RealPath(const std::string& path) {
    // With a null buffer, realpath allocates the result, which must be freed here once copied.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::string();
    std::string real = resolved;
    std::free(resolved);
    return real;
}

}  // namespace

Result DosScanEnv(const char* name, const char** value) {
    if (name == nullptr || value == nullptr) return kErrInvalidParameter;
    // The text belongs to the environment: callers must not free it, and a later change to the
    // variable may invalidate it.
    const char* found = std::getenv(name);
    if (found == nullptr) return kErrEnvVarNotFound;
    *value = found;
    return kNoError;
}

Result DosGetVersion(std::uint16_t* version) {
    if (version == nullptr) return kErrInvalidParameter;
    const char* system = std::getenv("ZK_SYSTEM");
    std::string selected = system != nullptr ? system : "";
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : selected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (selected == "os2") {
        *version = (10 << 8) | 30;
    } else if (selected == "os2-1.0") {
        *version = 10 << 8;
    } else {
        *version = 5 << 8;  // "dos", and anything the setting does not know
    }
    return kNoError;
}

Result DosGetMachineMode(std::uint8_t* mode) {
    if (mode == nullptr) return kErrInvalidParameter;
    *mode = kModeProtected;
    return kNoError;
}

Result DosBeep(std::uint16_t /*frequency*/, std::uint16_t /*duration*/) {
    PlatConsole().Bell();
    return kNoError;
}

Result DosSleep(std::uint32_t milliseconds) {
    // Zero gives up the processor once instead of sleeping.
    if (milliseconds == 0) {
        sched_yield();
        return kNoError;
    }
    // Split so that the nanoseconds stay below one second: 1500 ms gives 1 s and 500000000 ns.
    timespec wait{static_cast<std::time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in wait, so the next round sleeps only the
    // remainder.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    return kNoError;
}

Result DosSetPrty(std::uint16_t, std::uint16_t, std::int16_t, std::uint16_t) { return kNoError; }

Result DosAllocSeg(std::uint32_t size, void** block, std::uint16_t /*flags*/) {
    if (block == nullptr) return kErrInvalidParameter;
    std::size_t bytes = BlockSize(size);
    void* memory = std::calloc(bytes, 1);
    if (memory == nullptr) return kErrNotEnoughMemory;
    // DosReallocSeg and DosFreeSeg accept only addresses recorded here.
    State().blocks[memory] = bytes;
    *block = memory;
    return kNoError;
}

Result DosReallocSeg(std::uint32_t size, void** block) {
    if (block == nullptr) return kErrInvalidParameter;
    // Looked up before the heap is touched: a null or unknown pointer ends here and never reaches
    // realloc.
    auto it = State().blocks.find(*block);
    if (it == State().blocks.end()) return kErrInvalidHandle;
    std::size_t bytes = BlockSize(size);
    void* memory = std::realloc(*block, bytes);
    if (memory == nullptr) return kErrNotEnoughMemory;  // the old block stays as it was
    // Read before the erase, which invalidates the iterator.
    std::size_t old = it->second;
    State().blocks.erase(it);
    // realloc leaves the added tail undefined; clearing it matches the zeroed memory of
    // DosAllocSeg. Growing from 100 to 300 bytes clears offsets 100 to 299.
    if (bytes > old) std::memset(static_cast<char*>(memory) + old, 0, bytes - old);
    State().blocks[memory] = bytes;
    *block = memory;
    return kNoError;
}

Result DosFreeSeg(void* block) {
    auto it = State().blocks.find(block);
    if (it == State().blocks.end()) return kErrInvalidHandle;  // never a double free
    State().blocks.erase(it);
    std::free(block);
    return kNoError;
}

std::string PlatFindCommand(const char* name) {
    const char* path = std::getenv("PATH");
    for (const std::string& directory : SplitList(path != nullptr ? path : "", ':')) {
        // An empty PATH element stands for the current directory.
        std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (!Executable(candidate)) continue;
        std::string real = RealPath(candidate);
        if (!real.empty()) return real;
    }
    return std::string();
}

void PlatSetProgram(const char* argv0) {
    ProcessState& state = State();
    state.name = argv0 != nullptr ? argv0 : "";
    state.hostPath.clear();
    if (state.name.empty()) return;
    // A name with a slash is resolved against the current directory, so a relative one must be
    // handled before that directory changes.
    if (state.name.find('/') != std::string::npos) {
        state.hostPath = RealPath(state.name);
        // Only an absolute name is kept unresolved, since a relative one would change meaning with
        // the current directory.
        if (state.hostPath.empty() && state.name[0] == '/') state.hostPath = state.name;
    } else {
        // Started through PATH.
        state.hostPath = PlatFindCommand(state.name.c_str());
    }
    // Last resort: Linux's link to the running executable.
    if (state.hostPath.empty()) state.hostPath = RealPath("/proc/self/exe");
}

const char* PlatProgramName() { return State().name.c_str(); }

const char* PlatProgramHostPath() { return State().hostPath.c_str(); }

std::string PlatProgramDirectory() {
    const std::string& path = State().hostPath;
    if (path.empty() || path[0] != '/') return std::string();
    std::size_t slash = path.rfind('/');
    // "/usr/bin/zk" has its last slash at 8 and gives "/usr/bin"; "/zk" has it at 0, where substr
    // would give an empty string.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace zk
