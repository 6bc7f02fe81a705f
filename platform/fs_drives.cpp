// The file services' drives: the drive map set up from ZK_DRIVES and the host's working
// directory, the current drive, and each drive's current directory.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/fs_names.h"
#include "platform/fs_state.h"
#include "platform/split.h"

namespace zk {

namespace fs {
namespace {

// Resolves symbolic links and "..", so that a drive root can be compared as text with the working
// directory. The result may be written even when the answer is false, so callers use it only on
// true.
bool RealDirectory(const char* path, std::string& real) {
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) return false;
    real = resolved;
    std::free(resolved);
    struct stat status {};
    return stat(real.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Handles 0 to 2 take over the process's own streams, the first for reading and the other two for
// writing. Their standard flag is what keeps PlatFilesReset from closing them.
void PrepareTables(FilesState& state) {
    state.files.assign(kHandleCount, OpenFile{});
    for (int fd = 0; fd < 3; ++fd) {
        OpenFile& file = state.files[static_cast<std::size_t>(fd)];
        file.used = true;
        file.standard = true;
        file.fd = fd;
        file.canRead = fd == 0;
        file.canWrite = fd != 0;
    }
    state.searches.assign(kSearchCount, Search{});
}

}  // namespace
}  // namespace fs

using namespace fs;

// ---- set-up -----------------------------------------------------------------------------

void PlatFilesReset() {
    FilesState& state = State();
    // Descriptors are closed before the state is replaced, since the handle table that holds them
    // goes with it.
    for (OpenFile& file : state.files) {
        if (file.used && !file.standard && file.fd >= 0) close(file.fd);
    }
    state = FilesState{};
}

Result PlatFilesInit(const char* drives, const char* programDir, std::string* why) {
    PlatFilesReset();
    FilesState& state = State();
    state.initialised = true;
    PrepareTables(state);

    // A write beyond the file-size limit is a short write, as on a full disk, not a kill.
    struct sigaction current {};
    // Only the default action is replaced; a handler the process has already installed stays.
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        std::signal(SIGXFSZ, SIG_IGN);
    }

    std::string homeRoot;
    // Replaces the whole Drive, so a ZK_DRIVES entry for A: also clears programDefault and lets
    // that drive take part in the search below. It reads homeRoot by reference, which must
    // therefore be filled before C: is mapped.
    auto map = [&](int letter, const std::string& root, bool programDefault) {
        Drive& drive = state.drives[static_cast<std::size_t>(letter)];
        drive = Drive{};
        drive.mapped = true;
        drive.root = root;
        drive.programDefault = programDefault;
        drive.standard = (letter == 'C' - 'A' && !homeRoot.empty() && root == homeRoot) ||
                         (letter == 'Z' - 'A' && root == "/");
    };
    std::string real;
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset, and the password database is asked instead; with no entry
    // there either, C: gets no default.
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home != nullptr && RealDirectory(home, homeRoot)) map('C' - 'A', homeRoot, false);
    map('Z' - 'A', "/", false);
    if (programDir != nullptr && RealDirectory(programDir, real)) map(0, real, true);

    Result result = kNoError;
    // Only a null argument falls back to the environment; an empty string leaves just the default
    // drives.
    if (drives == nullptr) drives = std::getenv("ZK_DRIVES");
    // Marks letters given in the list, not the defaults, so C=/srv may replace the home mapping
    // without counting as a repeat.
    bool listed[kDriveCount] = {};
    for (const std::string& entry : SplitList(drives != nullptr ? drives : "", ':')) {
        if (entry.empty()) continue;
        int letter = std::toupper(static_cast<unsigned char>(entry[0])) - 'A';
        // At least one character must follow the equals sign: "D=" is rejected, "d=/" maps D:.
        if (entry.size() < 3 || entry[1] != '=' || letter < 0 || letter >= kDriveCount) {
            if (why != nullptr) *why = "ZK_DRIVES: bad entry \"" + entry + "\" (LETTER=DIRECTORY)";
            result = kErrInvalidDrive;
            continue;
        }
        // A letter given twice is a mistake in the list; neither entry is taken on trust.
        if (listed[letter]) {
            if (why != nullptr) {
                *why = std::string("ZK_DRIVES: drive ") + static_cast<char>('A' + letter) +
                       ": is given more than once";
            }
            result = kErrInvalidDrive;
            continue;
        }
        listed[letter] = true;
        std::string directory = entry.substr(2);
        // A directory that can't be resolved leaves the letter's default mapping in place, and the
        // remaining entries are still read.
        if (!RealDirectory(directory.c_str(), real)) {
            if (why != nullptr) *why = "ZK_DRIVES: " + entry + ": no such directory";
            result = kErrInvalidDrive;
            continue;
        }
        map(letter, real, false);
    }

