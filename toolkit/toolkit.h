// The whole console toolkit, and the reset of its program-wide state.
#pragma once

#include "toolkit/filecopy.h"
#include "toolkit/findfile.h"
#include "toolkit/format.h"
#include "toolkit/hexparse.h"
#include "toolkit/keys.h"
#include "toolkit/lineedit.h"
#include "toolkit/paths.h"
#include "toolkit/screen.h"
#include "toolkit/search.h"
#include "toolkit/sorting.h"
#include "toolkit/windows.h"

namespace zk {

// Returns every piece of the toolkit's program-wide state to its start (screen copy freed,
// LastKey 0, EditBuffer empty, SetupAttrs in colour), so a test or an
// in-process program run starts fresh.
void ToolkitReset();

}  // namespace zk
