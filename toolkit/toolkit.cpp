// The reset of the toolkit's program-wide state.
#include "toolkit/toolkit.h"

namespace zk {

void ToolkitReset() {
    ScrReset();
    SetupAttrsInit(true);
    KeyboardReset();
    LineEditReset();
    WindowsReset();
    FileCopyReset();
}

}  // namespace zk
