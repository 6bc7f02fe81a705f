// Running a page record.
#include "setup/page.h"

#include "setup/menu.h"
#include "toolkit/windows.h"

namespace zk {

KeyCode Page::operator()() const {
    // A page passed over leaves LastKey as it was, so the sequence goes on the same way.
    if (Skipped()) return LastKey;
    return body(*this);
}

void DrawPageWindow(const Page& page, const char* footer) {
    DrawWindow(page.top, page.left, page.bottom, page.right, SetupAttrs.slot[kSlotPage],
               page.help, page.title, 0, footer);
}

void EndPage(const Page& page) {
    if (page.redrawsMenu) RedrawMenu();
}

}  // namespace zk
