// The environment lookup, canonical full paths, and the running program's full path.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace zk {

Result GetEnvValue(const char* name, char* buffer, std::uint16_t size, std::uint16_t upperCase);
// output: at least 81 bytes; written only on success.
Result FullPath(const char* path, char* output);
// output: at least 80 bytes.
Result ProgramPath(char* output);

// FullPath with the current-drive and current-directory queries passed in (FullPath itself
// uses DosQCurDisk and DosQCurDir), so that the text normalisation can be exercised without
// a file system. The queries have the signatures of the system calls.
using CurDiskQuery = Result (*)(std::uint16_t* drive, std::uint32_t* driveMap);
using CurDirQuery = Result (*)(std::uint16_t drive, char* buffer, std::uint16_t* length);
Result FullPathWith(const char* path, char* output, CurDiskQuery curDisk, CurDirQuery curDir);

}  // namespace zk
