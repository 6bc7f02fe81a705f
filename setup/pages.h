// setup's setting pages: switches, choices and sizes; directories; printer options. Each
// takes no arguments and returns the key that ended it (also in LastKey).
#pragma once

#include <cstdint>

#include "toolkit/keys.h"

namespace zk {

// Switches, choices and sizes (all stored in TOG= fields, the query path in QPATH=).
KeyCode PageInsertTypeoverMode();
KeyCode PageCursorShape();
KeyCode PageVideoZoom();
KeyCode PageShowChangeLines();
KeyCode PageAutoPrompt();
KeyCode PageAutoIndent();
KeyCode PageTabCharacterProcessing();
KeyCode PageTabKeyAction();
KeyCode PageShowHideMargin();
KeyCode PageQueryMethod();
KeyCode PageIgnoreCaseQuery();
KeyCode PageQueryMarks();
KeyCode PageMaximumQueryLength();
KeyCode PageQueryPath();
KeyCode PageWordProcessorFiles();
KeyCode PageIgnoreCaseSearch();
KeyCode PageRegularExpressionSearch();
KeyCode PageClipboardSize();
KeyCode PageCacheSize();
KeyCode PageChangeBufferSize();
KeyCode PageAutoSave();
KeyCode PageRestoreLastSession();

// Directories.
KeyCode PageBackupFiles();
KeyCode PageBackupDirectory();
KeyCode PageRestoreDirectory();
KeyCode PageMacroDirectory();
KeyCode PageTempDirectory();

// 0 when the path is usable as a directory; the file system's error for a bad drive; 1 when
// it is not found or is not a directory.
int DirectoryCheck(const char* path);
// 0 when the directory exists or was created (after asking); -1 or the file system's error
// otherwise. message receives "Invalid Drive." or "Unable to create directory." when that
// failure is to be shown, and is empty when the user declined.
int DirectoryEnsure(const char* path, std::uint16_t row, std::uint16_t col, char* message);
// Shows the text of EditBuffer in an error box, sounds the tone and waits.
void ShowDirectoryError(std::uint16_t row, std::uint16_t col);

// Printer options.
KeyCode PagePrinterOptions();

// The leading decimal number of a text: blanks and tabs skipped, an optional sign, digits up
// to the first other character; 0 without digits. Saturates far outside any page's range.
long ParseLeadingNumber(const char* text);

}  // namespace zk