    // The current drive: the mapped directory that is the longest prefix of the working
    // directory (the program's own A: takes no part), the rest its current directory. Of
    // drives on one directory, C: comes first, then the letters after it, then A: and B:.
    char* cwd = getcwd(nullptr, 0);
    // When getcwd fails, work stays empty, every drive is skipped below, and the fallback chooses
    // the current drive.
    std::string work = cwd != nullptr ? cwd : "";
    std::free(cwd);
    int best = -1;
    std::size_t bestLength = 0;
    for (int turn = 0; turn < kDriveCount; ++turn) {
        int letter = (turn + 2) % kDriveCount;
        const Drive& drive = state.drives[static_cast<std::size_t>(letter)];
        if (!drive.mapped || drive.programDefault || work.empty()) continue;
        // The root "/" counts as length 0, so any other matching root beats it. With Z: on / and
        // C: on /home/u, the working directory /home/u/src gives lengths 0 and 7, and C: wins.
        std::size_t length = drive.root == "/" ? 0 : drive.root.size();
        // The character after the prefix must be a slash or the end: /home/u does not contain
        // /home/user, where position 7 holds an "s".
        bool inside = drive.root == "/" ||
                      (work.compare(0, length, drive.root) == 0 &&
                       (work.size() == length || work[length] == '/'));
        // The comparison is strict, so drives with equal roots leave the choice with the one
        // visited first.
        if (inside && (best < 0 || length > bestLength)) {
            best = letter;
            bestLength = length;
        }
    }
    // No drive holds the working directory: C: is taken if mapped, else the first mapped letter,
    // with its current directory left at the root.
    if (best < 0) {
        best = 2;
        for (int letter = 0; letter < kDriveCount && !state.drives[2].mapped; ++letter) {
            if (state.drives[static_cast<std::size_t>(letter)].mapped) {
                best = letter;
                break;
            }
        }
        state.current = best;
        return result;
    }
    state.current = best;
    Drive& drive = state.drives[static_cast<std::size_t>(best)];
    // Walks the rest of the working directory one component at a time: directory follows the host
    // names while drive.current collects the 8.3 names. Below /home/u, src/lib normally becomes
    // SRC\LIB.
    std::string directory = drive.root;
    std::size_t at = bestLength;
    while (at < work.size()) {
        if (work[at] == '/') {
            ++at;
            continue;
        }
        std::size_t end = work.find('/', at);
        if (end == std::string::npos) end = work.size();
        std::string host = work.substr(at, end - at);
        at = end;
        const fs::DirTable* table = nullptr;
        std::string dos;
        if (ReadDirectory(directory, table) == kNoError) {
            std::size_t entry = table->Find(host);
            // Find answers Size() for an unknown name, so that test must come before Present and
            // DosName, which index by entry.
            if (entry == table->Size() || !table->Present(entry) || !table->DosName(entry, dos)) {
                dos.clear();
            }
        } else {
            // The directory could not be listed, so the name has to come from the host name alone.
            fs::PlainName(host, dos);
        }
        if (dos.empty()) break;  // a directory we cannot name: stay where we got to
        if (!drive.current.empty()) drive.current += '\\';
        drive.current += dos;
        directory = JoinHost(directory, host);
    }
    return result;
}

// Accepts either case; root and standard are written only when the drive is mapped.
bool PlatDriveRoot(char letter, std::string& root, bool* standard) {
    EnsureInit();
    int n = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (n < 0 || n >= kDriveCount) return false;
    const Drive& drive = State().drives[static_cast<std::size_t>(n)];
    if (!drive.mapped) return false;
    root = drive.root;
    if (standard != nullptr) *standard = drive.standard;
    return true;
}

// ---- current drive and directory --------------------------------------------------------

Result DosQCurDisk(std::uint16_t* drive, std::uint32_t* driveMap) {
    EnsureInit();
    if (drive == nullptr || driveMap == nullptr) return kErrInvalidParameter;
    const FilesState& state = State();
    *drive = static_cast<std::uint16_t>(state.current + 1);
    *driveMap = 0;
    // Bit 0 stands for A:, so A:, C: and Z: together give 0x2000005.
    for (int letter = 0; letter < kDriveCount; ++letter) {
        if (state.drives[static_cast<std::size_t>(letter)].mapped) *driveMap |= 1u << letter;
    }
    return kNoError;
}

// Drives count from 1 here, and 0 is refused, whereas DosQCurDir takes 0 as the current drive.
// Each drive keeps its own current directory across the switch.
Result DosSelectDisk(std::uint16_t drive) {
    EnsureInit();
    FilesState& state = State();
    if (drive < 1 || drive > kDriveCount || !state.drives[drive - 1u].mapped) return kErrInvalidDrive;
    state.current = drive - 1;
    return kNoError;
}

Result DosQCurDir(std::uint16_t drive, char* buffer, std::uint16_t* length) {
    EnsureInit();
    const FilesState& state = State();
    if (length == nullptr) return kErrInvalidParameter;
    int letter = drive == 0 ? state.current : drive - 1;
    if (letter < 0 || letter >= kDriveCount || !state.drives[static_cast<std::size_t>(letter)].mapped) {
        return kErrInvalidDrive;
    }
    const std::string& current = state.drives[static_cast<std::size_t>(letter)].current;
    // The size reported on failure includes the terminating zero, the one on success does not:
    // SRC\LIB asks for 8 and then returns 7. A null buffer thus serves to ask for the size.
    if (buffer == nullptr || *length < current.size() + 1) {
        *length = static_cast<std::uint16_t>(current.size() + 1);
        return kErrBufferTooSmall;
    }
    std::memcpy(buffer, current.c_str(), current.size() + 1);
    *length = static_cast<std::uint16_t>(current.size());
    return kNoError;
}

Result DosChDir(const char* name, std::uint32_t /*reserved*/) {
    Resolved where;
    Result rc = Resolve(name, Want::Existing, where);
    if (rc == kErrFileNotFound) return kErrPathNotFound;
    if (rc != kNoError) return rc;
    struct stat status {};
    // stat follows links, so a link to a directory is accepted.
    if (stat(where.hostPath.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return kErrPathNotFound;
    }
    // Drops the three characters of drive, colon and backslash, the form DosQCurDir hands out. The
    // named drive's directory changes, while the current drive stays as it was.
    State().drives[static_cast<std::size_t>(where.drive)].current = where.DosText().substr(3);
    return kNoError;
}

}  // namespace zk
