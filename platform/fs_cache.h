// What the file services remember of a directory's listing between uses, seen from tests.
//
// A directory on a local file system is watched (inotify) from before its second read: the
// host then reports every name created, deleted or moved in it, by this process or any
// other, and the listing follows those changes (new names get their 8.3 names as a read of
// the directory would give them) instead of being read again. A lost event (the host's
// queue overflowed, the watch went) makes the next use read the directory anew.
//
// Any other directory's listing (a network or user-space file system, whose changes made
// elsewhere the host does not report; no watch to be had) is kept with the directory's
// device, inode, modification and change times, and used again while all four are
// unchanged. A directory changed shortly before it was read may change again within the same
// tick of the file system's clock without a new time, so such a listing is never used again:
// the directory is read anew until it has been left alone for the settle time.
#pragma once

#include <cstdint>
#include <string>

namespace zk::fs {

// The number of times the directory services have read a directory from the host since the
// last PlatFilesInit or PlatFilesReset.
std::uint64_t DirectoryReads();
// The settle time in milliseconds (3000 by default; PlatFilesReset restores it), so that a
// test need not wait seconds for a listing that may be kept.
void SetSettleTime(long milliseconds);
// Whether directories may be watched (true by default; PlatFilesReset restores it), so that a
// test can see the settle rule alone. Turning it off stops every watch of the run.
void SetDirectoryWatch(bool allowed);
// Whether the listing of a host directory is followed through its watch now.
bool DirectoryFollowed(const std::string& hostDirectory);

}  // namespace zk::fs
