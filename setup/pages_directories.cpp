// The directory settings: backup options and directory, restore, temporary and macro
// directories, and the check that every typed directory goes through.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process.h"
#include "platform/console.h"
#include "setup/menu.h"
#include "setup/page.h"
#include "setup/pages.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "setup/stores.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

// One body, RunDirectoryPage, runs the directory records: it puts the stored line, or a default
// built from the Z directory, into the shared EditBuffer, lets the user edit it and hands the text
// to DirectoryEnsure, which checks the path and offers to create it. A path that passes is written
// to its settings line; a refused one leaves the line as it was. The backup option has no field of
// its own but is read from the state of the BAK line, which also decides whether the backup
// directory page appears.
const char kDirectoryFooter[] = " PgUp PgDn Esc ";
const char kBackupFooter[] = " \x18 \x19 PgUp PgDn Esc ";
const char kEnsureFooter[] = " \x1B \x1A Esc ";
constexpr std::uint16_t kFieldColumn = 32;
constexpr std::uint16_t kFieldWidth = kDirectoryWidth;
// The system's error for a drive whose disk it cannot read; reported like a bad drive letter.
constexpr int kErrNotDosDisk = 26;

// The directory offered when a line is absent or empty, built from the Z directory.
std::string DefaultDirectory(DirectoryDefault kind) {
    // The separator is added here, so the Z directory is expected without one at its end: "C:\ZK"
    // gives "C:\ZK\BAK", and a root held as "C:" gives "C:\BAK".
    std::string directory = Setup().zDirectory;
    if (kind == kDefaultBakDirectory) return directory + "\\BAK";
    if (kind == kDefaultMacDirectory) return directory + "\\MAC";
    // Z naming a drive's root ("C:\") leaves "C:", which is that drive's current directory.
    if (directory.size() == 2 && directory[1] == ':') directory += '\\';
    return directory;
}

void DrawDirectoryPage(const Page& page) { DrawPageWindow(page, kDirectoryFooter); }

void StoreDirectory(FixedKey key, const char* directory) {
    if (key != kFixedBak) {
        SettingsSetValue(key, directory);
        return;
    }
    // The backup line keeps its key as it was read; only the value is replaced.
    const char* line = SettingsLine(kFixedBak);
    const char* equals = std::strchr(line, '=');
    // A line read as "Bak=C:\OLD" yields "Bak=", the + 1 keeping the equals sign. The copy is made
    // before SettingsSetLine replaces the line it came from. A line without an equals sign, such
    // as an empty one, gets the key BAK=.
    std::string text = equals ? std::string(line, static_cast<std::size_t>(equals - line + 1))
                              : std::string("BAK=");
    text += directory;
    SettingsSetLine(kFixedBak, text.c_str());
}


}  // namespace

int DirectoryCheck(const char* path) {
    // "." is accepted without a search and stored as typed, which the restore directory relies on
    // to mean the current directory of each session.
    if (std::strcmp(path, ".") == 0) return 0;
    if (path[0] != '\0' && path[1] == ':') {
        int letter = std::toupper(static_cast<unsigned char>(path[0]));
        // Drives are numbered from 1 for A, so "c:\work" asks for drive 3. The cast to unsigned
        // char keeps toupper defined for characters above 127.
        auto drive = static_cast<std::uint16_t>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1
                                                                               : 0xFF);
        char current[260];
        std::uint16_t length = sizeof current;
        // The drive is queried for its error code; the directory text it returns is not used.
        // Passing the code on is what lets DirectoryBadDrive tell a bad drive from a missing
        // directory.
        if (Result r = DosQCurDir(drive, current, &length)) return r;
        // A root such as "C:\" has no directory entry of its own for the search below to find, so
        // a drive that answers is enough.
        if (std::strlen(path) == 3) return 0;
    }
    // A pattern is no directory, even where it matches one.
    if (std::strpbrk(path, "*?")) return 1;
    HDir dir = kHdirCreate;
    FileFindBuf found{};
    std::uint16_t count = 1;
    Result r = DosFindFirst(path, &dir, kAttrDirectory, &found, sizeof found, &count, 0);
    if (r != 0) return 1;
    DosFindClose(dir);
    // Asking for kAttrDirectory adds directories to the search but does not leave out ordinary
    // files, so the attribute of the match is tested as well.
    return count == 1 && (found.attr & kAttrDirectory) ? 0 : 1;
}

