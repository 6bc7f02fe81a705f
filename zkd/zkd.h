// Zkd, the directory display: its entry function, its program-wide state, and the start-up
// and exit steps that the list, the delete and the viewers share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/types.h"

namespace zk {

// The program's entry: returns the exit status (0 after Esc, 1 after a start-up error).
int ZkdMain(int argc, char** argv);

// Sends the error text of a failed run into *sink instead of standard error (null: back to
// standard error). For tests that run the program in-process.
void ZkdCaptureErrors(std::string* sink);

// Returns the program-wide state to its start and frees the list memory.
void ZkdReset();

// The list memory: blocks of 64 KB obtained one after another as the directory needs them,
// each holding kBlockRecords records from its start, so that a directory of any size is
// listed whole. The first block's reserved area behind its records is the sort's work area.
constexpr std::uint32_t kRecordSize = sizeof(FileFindBuf);
constexpr std::uint32_t kBlockRecords = 1800;
constexpr std::uint32_t kListWorkOffset = kBlockRecords * kRecordSize;
constexpr std::uint32_t kListBlockSize = 65536;
static_assert(kListWorkOffset + 298 <= kListBlockSize, "the sort's work area fits behind the records");

// Sort orders.
enum : std::uint16_t { kOrderNone = 0, kOrderName = 1, kOrderExtension = 2, kOrderDate = 3 };

// Longest search path, directory and pattern (characters, without the NUL).
constexpr std::size_t kMaxSearchPath = 79;

// A screen row, column or count, which the caller knows to fit in 16 bits.
template <typename Number>
constexpr std::uint16_t U16(Number value) {
    return static_cast<std::uint16_t>(value);
}

// An entry index that the caller knows to be 0 or more.
constexpr std::uint32_t ToIndex(std::int32_t index) { return static_cast<std::uint32_t>(index); }

// The colour table, one attribute per role.
struct ZkdColours {
    std::uint8_t list;    // window frame, title base, list text
    std::uint8_t header;  // "path: " line, file count, key footer
    std::uint8_t bar;     // light bar
    std::uint8_t prompt;  // emphasis of the delete prompt
    std::uint8_t help;    // help window
};
constexpr ZkdColours kZkdColour{0x1F, 0x1E, 0x71, 0x74, 0x2F};
constexpr ZkdColours kZkdMono{0x07, 0x07, 0x70, 0x0F, 0x2F};

// A framed window: the whole-screen list, or the help window.
struct ListWindow {
    std::uint16_t top = 0;
    std::uint16_t height = 25;
    std::uint16_t left = 0;
    std::uint16_t width = 80;
    std::int32_t topIndex = 0;         // entry on the first list row (list window only)
    const char* title = nullptr;
    const char* const* lines = nullptr;  // ends with an empty string, like a LineList
    std::uint16_t lineCount = 0;
    const char* footer = nullptr;
    std::uint8_t attr = 0x1F;
};

struct ZkdState {
    // Start-up.
    std::uint16_t rows = 25;
    std::uint16_t columns = 80;
    std::uint8_t exitCell[2] = {' ', 0x07};
    char errorText[81] = "";
    std::uint16_t initialOrder = kOrderNone;
    char searchPath[kMaxSearchPath + 1] = "";
    char directory[kMaxSearchPath + 1] = "";
    char pattern[kMaxSearchPath + 1] = "";
    bool colour = true;
    ZkdColours colours = kZkdColour;
    bool screenOpen = false;
    bool listShown = false;  // the list has been drawn: the exit path blanks the bottom row

    // List memory: its blocks in order (the first one is held whenever the list is), and the
    // number of records in them.
    std::vector<std::uint8_t*> listBlocks;
    std::uint32_t count = 0;

    // View.
    ListWindow window;
    std::int32_t barRow = 2;
    std::int32_t previousBarRow = 2;
    std::uint16_t listColumn = 1;
    std::int32_t rememberedIndex = 0;
    std::uint16_t order = kOrderNone;
    char message[81] = "";

    // Delete.
    char deletePath[kMaxSearchPath + 1] = "";
    std::uint16_t deleteAttr = 0;
    FoundIdentity deleteIdentity;

    std::string* errorSink = nullptr;
};
ZkdState& Zkd();

// Sets the error text that a failed run prints.
void ZkdSetError(const char* text);

// Initialisation step: raise the priority, open the screen copy and read the mode (full form
// only), obtain the list memory. false after a failure, with the error text set.
bool ZkdInit(bool fullForm);
// Obtains one more block of list memory; false when the system has none.
bool ZkdGrowList();
// Frees every block of list memory; the list is empty afterwards.
void ZkdFreeList();
// Release step: free the list memory and lower the priority again.
void ZkdRelease();
// Exit path: returns the code for the process to end with.
int ZkdExit(int code);

// Command line: the arguments after the program name. Sets the path text (at most
// pathSize - 1 characters) and the initial order; false with the error text set.
bool ZkdParseArgs(int argc, char** argv, char* path, std::size_t pathSize,
                  std::uint16_t* order);
// Expands the path into the search path, the directory and the pattern of the
// state; false with the error text set.
bool ZkdResolvePath(const char* path);

}  // namespace zk
