// The directory search for one name.
#pragma once

#include "platform/types.h"

namespace zk {

// Fills record with the first entry that matches name (wildcards allowed; normal, read-only,
// hidden and system files); 0 when found, else the system's error (2 or 18, for example).
Result FindFirstFile(const char* name, FileFindBuf* record);

}  // namespace zk
