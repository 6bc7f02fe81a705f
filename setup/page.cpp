// Running a page record.
#include "setup/page.h"

namespace zk {

KeyCode Page::operator()() const {
    // A page passed over leaves LastKey as it was, so the sequence goes on the same way.
    if (Skipped()) return LastKey;
    return body(*this);
}

}  // namespace zk
