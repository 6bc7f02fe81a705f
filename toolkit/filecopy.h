// Buffered copy of one file with an optional read-back verify and the source's dates.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace zk {

// message, when given, receives the failure's text (at least 32 bytes).
Result CopyFile(const char* target, const char* source, void* buffer, std::uint16_t bufferSize,
                std::uint16_t verify, char* message);
// install's copy: retries bad-sector reads with 1024-byte pieces; "err setting date".
Result InstallCopyFile(const char* target, const char* source, void* buffer,
                       std::uint16_t bufferSize, std::uint16_t verify, char* message);
Result CompareFiles(void* buffer, std::uint16_t bufferSize, HFile first, HFile second);

// The read that the copy and the verify use: DosRead, unless a test puts a fault in its place
// (null restores DosRead).
using CopyReadFunction = Result (*)(HFile handle, void* buffer, std::uint16_t count,
                                    std::uint16_t* bytesRead);
void SetCopyRead(CopyReadFunction read);
// The setting of the target's dates: DosSetFileInfo, unless a test puts a fault in its place
// (null restores DosSetFileInfo).
using CopySetInfoFunction = Result (*)(HFile handle, std::uint16_t level,
                                       const FileStatus* status, std::uint16_t size);
void SetCopySetFileInfo(CopySetInfoFunction setInfo);
// Restores DosRead and DosSetFileInfo (part of ToolkitReset).
void FileCopyReset();

}  // namespace zk