// The same box serves both failures. On a bad drive it is drawn without a question and the message
// is set; otherwise the user is asked, and a message appears only if the creation fails. A caller
// tells a refusal by the user from a failure by the empty message.
int DirectoryEnsure(const char* path, std::uint16_t row, std::uint16_t col, char* message) {
    message[0] = '\0';
    int check = DirectoryCheck(path);
    if (check == 0) return 0;
    static const char* const lines[] = {"The directory ", " ", "was not found.  Create? ", ""};
    DrawWindow(row, col, static_cast<std::uint16_t>(row + 4), static_cast<std::uint16_t>(col + 45),
               SetupAttrs.slot[kSlotPage], lines, nullptr, 0, kEnsureFooter);
    ScrWriteChars(path, static_cast<std::uint16_t>(std::strlen(path)),
                  static_cast<std::uint16_t>(row + 2), static_cast<std::uint16_t>(col + 2), 0);
    ScrShow();
    int result;
    if (DirectoryBadDrive(check)) {
        std::snprintf(message, kDirectoryMessageSize, "%s", "Invalid Drive.");
        result = -1;
    } else {
        std::uint16_t choice = ChooseTwo(static_cast<std::uint16_t>(row + 3),
                                         static_cast<std::uint16_t>(col + 23), "Yes", "No", 0);
        // Esc leaves without an answer, so it counts as No whatever label was selected.
        if (choice != 0 || LastKey == kKeyEsc) {
            result = -1;
        } else {
            result = DirectoryCreate(path, message);
        }
    }
    // The box has covered part of the screen, so the menu is drawn again on each way out; a caller
    // that still needs its page window must redraw it.
    RedrawMenu();
    return result;
}

bool DirectoryBadDrive(int check) { return check == kErrInvalidDrive || check == kErrNotDosDisk; }

// The message is written on failure and left untouched on success, so the caller empties it first,
// as DirectoryEnsure does.
int DirectoryCreate(const char* path, char* message) {
    if (Result r = DosMkDir(path, 0)) {
        std::snprintf(message, kDirectoryMessageSize, "%s", "Unable to create directory.");
        return r;
    }
    return 0;
}

void ShowDirectoryError(std::uint16_t row, std::uint16_t col, const char* message) {
    // A framed box of three rows and 42 columns, without title or footer.
    DrawWindow(row, col, static_cast<std::uint16_t>(row + 2), static_cast<std::uint16_t>(col + 41),
               SetupAttrs.slot[kSlotEmphasis], nullptr, nullptr, 0, nullptr);
    std::size_t length = std::strlen(message);
    // With the text starting at col + 2, 39 characters end at col + 40, just inside the frame at
    // col + 41.
    if (length > 39) length = 39;
    ScrWriteCharsAttr(message, static_cast<std::uint16_t>(length),
                      static_cast<std::uint16_t>(row + 1), static_cast<std::uint16_t>(col + 2),
                      &SetupAttrs.slot[kSlotPage], 0);
    ScrShow();
    Beep();
    DosSleep(Setup().errorPauseMs);
}

// ---- The directory pages: one record each, help lines above --------------------------------

std::string DirectoryShown(const Page& page) {
    const char* value = SettingsValue(page.line);
    // An absent line and an empty one both show the default, which is then stored if the user
    // leaves with PgUp or PgDn and the check passes.
    return value && *value ? std::string(value) : DefaultDirectory(page.directoryDefault);
}

void DirectoryStore(const Page& page, const char* directory) { StoreDirectory(page.line, directory); }

KeyCode RunDirectoryPage(const Page& page) {
    static const KeyCode exitKeys[] = {kKeyEsc, kKeyPgDn, kKeyPgUp};
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", DirectoryShown(page).c_str());
    DrawDirectoryPage(page);
    ScrFillAttr(&SetupAttrs.slot[kSlotField], page.width, page.row, page.col, 0);
    EditLine(page.row, page.col, page.width, exitKeys, 3, nullptr);
    // Esc leaves before the check, so nothing is created or stored.
    if (LastKey == kKeyEsc) return kKeyEsc;

    // The dialog in DirectoryEnsure reads keys too and changes LastKey, so the key that ended the
    // edit is saved here and put back at the end.
    const KeyCode key = LastKey;
    const std::string typed = EditBuffer;
    char message[kDirectoryMessageSize];
    int result = DirectoryEnsure(typed.c_str(), page.checkRow, page.col, message);
    if (result == 0) {
        DirectoryStore(page, typed.c_str());
    } else if (message[0] != '\0') {
        // DirectoryEnsure has redrawn the menu, so the page goes back on the screen before the
        // error box is laid over it.
        DrawDirectoryPage(page);
        ShowDirectoryError(page.checkRow, page.col, message);
    }
    // The sequence moves on with the key that ended the edit, even when the value was refused.
    LastKey = key;
    return key;
}

namespace {

// Only a special backup directory (option B) has a page; otherwise the sequence passes it.
bool NoSpecialBackupDirectory() {
    // No value means backups beside the file, an empty one means no backups. The condition is
    // tested each time the page is called, so a newly stored option takes effect at once.
    const char* value = SettingsValue(kFixedBak);
    return !value || !*value;
}

}  // namespace

