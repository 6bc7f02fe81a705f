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

}  // namespace zk
