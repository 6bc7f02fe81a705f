// setup's setting pages: switches, choices and sizes; directories; printer options. Each is
// a record (setup/page.h); called, it runs and returns the key that ended it (also in LastKey).
#pragma once

#include <cstdint>

#include "setup/page.h"
#include "toolkit/keys.h"

namespace zk {

// Switches, choices and sizes (all stored in TOG= fields, the query path in QPATH=).
extern const Page PageInsertTypeoverMode;
extern const Page PageCursorShape;
extern const Page PageVideoZoom;
extern const Page PageShowChangeLines;
extern const Page PageAutoPrompt;
extern const Page PageAutoIndent;
extern const Page PageTabCharacterProcessing;
extern const Page PageTabKeyAction;
extern const Page PageShowHideMargin;
extern const Page PageQueryMethod;
extern const Page PageIgnoreCaseQuery;
extern const Page PageQueryMarks;
extern const Page PageMaximumQueryLength;
extern const Page PageQueryPath;
extern const Page PageWordProcessorFiles;
extern const Page PageIgnoreCaseSearch;
extern const Page PageRegularExpressionSearch;
extern const Page PageClipboardSize;
extern const Page PageCacheSize;
extern const Page PageChangeBufferSize;
extern const Page PageAutoSave;
extern const Page PageRestoreLastSession;

// Directories.
extern const Page PageBackupFiles;
extern const Page PageBackupDirectory;
extern const Page PageRestoreDirectory;
extern const Page PageMacroDirectory;
extern const Page PageTempDirectory;

// 0 when the path is usable as a directory; the file system's error for a bad drive; 1 when
// it is not found or is not a directory.
int DirectoryCheck(const char* path);
// Room for the message of DirectoryEnsure, its end included.
constexpr std::uint16_t kDirectoryMessageSize = 32;
// 0 when the directory exists or was created (after asking); -1 or the file system's error
// otherwise. message (kDirectoryMessageSize bytes) receives "Invalid Drive." or "Unable to
// create directory." when that failure is to be shown, and is empty when the user declined.
int DirectoryEnsure(const char* path, std::uint16_t row, std::uint16_t col, char* message);
// Shows the message (at most 39 characters of it) in an error box, sounds the tone and waits.
void ShowDirectoryError(std::uint16_t row, std::uint16_t col, const char* message);

// Printer options.
extern const Page PagePrinterOptions;

// The keyboard: the standard keyboard choice and the keyboard maps.
extern const Page PageStandardKeyboard;
extern const Page PageKeyboardMap;
// Creates the standard map ZK2 (the built-in binding with Ins and ShiftIns exchanged) unless
// a valid one exists.
void CreateStandardMap();

// The leading decimal number of a text: blanks and tabs skipped, an optional sign, digits up
// to the first other character; 0 without digits. Saturates far outside any page's range.
long ParseLeadingNumber(const char* text);

}  // namespace zk
