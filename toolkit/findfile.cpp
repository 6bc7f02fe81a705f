// The directory search for one name.
#include "toolkit/findfile.h"

#include "platform/files.h"

namespace zk {

Result FindFirstFile(const char* name, FileFindBuf* record) {
    HDir dir = kHdirSystem;
    std::uint16_t count = 1;
    return DosFindFirst(name, &dir, kAttrReadOnly | kAttrHidden | kAttrSystem, record,
                        sizeof(FileFindBuf), &count, 0);
}

}  // namespace zk