// An empty string ends the list, so a blank row has to be a single space. The window starts at row
// 2 and the first line is at row 3, which puts the "Specify" line at row 7 and the field at row 8;
// adding a line means moving FieldAt too.
const char* const kBackupDirectoryHelp[] = {
    " ",
    "You have chosen to keep backup files in",
    "a special backup directory.",
    " ",
    "Specify the backup directory name:",
    "",
};
const Page PageBackupDirectory = DirectoryPage(" backup directory ", kBackupDirectoryHelp)
                                     .FieldAt(8, kFieldColumn, kFieldWidth).CheckAt(8)
                                     .Stores(kFixedBak).Offers(kDefaultBakDirectory)
                                     .SkippedWhen(NoSpecialBackupDirectory);

const char* const kRestoreDirectoryHelp[] = {
    " ",
    "The restore directory is where Zk keeps",
    "the file Z.RES.  This file is used for",
    "recovering from an abnormal exit and for",
    "continuing a previous editing session.",
    " ",
    "Specify a restore directory:",
    " ",
    " ",
    "If you enter '.' as the restore directory,",
    "the Z.RES file for each session is saved",
    "in the current directory.  This creates a",
    "unique restore file for each working",
    "directory.",
    "",
};
const Page PageRestoreDirectory =
    DirectoryPage(" auto-restore directory ", kRestoreDirectoryHelp)
        .FieldAt(10, kFieldColumn, kFieldWidth).CheckAt(11).Stores(kFixedRes)
        .Offers(kDefaultZDirectory);

const char* const kTempDirectoryHelp[] = {
    " ",
    "Zk creates temporary files which are",
    "kept in a special directory.  These files",
    "are normally deleted when you end a",
    "session.",
    " ",
    "Specify a temp directory name:",
    " ",
    " ",
    "WARNING: If you specify a RAM disk as the",
    "temporary directory Zk may not be able to",
    "auto-restore a session aborted by system",
    "failure.",
    "",
};
const Page PageTempDirectory = DirectoryPage(" temporary directory ", kTempDirectoryHelp)
                                   .FieldAt(10, kFieldColumn, kFieldWidth).CheckAt(11)
                                   .Stores(kFixedTemp).Offers(kDefaultZDirectory);

const char* const kMacroDirectoryHelp[] = {
    " ",
    "Macro files and macro sets are kept",
    "in the macro directory.",
    " ",
    "Specify the macro directory name:",
    "",
};
const Page PageMacroDirectory = DirectoryPage(" macro directory ", kMacroDirectoryHelp)
                                    .Bottom(20).FieldAt(8, kFieldColumn, kFieldWidth).CheckAt(9)
                                    .Stores(kFixedMac).Offers(kDefaultMacDirectory);

// ---- The backup options --------------------------------------------------------------------

namespace {

const char* const kBackupFilesHelp[] = {
    " ",
    "The backup options are:",
    " ",
    " A  make backups in same directory as the",
    "    file being edited",
    " ",
    " B  make backups in a special backup",
    "    directory",
    " ",
    " C  do not make backup files.",
    " ",
    "",
};

KeyCode ChooseBackupOption(const Page& page) {
    // These are the rows of the A, B and C lines in the help text, and their order must match the
    // option values 0, 1 and 2.
    static const std::uint16_t kOptionRows[] = {6, 9, 12};
    std::uint16_t option = BackupOptionShown();
    DrawPageWindow(page, kBackupFooter);
    // The bar covers " A ", " B " or " C ", the cursor on the letter.
    LightBar bar;
    bar.count = 3;
    bar.rows = kOptionRows;
    bar.col = kFieldColumn;
    bar.width = 3;
    bar.cursorOffset = 1;
    KeyCode key = RunLightBar(bar, option);
    if (key == kKeyEsc) return key;
    BackupOptionStore(option);
    return key;
}

}  // namespace

const Page PageBackupFiles = CustomPage(" backup files ", ChooseBackupOption).Help(kBackupFilesHelp);

namespace {
enum : std::uint16_t { kSameDirectory, kSpecialDirectory, kNoBackups };
}  // namespace

// One line holds three states: no BAK line is option A, "BAK=" with nothing after it is C, and
// "BAK=C:\ZK\BAK" is B.
std::uint16_t BackupOptionShown() {
    const char* value = SettingsValue(kFixedBak);
    return !value ? kSameDirectory : (*value ? kSpecialDirectory : kNoBackups);
}

void BackupOptionStore(std::uint16_t option) {
    if (option == kSameDirectory) {
        SettingsSetLine(kFixedBak, "");
    } else if (option == kNoBackups) {
        SettingsSetLine(kFixedBak, "BAK=");
    } else {
        const char* value = SettingsValue(kFixedBak);
        // Choosing B again keeps a directory already named. Going through A or C first drops it,
        // and B then starts from the default.
        if (!value || !*value) {
            SettingsSetValue(kFixedBak, DefaultDirectory(kDefaultBakDirectory).c_str());
        }
        // Usually there already; a failure shows on the backup directory page.
        const char* directory = SettingsValue(kFixedBak);
        if (directory && *directory) DosMkDir(directory, 0);
    }
}

}  // namespace zk
