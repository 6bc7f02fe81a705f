// Delete with confirmation: "Del to confirm" on the bar's row, a second Del deletes the file
// or removes the empty directory, any other key cancels.
#include <cstring>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "zkd/list.h"
#include "zkd/listview.h"

namespace zk {

namespace {

constexpr char kPrompt[] = "Del to confirm                  ";
static_assert(sizeof kPrompt - 1 == 32, "the prompt covers 32 cells");
constexpr std::uint16_t kPromptOffset = 45;
constexpr std::uint16_t kPromptEmphasis = 14;
constexpr std::uint16_t kMessageOffset = 46;

// Prepares the delete path and attributes; false when there is nothing to delete.
bool Prepare(std::int32_t current) {
    ZkdState& s = Zkd();
    if (s.count == 0 || current < 0 || current >= static_cast<std::int32_t>(s.count)) {
        return false;
    }
    if (!ListEntryPath(ToIndex(current), s.deletePath)) {
        s.deletePath[0] = '\0';
        return false;
    }
    ListFillStatus(ToIndex(current), 1);
    s.deleteAttr = ListRecord(ToIndex(current))->attr;
    s.deleteIdentity = ListIdentity(ToIndex(current));
    if ((s.deleteAttr & kAttrDirectory) != 0) {
        const char* separator = std::strrchr(s.deletePath, '\\');
        if (separator == nullptr || separator[1] == '.') {
            s.deletePath[0] = '\0';
            return false;
        }
    }
    return true;
}

// Shows the prompt and waits for one key; true when it was Del.
bool Confirm() {
    ZkdState& s = Zkd();
    const std::uint16_t row = U16(s.barRow);
    const std::uint16_t col = U16(s.listColumn + kPromptOffset);
    ScrFillAttr(&s.colours.prompt, kPromptEmphasis, row, col, 0);
    ScrWriteChars(kPrompt, 32, row, col, 0);
    VioSetCurPos(row, U16(col + kPromptEmphasis), 0);
    ScrShow();
    bool confirmed = KeyRead(0) == kKeyDel;
    const char blank = ' ';
    ScrFillAttr(&s.colours.bar, kPromptEmphasis, row, col, 0);
    ScrFillChar(&blank, 32, row, col, 0);
    ListHighlight();
    return confirmed;
}

// The delete itself, of the host file the entry was listed from and no other: null on
// success, otherwise the message. stale tells that the entry is not that file any more (gone,
// or another file under its name), so that the list is read again.
const char* Remove(bool& stale) {
    ZkdState& s = Zkd();
    const char* message = nullptr;
    stale = false;
    if (s.deletePath[0] == '\0') {
        message = "error - delFile()";
    } else if ((s.deleteAttr & kAttrDirectory) != 0) {
        Result rc = PlatRmDirListed(s.deletePath, s.deleteIdentity);
        if (rc != kNoError) message = "error - directory not empty";
        stale = rc == kErrFileNotFound || rc == kErrPathNotFound;
    } else if (Result rc = PlatDeleteListed(s.deletePath, s.deleteIdentity)) {
        message = (s.deleteAttr & kAttrReadOnly) != 0 ? "error - file marked read only"
                                                       : "error - file was not deleted";
        stale = rc == kErrFileNotFound || rc == kErrPathNotFound;
    }
    s.deletePath[0] = '\0';
    return message;
}

// Keys typed while the delete ran (a held Del among them) are thrown away until none has
// come for 100 ms.
void DiscardTypedAhead() {
    do {
        KbdFlushBuffer(0);
        DosSleep(100);
    } while (KeyRead(1) != 0);
}

}  // namespace

void DeleteCurrent() {
    ZkdState& s = Zkd();
    std::int32_t current = ListCurrent();
    if (current < 0 || !Prepare(current)) return;
    if (!Confirm()) {
        s.deletePath[0] = '\0';
        return;
    }
    bool stale = false;
    if (const char* message = Remove(stale)) {
        if (stale) {
            // What the list shows is not there any more: it shows the directory as it is now.
            ListRead();
            ListRedraw();
        }
        std::strcpy(s.message, message);
        ScrWriteChars(message, U16(std::strlen(message)), U16(s.barRow),
                      U16(s.listColumn + kMessageOffset), 0);
        s.previousBarRow = s.barRow;
        ScrShow();
        ZkdBeep();
        return;
    }
    ListRead();
    ListRedraw();
    DiscardTypedAhead();
}

}  // namespace zk
