// What the file services remember of a directory's listing between uses, seen from tests.
//
// A directory's listing is kept with the directory's device, inode, modification and change
// times, and used again while all four are unchanged. A directory changed shortly before it
// was read may change again within the same tick of the file system's clock without a new
// time, so such a listing is never used again: the directory is read anew until it has been
// left alone for the settle time.
#pragma once

#include <cstdint>

namespace zk::fs {

// The number of times the directory services have read a directory from the host since the
// last PlatFilesInit or PlatFilesReset.
std::uint64_t DirectoryReads();
// The settle time in milliseconds (3000 by default; PlatFilesReset restores it), so that a
// test need not wait seconds for a listing that may be kept.
void SetSettleTime(long milliseconds);

}  // namespace zk::fs
