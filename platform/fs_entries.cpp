// The file services' calls on entries named by path: making and removing directories,
// deleting, moving and renaming, the attributes of an entry, and the search along a path list.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/fs_names.h"
#include "platform/fs_state.h"
#include "platform/process.h"
#include "platform/split.h"

namespace zk {

using namespace fs;

// The parent must resolve while the last part may be new; an entry already there, whatever its
// kind, gives access denied. The mode 0777 is narrowed by the process umask.
Result DosMkDir(const char* name, std::uint32_t /*reserved*/) {
    Resolved where;
    Result rc = Resolve(name, Want::Create, where);
    if (rc != kNoError) return rc;
    if (where.exists) return kErrAccessDenied;
    if (mkdir(where.hostPath.c_str(), 0777) != 0) return FromErrno(errno, kErrPathNotFound);
    return kNoError;
}

namespace {

// Whether the entry found is the host file a search listed, under the host name it was
// listed by.
bool IsListed(const FoundEntry& entry, const FoundIdentity& identity) {
    return identity.hostName != kNoHostKey && entry.where.hostKey == identity.hostName &&
           FileIdentity(entry.status) == identity.file;
}

Result RemoveDirectory(const FoundEntry& entry) {
    const Resolved& where = entry.where;
    if (where.isRoot) return kErrAccessDenied;
    if (!entry.seen) return ReadFailure(entry.error, kErrPathNotFound);
    if (!S_ISDIR(entry.status.st_mode) || IsReadOnly(entry.status, false)) return kErrAccessDenied;
    if (entry.IsLink()) {
        // A link that shows as a directory: only the link goes.
        return unlink(where.hostPath.c_str()) != 0 ? FromErrno(errno) : Result{kNoError};
    }
    const std::string& current = State().drives[static_cast<std::size_t>(where.drive)].current;
    if (fs::FoldCp437(current) == fs::FoldCp437(where.DosText().substr(3))) {
        return kErrCurrentDirectory;
    }
    if (rmdir(where.hostPath.c_str()) != 0) {
        if (errno == EEXIST) return kErrDirectoryNotEmpty;
        return FromErrno(errno, kErrPathNotFound);
    }
    return kNoError;
}

Result DeleteFile(const FoundEntry& entry) {
    if (entry.where.isRoot) return kErrAccessDenied;
    if (!entry.seen) return ReadFailure(entry.error);
    if (IsReadOnly(entry.status, entry.dangling)) return kErrAccessDenied;
    if (!entry.IsLink() && S_ISDIR(entry.status.st_mode)) return kErrAccessDenied;
    // unlink removes exactly the entry found, and of a link only the link.
    if (unlink(entry.where.hostPath.c_str()) != 0) return FromErrno(errno);
    return kNoError;
}

}  // namespace

Result DosRmDir(const char* name, std::uint32_t /*reserved*/) {
    FoundEntry entry;
    Result rc = FindEntry(name, entry, true);
    if (rc == kErrFileNotFound) return kErrPathNotFound;
    if (rc != kNoError) return rc;
    return RemoveDirectory(entry);
}

Result DosDelete(const char* name, std::uint32_t /*reserved*/) {
    FoundEntry entry;
    Result rc = FindEntry(name, entry, true);
    if (rc != kNoError) return rc;
    return DeleteFile(entry);
}

Result PlatRmDirListed(const char* name, const FoundIdentity& identity) {
    FoundEntry entry;
    Result rc = FindEntry(name, entry, true);
    if (rc == kErrFileNotFound) return kErrPathNotFound;
    if (rc != kNoError) return rc;
    if (!entry.where.isRoot && entry.seen && !IsListed(entry, identity)) return kErrPathNotFound;
    return RemoveDirectory(entry);
}

Result PlatDeleteListed(const char* name, const FoundIdentity& identity) {
    FoundEntry entry;
    Result rc = FindEntry(name, entry, true);
    if (rc != kNoError) return rc;
    if (!entry.where.isRoot && entry.seen && !IsListed(entry, identity)) return kErrFileNotFound;
    return DeleteFile(entry);
}

Result DosMove(const char* oldName, const char* newName, std::uint32_t /*reserved*/) {
    FoundEntry source;
    Result rc = FindEntry(oldName, source, true);
    if (rc != kNoError) return rc;
    const Resolved& from = source.where;
    Resolved to;
    rc = Resolve(newName, Want::Create, to);
    if (rc != kNoError) return rc;
    if (from.drive != to.drive) return kErrNotSameDevice;
    if (from.isRoot || to.isRoot) return kErrAccessDenied;
    if (source.seen && IsReadOnly(source.status, source.dangling)) return kErrAccessDenied;
    std::string target = to.hostPath;
    if (to.exists) {
        // Only the entry itself under another spelling (a change of case) may be the target.
        struct stat named {};
        if (!source.seen || lstat(to.hostPath.c_str(), &named) != 0 ||
            source.link.st_dev != named.st_dev || source.link.st_ino != named.st_ino ||
            from.chain.back() != to.chain.back()) {
            return kErrAccessDenied;
        }
        if (!fs::IsCreatableName(to.last) || to.writtenHost == from.hostName) return kNoError;
        target = JoinHost(to.chain.back(), to.writtenHost);
    }
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.hostPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return kNoError;
    }
    if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno, kErrPathNotFound);
