// The one way to replace a file that the suite owns (settings, sets, maps, compiled macros,
// decompiled sources, start-up files, the installer's copies): all or nothing.
//
// The new contents go to a temporary file with a unique name, created exclusively in the
// target's own directory (an existing name, a user's file or a planted link, is never
// followed or reused). Commit checks that every write was whole, flushes the file to disk,
// closes it, renames it over the target in one step and flushes the directory. So at every
// moment the target is the old file or the new one, whole.
//
// The target keeps its host name (letter case included) and its permission bits. When its
// name is a symbolic link, the link stays and the file it points to is replaced. When its
// directory cannot take a new file but the file itself is writable, the file is rewritten in
// place from the complete new contents (put back as it was if that write fails).
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/files.h"

namespace zk {

// Starts replacing (or creating) the file at a DOS path. The handle works with DosWrite,
// DosRead, DosChgFilePtr, DosQFileInfo, DosSetFileInfo and PlatCopyFileTimes as any file
// opened for reading and writing; it is ended by Commit or Abandon (DosClose refuses it with
// 6 and leaves it open).
// Errors: 3 for a name DOS could not hold or a missing directory, 5 for a read-only target,
// a directory or a directory that cannot take a new file, 15 for an invalid drive, 32 when
// another of our programs holds the target.
Result DosReplaceBegin(const char* target, HFile* handle);
// Flushes, closes and renames the new file over the target. Fails with 29 (the target left
// as it was) when any write on the handle was short or failed, or the flush fails.
Result DosReplaceCommit(HFile handle);
// Drops the temporary file; the target is untouched.
void DosReplaceAbandon(HFile handle);
// Replaces the file at a DOS path by the bytes given: Begin, write, Commit.
Result DosReplaceFile(const char* target, const void* data, std::uint32_t size);

// Many new files in one go (the installer's copies): between BatchBegin and BatchEnd, Commit
// renames without waiting for its two flushes (it starts the file's write-back and keeps a
// descriptor of it), and BatchEnd flushes each new file and each directory committed to, a
// few at a time, so that all of them are on disk before the caller goes on. A
// kill still leaves each target old or new, whole; only a power loss before BatchEnd can
// lose the batch's new files. BatchEnd fails with 29 when a flush fails.
void PlatReplaceBatchBegin();
Result PlatReplaceBatchEnd();

// The same for programs that write through buffered standard streams (Zkcomp): a stream
// open for reading and writing on the new file, null on failure with *error set.
std::FILE* PlatFReplaceBegin(const char* target, Result* error);
// Flushes and closes the stream, then commits; 29 when any write on the stream failed.
Result PlatFReplaceCommit(std::FILE* stream);
// Closes the stream and drops the new file.
void PlatFReplaceAbandon(std::FILE* stream);

// Whether two DOS paths name one host file: the same device and inode once links are
// followed. False when either does not exist. A writer checks it before it replaces a
// file that it is about to read.
bool PlatSameFile(const char* first, const char* second);

}  // namespace zk
