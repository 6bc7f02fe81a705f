// The DOS-style file system over host directories: drive letters mapped to host
// directories, 8.3 names (with stable aliases for host names that are not 8.3), attributes,
// packed dates, and the system's error numbers for every host failure.
//
// Paths are DOS paths: an optional drive ("C:"), components separated by \ or /, "." and
// ".." resolved on the text (never above a drive's root), case ignored.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/types.h"

namespace zk {

using HFile = std::uint16_t;
using HDir = std::uint16_t;
enum : HDir { kHdirSystem = 1, kHdirCreate = 0xFFFF };

// DosOpen open flags (low nibble: file exists, high nibble: file missing).
enum : std::uint16_t {
    kOpenExistFail = 0x00,
    kOpenExistOpen = 0x01,
    kOpenExistReplace = 0x02,
    kOpenNewFail = 0x00,
    kOpenNewCreate = 0x10,
};
// DosOpen open modes: access in bits 0-2, sharing in bits 4-6.
enum : std::uint16_t {
    kAccessReadOnly = 0x0000,
    kAccessWriteOnly = 0x0001,
    kAccessReadWrite = 0x0002,
    kShareDenyReadWrite = 0x0010,
    kShareDenyWrite = 0x0020,
    kShareDenyRead = 0x0030,
    kShareDenyNone = 0x0040,
};
// DosOpen action results.
enum : std::uint16_t { kActionExisted = 1, kActionCreated = 2, kActionReplaced = 3 };
// DosChgFilePtr methods.
enum : std::uint16_t { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// Error numbers of the file services beyond the shared ones in types.h.
enum : Result {
    kErrCurrentDirectory = 16,  // DosRmDir of a drive's current directory
    kErrNotSameDevice = 17,     // DosMove between drives (or host file systems)
    kErrFileExists = 80,        // DosOpen told to fail when the file exists
    kErrNegativeSeek = 131,     // DosChgFilePtr before the start of the file
};

// Sets up the drive map. drives is a ZK_DRIVES-style list ("C=/srv/zk:A=/media/dist"); null
// means the environment's ZK_DRIVES. programDir is the directory of the running program (the
// default A:); null leaves A: unmapped unless the list maps it. Unmapped defaults: C: the
// home directory, Z: "/". The current drive and directory come from the host's working
// directory. Returns 0, or 15 when a listed directory does not exist (message in *why).
Result PlatFilesInit(const char* drives, const char* programDir, std::string* why = nullptr);
// Forgets the drive map, the aliases, the open handles and searches (for tests).
void PlatFilesReset();
// Whether directories that the run reads again are followed through the host's change
// reports instead of being read anew (on from every PlatFilesInit). A run that looks at a
// few directories and ends, as a compile does, turns it off: the host's removal of the
// watches at the end of a run can take milliseconds.
void PlatFilesFollowChanges(bool follow);

Result DosOpen(const char* name, HFile* handle, std::uint16_t* action, std::uint32_t size,
               std::uint16_t attr, std::uint16_t openFlag, std::uint16_t openMode,
               std::uint32_t reserved);
Result DosRead(HFile handle, void* buffer, std::uint16_t count, std::uint16_t* bytesRead);
// A full disk is a short write: fewer bytes written than asked, and result 0.
Result DosWrite(HFile handle, const void* buffer, std::uint16_t count, std::uint16_t* written);
Result DosChgFilePtr(HFile handle, std::int32_t distance, std::uint16_t method,
                     std::uint32_t* newPosition);
// The same for files past 4 GB: the distance is signed for every method, the position 64-bit.
Result DosChgFilePtrL(HFile handle, std::int64_t distance, std::uint16_t method,
                      std::uint64_t* newPosition);
Result DosClose(HFile handle);
// Level 1 file status; setting it copies only the dates and times.
Result DosQFileInfo(HFile handle, std::uint16_t level, FileStatus* status, std::uint16_t size);
Result DosSetFileInfo(HFile handle, std::uint16_t level, const FileStatus* status,
                      std::uint16_t size);
// Copies the host timestamps of one open file to another at full precision (the copy
// routines use this after the level 1 query, which has only two-second resolution).
Result PlatCopyFileTimes(HFile from, HFile to);
// Gives the file at one DOS path the host permission bits of another (the umask applied, as
// for a new file), and always read and write for its owner: the installer's copies of the
// programs stay runnable, and a copy of a read-only file can be replaced by the next one.
Result PlatCopyFileMode(const char* from, const char* to);

// Directory search. attr selects hidden (0x02), system (0x04) and directory (0x10) entries in
// addition to normal files. *count is the number of records asked for in and found out. The
// search ends with error 18. Non-root directories list "." and ".." first, as the system does.
Result DosFindFirst(const char* pathPattern, HDir* dir, std::uint16_t attr, FileFindBuf* buffer,
                    std::uint16_t bufferLength, std::uint16_t* count, std::uint32_t reserved);
Result DosFindNext(HDir dir, FileFindBuf* buffer, std::uint16_t bufferLength,
                   std::uint16_t* count);
Result DosFindClose(HDir dir);


// What a search record was made from, in 12 bytes: the host file (its device and inode,
// links followed, of a dangling link the link's, folded into one number) and the host name it
// was listed by, as a number that stays for the run (kNoHostKey when the search had none).
constexpr std::uint32_t kNoHostKey = 0xFFFFFFFF;
struct FoundIdentity {
    std::uint64_t file = 0;
    std::uint32_t hostName = kNoHostKey;
};
// The identity of record index of those the last DosFindFirst or DosFindNext on dir handed
// out. 6 for a handle not searching, 87 for an index beyond those records.
Result PlatFoundIdentity(HDir dir, std::uint16_t index, FoundIdentity* identity);
// DosDelete and DosRmDir of an entry that a search listed: they act only while the host entry
// the record was made from is still that file under that host name; otherwise they fail as
// for a missing entry (2 and 3), and touch nothing.
Result PlatDeleteListed(const char* name, const FoundIdentity& identity);
Result PlatRmDirListed(const char* name, const FoundIdentity& identity);

// A search attribute bit for a listing that needs names before statuses: an entry that the
// directory read tells to be a regular file or a directory is handed out without its status
// (no times, size or read-only bit; the hidden and directory bits are right), its record's
// attr marked kAttrStatusLater and its identity holding only the host name's number.
// PlatFillStatus reads the rest when the record is shown, or ordered by date.
constexpr std::uint16_t kFindStatusLater = 0x8000;
constexpr std::uint16_t kAttrStatusLater = 0x8000;
// Reads the status of the records marked kAttrStatusLater among count records that a search
// for pathPattern handed out, identities[i] being record i's identity: their times, size and
// attributes, and the file in their identity; the mark goes. A record whose entry has gone
// since (or cannot be read any more) keeps its name, kind and hidden bit, gets no size and
// no times, and an identity that names no file. Records not marked stay as they are. 0, or
// the error of a directory that cannot be found any more (every marked record then settled
// as gone).
Result PlatFillStatus(const char* pathPattern, FileFindBuf* records, FoundIdentity* identities,
                      std::size_t count);

Result DosMkDir(const char* name, std::uint32_t reserved);
Result DosRmDir(const char* name, std::uint32_t reserved);
Result DosDelete(const char* name, std::uint32_t reserved);
Result DosMove(const char* oldName, const char* newName, std::uint32_t reserved);
Result DosQFileMode(const char* name, std::uint16_t* attr, std::uint32_t reserved);

// Drives are numbered from 1 (A:). The map has bit 0 for A:.
Result DosQCurDisk(std::uint16_t* drive, std::uint32_t* driveMap);
Result DosSelectDisk(std::uint16_t drive);
// The current directory of a drive (0 = the current drive), without drive and leading
// backslash ("WORK\SUB", "" at the root). *length is the buffer size in, the length out.
Result DosQCurDir(std::uint16_t drive, char* buffer, std::uint16_t* length);
Result DosChDir(const char* name, std::uint32_t reserved);

// Searches a list of directories separated by ';' for a file. control bit 0: search the
// current directory first; bit 1: pathRef names an environment variable holding the list.
Result DosSearchPath(std::uint16_t control, const char* pathRef, const char* name,
                     char* result, std::uint16_t resultLength);

// For programs that use buffered standard streams (Zkcomp): opens a DOS path as a host
// stream with fopen's mode. On failure returns null and sets *error to the system's number.
std::FILE* PlatFOpen(const char* name, const char* mode, Result* error);
// The host path of a DOS path (for tests and diagnostics). forCreate: the last component
// may be missing, and is then taken as the program wrote it.
Result PlatHostPath(const char* name, std::string& hostPath, bool forCreate);
// The host directory that a drive letter maps. *standard (when given) tells whether every
// program has that drive so without a ZK_DRIVES entry: C: on the home directory, Z: on the
// host root. False when the letter is not mapped.
bool PlatDriveRoot(char letter, std::string& root, bool* standard);

// Packs a host time (seconds since the epoch) into local DOS date and time, clamped to
// 1980-01-01 00:00:00 ... 2107-12-31 23:59:58.
void PlatPackTime(long long seconds, std::uint16_t* date, std::uint16_t* time);

}  // namespace zk