#endif
    struct stat existing {};
    if (lstat(target.c_str(), &existing) == 0) return kErrAccessDenied;
    if (rename(from.hostPath.c_str(), target.c_str()) != 0) return FromErrno(errno, kErrPathNotFound);
    return kNoError;
}

Result DosQFileMode(const char* name, std::uint16_t* attr, std::uint32_t /*reserved*/) {
    if (attr == nullptr) return kErrInvalidParameter;
    FoundEntry entry;
    Result rc = FindEntry(name, entry);
    if (rc != kNoError) return rc;
    if (entry.where.isRoot) {
        *attr = kAttrDirectory;
        return kNoError;
    }
    if (!entry.seen) return ReadFailure(entry.error);
    *attr = Attributes(entry.status, entry.dangling, entry.where.hostName);
    return kNoError;
}

Result PlatCopyFileMode(const char* from, const char* to) {
    Resolved source;
    Resolved target;
    Result rc = Resolve(from, Want::Existing, source);
    if (rc == kNoError) rc = Resolve(to, Want::Existing, target);
    if (rc != kNoError) return rc;
    struct stat status {};
    if (stat(source.hostPath.c_str(), &status) != 0) return ReadFailure(errno);
    mode_t mask = umask(0);
    umask(mask);
    // The owner may always read and write the copy: a read-only source must not make a copy
    // that the next installation cannot replace.
    mode_t mode = (status.st_mode & 0777 & ~mask) | S_IRUSR | S_IWUSR;
    if (chmod(target.hostPath.c_str(), mode) != 0) return FromErrno(errno);
    return kNoError;
}

Result DosSearchPath(std::uint16_t control, const char* pathRef, const char* name, char* result,
                     std::uint16_t resultLength) {
    if (pathRef == nullptr || name == nullptr || result == nullptr) return kErrInvalidParameter;
    std::string list;
    if ((control & 2) != 0) {
        const char* value = nullptr;
        Result rc = DosScanEnv(pathRef, &value);
        if (rc != kNoError) return rc;
        list = value != nullptr ? value : "";
    } else {
        list = pathRef;
    }
    std::vector<std::string> directories;
    if ((control & 1) != 0) directories.emplace_back();
    for (std::string& directory : SplitList(list, ';')) {
        if (!directory.empty()) directories.push_back(std::move(directory));
    }
    for (const std::string& directory : directories) {
        std::string candidate = directory;
        if (!candidate.empty() && candidate.back() != '\\' && candidate.back() != '/' &&
            candidate.back() != ':') {
            candidate += '\\';
        }
        candidate += name;
        FoundEntry entry;
        Result rc = FindEntry(candidate.c_str(), entry);
        // A directory of the list that fails to be read is an error, not a place without the
        // file; one that is missing or may not be searched is passed, as a shell passes it.
        if (rc == kErrFileNotFound || rc == kErrPathNotFound || rc == kErrInvalidDrive ||
            rc == kErrAccessDenied) {
            continue;
        }
        if (rc != kNoError) return rc;
        if (!entry.where.isRoot && !entry.seen && entry.error != ENOENT && entry.error != EACCES) {
            return ReadFailure(entry.error);
        }
        if (entry.where.isRoot || !entry.seen || S_ISDIR(entry.status.st_mode)) continue;
        std::string found = entry.where.DosText();
        if (found.size() + 1 > resultLength) return kErrBufferTooSmall;
        std::memcpy(result, found.c_str(), found.size() + 1);
        return kNoError;
    }
    return kErrFileNotFound;
}

}  // namespace zk
