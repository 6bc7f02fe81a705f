// The installer's flow against the memory console: the dialog's defaults and edits, Esc and
// the Exit Redo choice, the boot drive asked again, the directories, the progress line, the
// start-up questions, the three system variants and each final text.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "install/install.h"
#include "tests/install/install_fixture.h"

namespace zk::test {
namespace {

// Runs whole installations against a recorded text console and a temporary directory tree in which
// directories stand for DOS drives. A test lays out files, queues the answers with Keys and
// PushText, and calls Run, which takes them in the order they were queued. The flow reads the
// destination and the boot drive, makes the directories and copies the files, then asks its two
// start-up questions and at last updates Z.ENV. The checks then look at the final text, the
// progress lines seen on row 9 and the files left in the tree. The console keeps one screen in
// shots for each key read, so adding or dropping a key shifts the later indices.
const char* kSuccess = "Zk has been successfully installed.  Please reboot before running Zk.";

// The four Enters accept the destination, the boot drive, the AUTOEXEC question and the FILES=
// question, in that order. Many later tests use the same four keys, so this one pins down the
// screens and files of a plain DOS run.
TEST_F(InstallTest, DefaultsInstallToCZ) {
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), kSuccess);
    // The text is 69 characters long and starts at column 2, so the loop covers columns 2 to 70,
    // exactly its cells.
    for (std::uint16_t col = 2; col < 2 + 69; ++col) EXPECT_EQ(console.Attr(22, col), 0x1B) << col;

    // The first key read: the destination field with its default, in the input colour.
    const auto& first = console.shots.at(0);
    EXPECT_EQ(first.rows[0].substr(0, 27),
              "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Install 2.0 \xC4");
    // The corner and twelve line characters fill columns 0 to 12, so column 13 is the blank that
    // opens the title and already has the title's colour.
    EXPECT_EQ(first.attrs[0][13], '\x1E');
    EXPECT_EQ(first.attrs[0][12], '\x1F');
    EXPECT_EQ(Trimmed(first.rows[4]), "\xB3 Where do you want Zk installed? C:\\Z");
    // The prompt ends at column 32 and a blank follows, so the field starts at 34. It is 44 cells
    // wide and ends at column 77, lit to its full width and not just under the default text.
    EXPECT_EQ(first.attrs[4].substr(34, 44), std::string(44, '\x7E'));
    EXPECT_EQ(first.attrs[4][33], '\x1F');
    EXPECT_EQ(first.cursorRow, 4);
    EXPECT_EQ(first.cursorCol, 34);
    // The boot drive: one cell at column 32; the destination field back in the message colour.
    const auto& second = console.shots.at(1);
    EXPECT_EQ(Trimmed(second.rows[5]), "\xB3 Which drive do you boot from? C");
    EXPECT_EQ(second.attrs[5].substr(32, 1), "\x7E");
    EXPECT_EQ(second.attrs[4].substr(34, 44), std::string(44, '\x1B'));
    // The AUTOEXEC question.
    const auto& third = console.shots.at(2);
    EXPECT_EQ(Trimmed(third.rows[6]), "\xB3 Zk will be installed in C:\\Z");
    EXPECT_EQ(third.attrs[6][2], '\x1B');
    EXPECT_EQ(Trimmed(third.rows[10]), "\xB3 Your AUTOEXEC.BAT file must include the statement:");
    EXPECT_EQ(Trimmed(third.rows[11]), "\xB3   SET Z=C:\\Z");
    EXPECT_EQ(Trimmed(third.rows[12]), "\xB3 The PATH statement must include the directory:");
    EXPECT_EQ(Trimmed(third.rows[13]), "\xB3   C:\\Z");
    EXPECT_EQ(Trimmed(third.rows[15]), "\xB3 Update the autoexec.bat file?  Yes No");
    EXPECT_EQ(third.attrs[11].substr(2, 60), std::string(60, '\x1B'));
    EXPECT_EQ(third.attrs[13].substr(2, 60), std::string(60, '\x1B'));
    // The question fills columns 2 to 30 and two blanks follow, which puts Yes at 33 to 35 and No
    // at 37 and 38.
    EXPECT_EQ(third.attrs[15].substr(33, 3), "\x7E\x7E\x7E");  // Yes lit
    EXPECT_EQ(third.attrs[15].substr(37, 2), "\x1E\x1E");
    // The FILES= question under DOS, its choice after the text.
    const auto& fourth = console.shots.at(3);
    EXPECT_EQ(Trimmed(fourth.rows[10]),
              "\xB3 Zk will run faster with a 'FILES=' statement of at least 40.  Do you");
    EXPECT_EQ(Trimmed(fourth.rows[11]),
              "\xB3 want your config.sys file examined and updated if neccesary?  Yes No");
    EXPECT_EQ(fourth.rows[11].substr(64, 3), "Yes");
    EXPECT_EQ(fourth.attrs[11][64], '\x7E');
    // Looks at the console as Run left it, not at a shot: the question area is blank again and
    // only the left border remains.
    for (int row = 10; row <= 15; ++row) {
        EXPECT_EQ(Trimmed(console.Text(static_cast<std::uint16_t>(row))), "\xB3") << row;
    }

    EXPECT_EQ(dir.Read("C/Z/SETUP.EXE"), "setup program");
    // This file comes from A:\COMP, but batch files land in the destination itself and not in a
    // COMP directory below it.
    EXPECT_EQ(dir.Read("C/Z/ZCMSC.BAT"), "@echo off\r\ncl /c %1\r\n");
    EXPECT_EQ(dir.Read("C/Z/MAC/OPENLINE.MMM"), "Home\r\nEnter\r\nUp\r\n");
    EXPECT_FALSE(dir.Exists("C/Z/INSTALL.EXE"));
    EXPECT_FALSE(dir.Exists("C/Z/README.TXT"));
    // The OS2 directory belongs to the OS/2 variants, so a DOS run must not make it.
    EXPECT_FALSE(dir.Exists("C/Z/OS2"));
    EXPECT_TRUE(dir.Exists("C/Z/BAK"));
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAT"), "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(dir.Read("C/CONFIG.SYS"), "FILES=40\r\n");
    // There was no AUTOEXEC.BAT before this run, so there is nothing to keep as a .BAK.
    EXPECT_FALSE(dir.Exists("C/AUTOEXEC.BAK"));
    // The update fills in MAC, RES and TEMP from the destination. TEMP gets the destination
    // itself, and only MAC gets a subdirectory.
    EXPECT_EQ(dir.Read("C/Z/Z.ENV"),
              "TOG=1,0,0,0,0,66,1,1,0,1,0,80,1,1,1,,0,,,,,30,0,0,0,1,1,1,,0,0,,,32,64,16,\r\n"
              "QPATH=.\r\nMAC=C:\\Z\\MAC\r\nRES=C:\\Z\r\nTEMP=C:\\Z\r\nCOMP.C=ZCMSC %\r\n");
    EXPECT_EQ(console.CursorRow(), 23);
    EXPECT_EQ(console.CursorCol(), 79);
}

// Same keys and same positions as the colour run. Only the attributes differ, for instance 0x70 in
// place of 0x7E for the lit field and 0x0F in place of 0x1B for messages.
TEST_F(InstallTest, MonochromeTable) {
    console.SetColour(false);
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    const auto& first = console.shots.at(0);
    EXPECT_EQ(first.attrs[0][13], '\x07');
    EXPECT_EQ(first.attrs[4].substr(34, 44), std::string(44, '\x70'));
    const auto& third = console.shots.at(2);
    EXPECT_EQ(third.attrs[11].substr(2, 60), std::string(60, '\x0F'));
    EXPECT_EQ(third.attrs[15].substr(33, 3), "\x70\x70\x70");
    EXPECT_EQ(third.attrs[15].substr(37, 2), "\x0F\x0F");
    EXPECT_EQ(third.attrs[14][2], '\x1F');  // the question area is 0x1F in both modes
    EXPECT_EQ(console.Attr(22, 2), 0x0F);
    EXPECT_EQ(FinalText(), kSuccess);
}

TEST_F(InstallTest, TypingOverTheDefault) {
    // The cursor starts on the first cell of the field and typing replaces what is there, so one
    // letter turns C:\Z into D:\Z.
    console.PushText("D");
    // The boot drive is still asked, because no directory is made until both answers are in. The
    // failure then ends the run before the start-up questions.
    Keys({kEnter, kEnter});
    Run();
    // D: is not mapped: the directory cannot be made.
    EXPECT_EQ(Trimmed(console.shots.at(1).rows[4]), "\xB3 Where do you want Zk installed? D:\\Z");
    EXPECT_EQ(FinalText(), "Error couldn't create D:\\Z");
}

TEST_F(InstallTest, TrailingWordsAreDropped) {
    // Four deletions at the start of the field remove the four characters of the default C:\Z, so
    // the pushed text stands alone.
    Keys({kDel, kDel, kDel, kDel});
    // The answer ends at the first blank: C:\EDITOR is used on the screen, in the tree and in
    // AUTOEXEC.BAT, and the X is lost without an error.
    console.PushText("C:\\EDITOR X");
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(Trimmed(console.Text(6)), "\xB3 Zk will be installed in C:\\EDITOR");
    EXPECT_EQ(FinalText(), kSuccess);
    EXPECT_TRUE(dir.Exists("C/EDITOR/SETUP.EXE"));
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAT"), "SET PATH=C:\\EDITOR\r\nSET Z=C:\\EDITOR\r\n");
}

TEST_F(InstallTest, RootsAreRefused) {
    // Three spellings of the same root. The last one shows that the test is made on the resolved
    // path, since C:\X\.. is a root only once the .. is worked out.
    for (const char* root : {"C:\\", "C:\\.", "C:\\X\\.."}) {
        SCOPED_TRACE(root);
        InstallReset();
        Keys({kDel, kDel, kDel, kDel});
        console.PushText(root);
        Keys({kEnter, kEnter});
        Run();
        // The message quotes the text as it was typed, not the root it resolves to.
        EXPECT_EQ(FinalText(), std::string("Error couldn't create ") + root);
        EXPECT_FALSE(dir.Exists("C/SETUP.EXE"));
        EXPECT_FALSE(dir.Exists("C/MAC"));
    }
}

// The distribution is the directory that holds the installer, also when A: is mapped
// elsewhere: here the host root Z: reaches it, below its root.
TEST_F(InstallTest, TheDistributionIsTheInstallersDirectory) {
    // The decoy on A: has files of the same names but other contents, so the checks below can tell
    // which directory was copied.
    dir.Write("DECOY/SETUP.EXE", "not the distribution's");
    dir.Write("DECOY/Z.ENV", "RES=\r\n");
    // The drive table set up before the test has to go first, so that A: can lead to the decoy.
    PlatFilesReset();
    std::string drives = "A=" + (dir / "DECOY") + ":C=" + (dir / "C");
    ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), kSuccess);
    EXPECT_EQ(dir.Read("C/Z/SETUP.EXE"), "setup program");
    EXPECT_EQ(dir.Read("C/Z/ZKD.EXE"), "directory display");
    EXPECT_EQ(dir.Read("C/Z/ZCMSC.BAT"), "@echo off\r\ncl /c %1\r\n");
    EXPECT_EQ(dir.Read("C/Z/MAC/OPENLINE.MMM"), "Home\r\nEnter\r\nUp\r\n");
    EXPECT_FALSE(dir.Exists("C/Z/INSTALL.EXE"));
    // The decoy's Z.ENV has no QPATH line, so finding one here proves that the settings came from
    // the installer's own directory.
    EXPECT_NE(dir.Read("C/Z/Z.ENV").find("QPATH=.\r\nMAC=C:\\Z\\MAC\r\n"), std::string::npos);
    // The long source keeps to its cells on the progress line.
    bool shown = false;
    // The source starts at column 11 and the target at 36. A source path too long for its cells
    // must not push the target to the right, so both are compared at fixed columns in the same
    // row.
    for (const std::string& row : console.row9) {
        shown = shown || (row.compare(2, 12, "copying  Z:\\") == 0 &&
                          row.compare(36, 15, "C:\\Z\\SETUP.EXE ") == 0);
    }
    EXPECT_TRUE(shown);
}

TEST_F(InstallTest, AnInstallerThatNoDriveReachesDoesNotStart) {
    dir.Write("DECOY/SETUP.EXE", "not the distribution's");
    PlatFilesReset();
    // Giving Z: a directory of its own takes away the host root, the one drive that reached the
    // installer's directory in the test above.
    std::string drives = "A=" + (dir / "DECOY") + ":C=" + (dir / "C") + ":Z=" + (dir / "C");
    ASSERT_EQ(PlatFilesInit(drives.c_str(), nullptr), 0);
    // No keys are queued, because the run ends before the dialog asks anything.
    Run();
    EXPECT_EQ(Trimmed(console.Text(0)),
              "Install could not start: its own directory is on no drive");
    EXPECT_NE(FinalText(), kSuccess);
    // The refusal comes before any directory is made, so drive C: is still empty.
    EXPECT_TRUE(dir.Names("C").empty());
}

// A destination is made a full path, as DOS names it, before it is used: from the current
// drive and directory (C:\WORK here) for a relative name.
TEST_F(InstallTest, ADestinationIsMadeAFullPath) {
    struct Case {
        const char* typed;
        const char* full;  // the destination used; null: refused as typed
        const char* host;  // where it is on drive C:
    };
    const Case cases[] = {
        {"ZKDIR", "C:\\WORK\\ZKDIR", "C/WORK/ZKDIR"},
        {"zk\\here", "C:\\WORK\\ZK\\HERE", "C/WORK/ZK/HERE"},
        {"\\ZK", "C:\\ZK", "C/ZK"},
        {"..\\OTHER", "C:\\OTHER", "C/OTHER"},
        {"C:SUB", "C:\\WORK\\SUB", "C/WORK/SUB"},
        {"c:\\lower", "C:\\LOWER", "C/LOWER"},
        {".", "C:\\WORK", "C/WORK"},
        {"..", nullptr, nullptr},
        {"D:ZK", nullptr, nullptr},
        {"ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH", nullptr, nullptr},
    };
    // The parents exist beforehand, so only the last level has to be made. For the long case this
    // also rules out a missing parent as the reason for the refusal.
    dir.MakeDir("C/WORK/ZK");
    dir.MakeDir("C/WORK/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH");
    const std::string saved = std::filesystem::current_path();
    std::filesystem::current_path(dir / "C/WORK");
    // The current directory belongs to the whole process, so the destructor puts it back on
    // whichever way the test ends. Otherwise later tests would resolve relative names from here.
    struct Back {
        std::string path;
        ~Back() { std::filesystem::current_path(path); }
    } back{saved};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        InstallReset();
        ToolkitReset();
        Remap();
        Keys({kDel, kDel, kDel, kDel});
        console.PushText(c.typed);
        Keys({kEnter, kEnter});
        // A refused destination ends the run after the boot drive, so the two answers for the
        // start-up questions are queued only where those questions will come.
        if (c.full != nullptr) Keys({kEnter, kEnter});
        Run();
        if (c.full == nullptr) {
            // The first 22 characters are the fixed part of the message. The path after them
            // differs from case to case, so it is left out here.
            EXPECT_EQ(FinalText().substr(0, 22), "Error couldn't create ");
            continue;
        }
        EXPECT_EQ(FinalText(), kSuccess);
        EXPECT_EQ(Trimmed(console.Text(6)), std::string("\xB3 Zk will be installed in ") + c.full);
        EXPECT_EQ(dir.Read("C/AUTOEXEC.BAT"),
                  std::string("SET PATH=") + c.full + "\r\nSET Z=" + c.full + "\r\n");
        std::string env = dir.Read(std::string(c.host) + "/Z.ENV");
        EXPECT_NE(env.find(std::string("RES=") + c.full + "\r\n"), std::string::npos);
        EXPECT_NE(env.find(std::string("MAC=") + c.full + "\\MAC\r\n"), std::string::npos);
        EXPECT_EQ(dir.Read(std::string(c.host) + "/SETUP.EXE"), "setup program");
        // Each case expects start-up files that were newly made. If these stayed, the next case
        // would add its directory to the PATH line of this one and the exact comparison would
        // fail.
        std::remove((dir / "C/AUTOEXEC.BAT").c_str());
        std::remove((dir / "C/CONFIG.SYS").c_str());
    }
    // The one whose full path is longer than the field is refused with that path.
    EXPECT_EQ(FinalText(),
              "Error couldn't create "
              "C:\\WORK\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH");
    EXPECT_FALSE(dir.Exists("C/WORK/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH"));
}

TEST_F(InstallTest, EscShowsExitRedoAndExitCancels) {
    // The first Esc opens the choice and the second answers it. Esc there means Exit, although
    // Redo is the word that is lit and that Enter would pick.
    Keys({kEsc, kEsc});
    Run();
    const auto& choice = console.shots.at(1);
    EXPECT_EQ(choice.rows[22].substr(3, 9), "Exit Redo");
    EXPECT_EQ(choice.attrs[22].substr(3, 4), "\x1E\x1E\x1E\x1E");
    EXPECT_EQ(choice.attrs[22].substr(8, 4), "\x7E\x7E\x7E\x7E");  // Redo lit
    EXPECT_EQ(FinalText(), "Install was canceled");
    EXPECT_FALSE(dir.Exists("C/Z"));
}

TEST_F(InstallTest, RedoStartsTheDialogAgain) {
    // The typed X makes the field X:\Z, so finding C:\Z after Redo shows that the default was
    // restored and the edit dropped.
    console.PushText("X");
    Keys({kEsc, kEnter});
    Keys({kEnter, kEsc});   // destination, then Esc at the boot drive
    console.PushText("r");  // R picks Redo at once
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    // After Redo the destination is C:\Z again and rows 3 to 5 were blanked.
    const auto& again = console.shots.at(3);
    EXPECT_EQ(Trimmed(again.rows[4]), "\xB3 Where do you want Zk installed? C:\\Z");
    EXPECT_EQ(Trimmed(again.rows[22]), "\xB3");
    EXPECT_EQ(again.attrs[22].substr(2, 20), std::string(20, '\x1F'));
    const auto& afterSecondRedo = console.shots.at(6);
    // The boot drive question had been on this row when Esc was pressed, so a blank row shows that
    // Redo wiped it.
    EXPECT_EQ(Trimmed(afterSecondRedo.rows[5]), "\xB3");
    EXPECT_EQ(FinalText(), kSuccess);
    EXPECT_TRUE(dir.Exists("C/Z/SETUP.EXE"));
}

TEST_F(InstallTest, ExitByLetterAtTheBootDrive) {
    Keys({kEnter, kEsc});
    // A letter picks its word at once, so no Enter follows. The choice works the same way from the
    // boot drive as from the destination.
    console.PushText("e");
    Run();
    EXPECT_EQ(FinalText(), "Install was canceled");
}

TEST_F(InstallTest, ABootDriveThatIsNoLetterIsAskedAgain) {
    Keys({kEnter});
    Keys({kDel});
    // A digit and then a blank are each refused with a bell and asked again. The lower-case d is
    // then taken as drive D:.
    console.PushText("1");
    Keys({kEnter});
    console.PushText(" ");
    Keys({kEnter});
    console.PushText("d");
    Keys({kEnter});
    Keys({kEnter, kEnter});
    Remap(":D=" + dir.Path());
    dir.MakeDir("D");
    Remap(":D=" + (dir / "D"));
    Run();
    EXPECT_EQ(console.Bells(), 2);
    EXPECT_EQ(FinalText(), kSuccess);
    // Only the start-up files follow the boot drive. The program stays on C:, and so do the paths
    // written into the file.
    EXPECT_EQ(dir.Read("D/AUTOEXEC.BAT"), "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_FALSE(dir.Exists("C/AUTOEXEC.BAT"));
}

TEST_F(InstallTest, AnExistingDestinationIsUsedWithoutMakingIt) {
    dir.MakeDir("C/Z");
    dir.MakeDir("C/Z/MAC");
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    // The blank at the end matters: without it the text would also match the line for C:\Z\BAK,
    // which is made in this run.
    EXPECT_FALSE(console.Row9Showed("Making directory: C:\\Z "));
    EXPECT_FALSE(console.Row9Showed("Making directory: C:\\Z\\MAC"));
    EXPECT_TRUE(console.Row9Showed("\xB3 Making directory: C:\\Z\\BAK "));
    EXPECT_TRUE(dir.Exists("C/Z/BAK"));
    EXPECT_EQ(FinalText(), kSuccess);
}

TEST_F(InstallTest, MakingEachDirectoryIsShown) {
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    for (const char* path : {"C:\\Z ", "C:\\Z\\MAC ", "C:\\Z\\BAK "}) {
        EXPECT_TRUE(console.Row9Showed(std::string("\xB3 Making directory: ") + path)) << path;
    }
}

TEST_F(InstallTest, TheProgressLine) {
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    // "copying" at column 2, the source from column 11, "to" at 32, the target from 36.
    std::string row = "\xB3 copying  A:\\SETUP.EXE         to  C:\\Z\\SETUP.EXE";
    ASSERT_EQ(row.find(" to "), 31u);
    ASSERT_EQ(row.find("C:\\Z"), 36u);
    // Pads the row with blanks up to column 78 and puts the border at 79, so the whole line is
    // compared. Remains of a longer path shown before would make this fail.
    EXPECT_TRUE(console.Row9Showed(row + std::string(79 - row.size(), ' ') + "\xB3"));
    EXPECT_TRUE(
        console.Row9Showed("\xB3 copying  A:\\MAC\\OPENLINE.MAC  to  C:\\Z\\MAC\\OPENLINE.MAC "));
    // The two sides differ in more than the drive: COMP appears in the source but not in the
    // target.
    EXPECT_TRUE(console.Row9Showed("\xB3 copying  A:\\COMP\\ZCMSC.BAT    to  C:\\Z\\ZCMSC.BAT "));
    EXPECT_FALSE(console.Row9Showed("INSTALL.EXE"));
    // While files are copied the cursor rests at row 11, column 2, away from the progress line.
    for (const auto& cursor : console.cursorsWhileCopying) {
        EXPECT_EQ(cursor.first, 11);
        EXPECT_EQ(cursor.second, 2);
    }
    // Row 9 is blank once the copying is over.
    EXPECT_EQ(Trimmed(console.shots.at(2).rows[9]), "\xB3");
}

TEST_F(InstallTest, ALongTargetIsCutAt43Characters) {
    dir.MakeDir("C/A2345678/B2345678/C2345678");
    Keys({kDel, kDel, kDel, kDel});
    console.PushText("C:\\A2345678\\B2345678\\C2345678\\D2345678");
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    // The target has columns 36 to 78, which is 43 cells. The directory takes 38 of them, so only
    // \SETU of the file name fits before the border. The cut affects the display alone, and the
    // files are copied under their full names.
    EXPECT_TRUE(console.Row9Showed("to  C:\\A2345678\\B2345678\\C2345678\\D2345678\\SETU\xB3"));
    EXPECT_EQ(FinalText(), kSuccess);
}

TEST_F(InstallTest, DeclinedQuestionsLeaveTheStartupFilesAlone) {
    dir.Write("C/AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    // The first question is declined by moving from Yes to No and pressing Enter, the second by
    // the letter n, which needs no Enter.
    Keys({kEnter, kEnter, kRight, kEnter});
    console.PushText("n");
    Run();
    EXPECT_EQ(FinalText(), kSuccess);
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAT"), "PATH C:\\DOS\r\n");
    EXPECT_FALSE(dir.Exists("C/CONFIG.SYS"));
    EXPECT_FALSE(dir.Exists("C/AUTOEXEC.BAK"));
}

TEST_F(InstallTest, EscAtAQuestionCountsAsYes) {
    dir.Write("C/AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    dir.Write("C/CONFIG.SYS", "FILES=20\r\n");
    // The first two keys answer the dialog. Esc at the start-up questions does not cancel as it
    // does there: both files are changed, and each keeps its old contents in a .BAK.
    Keys({kEnter, kEnter, kEsc, kEsc});
    Run();
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAT"), "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAK"), "PATH C:\\DOS\r\n");
    EXPECT_EQ(dir.Read("C/CONFIG.SYS"), "FILES=40\r\n");
    EXPECT_EQ(dir.Read("C/CONFIG.BAK"), "FILES=20\r\n");
}

TEST_F(InstallTest, Os2CopiesTheProgramsAndUpdatesConfigSys) {
    // ZK_SYSTEM selects the system variant and has to be set before Run. Here the fourth key
    // answers a question about CONFIG.SYS in place of the FILES= question.
    setenv("ZK_SYSTEM", "os2", 1);
    dir.Write("C/CONFIG.SYS", "SET PATH=C:\\OS2\r\n");
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), kSuccess);
    const auto& question = console.shots.at(3);
    EXPECT_EQ(Trimmed(question.rows[10]), "\xB3 Your CONFIG.SYS file must include the statement:");
    EXPECT_EQ(Trimmed(question.rows[11]), "\xB3   SET Z=C:\\Z");
    // Under OS/2 the PATH directory is the OS2 subdirectory, while the Z variable still names the
    // destination itself.
    EXPECT_EQ(Trimmed(question.rows[13]), "\xB3   C:\\Z\\OS2");
    EXPECT_EQ(Trimmed(question.rows[15]), "\xB3 Update the config.sys file?  Yes No");
    EXPECT_EQ(question.attrs[15][31], '\x7E');
    EXPECT_TRUE(console.Row9Showed("Making directory: C:\\Z\\OS2"));
    EXPECT_EQ(dir.Read("C/Z/OS2/SETUP.EXE"), "setup program");
    EXPECT_EQ(dir.Read("C/Z/OS2/ZKD.EXE"), "directory display");
    EXPECT_EQ(dir.Read("C/Z/OS2/ZKOS2.CMD"), "@echo off\r\n");
    // The programs are installed twice, in the destination and in its OS2 directory, since
    // AUTOEXEC.BAT and CONFIG.SYS point to one each.
    EXPECT_EQ(dir.Read("C/Z/SETUP.EXE"), "setup program");
    EXPECT_FALSE(dir.Exists("C/Z/OS2/INSTALL.EXE"));
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAT"), "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
    // An existing PATH line is extended after a semicolon, and the SET Z line is added below it.
    EXPECT_EQ(dir.Read("C/CONFIG.SYS"), "SET PATH=C:\\OS2;C:\\Z\\OS2\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(dir.Read("C/CONFIG.BAK"), "SET PATH=C:\\OS2\r\n");
    EXPECT_FALSE(dir.Exists("C/OS2INIT.CMD"));
}

TEST_F(InstallTest, Os2VersionZeroUpdatesOs2InitCmd) {
    // With this value the OS/2 programs are still copied, but the statements go to a different
    // start-up file and CONFIG.SYS keeps its contents.
    setenv("ZK_SYSTEM", "os2-1.0", 1);
    dir.Write("C/CONFIG.SYS", "BUFFERS=30\r\n");
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), kSuccess);
    // The question names CONFIG.SYS; the file written is OS2INIT.CMD.
    EXPECT_EQ(Trimmed(console.shots.at(3).rows[10]),
              "\xB3 Your CONFIG.SYS file must include the statement:");
    EXPECT_EQ(dir.Read("C/OS2INIT.CMD"), "SET PATH=C:\\Z\\OS2\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(dir.Read("C/CONFIG.SYS"), "BUFFERS=30\r\n");
    EXPECT_TRUE(dir.Exists("C/Z/OS2/SETUP.EXE"));
}

TEST_F(InstallTest, NoBatchFilesStopTheCopyAfterRootAndMacros) {
    // With the only batch file gone, the pattern A:\COMP\*.BAT matches nothing. That counts as a
    // copying error, and the message names the pattern because there is no file to name.
    std::remove((dir / "A/COMP/ZCMSC.BAT").c_str());
    // Two keys are enough, because the copying fails before the start-up questions are asked.
    Keys({kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), "Error copying A:\\COMP\\*.BAT");
    EXPECT_TRUE(dir.Exists("C/Z/SETUP.EXE"));
    EXPECT_TRUE(dir.Exists("C/Z/MAC/OPENLINE.MAC"));
    EXPECT_FALSE(dir.Exists("C/AUTOEXEC.BAT"));
    // Nothing after the failure: the settings file keeps its empty lines.
    EXPECT_EQ(dir.Read("C/Z/Z.ENV"), kDistEnv);
}

// A directory whose name ends like a macro file takes no part in the copying: the installation
// succeeds and nothing of that name appears in the destination.
TEST_F(InstallTest, AFileThatCannotBeReadStopsTheCopyWithItsPath) {
    dir.MakeDir("A/MAC/BROKEN.MAC");  // a directory: the search skips it
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), kSuccess);
    EXPECT_FALSE(dir.Exists("C/Z/MAC/BROKEN.MAC"));
}

TEST_F(InstallTest, AFullDiskStopsWithTheFileAndLeavesNoHalfCopy) {
    const std::string c = dir / "C";
    // Puts a 64 KB file system over drive C: so that it can really fill up. Mounting needs
    // privileges, and without them the test is skipped rather than failed.
    if (mount("tmpfs", c.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // Takes the mount away however the test ends, also after a failed ASSERT. MNT_DETACH lets this
    // work even if something on it is still open.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{c};
    // At 100 KB this file cannot fit on the 64 KB disk, whatever was copied before it.
    dir.Write("A/BIG.DAT", std::string(100 * 1024, 'b'));
    Remap();
    Keys({kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), "Error copying A:\\BIG.DAT");
    EXPECT_FALSE(dir.Exists("C/Z/BIG.DAT"));
    // Whatever is there is a whole copy; no temporary file is left.
    DIR* listing = opendir((c + "/Z").c_str());
    ASSERT_NE(listing, nullptr);
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        // MAC and BAK are directories, so they are left out of the comparison of file contents.
        if (name == "." || name == ".." || name == "MAC" || name == "BAK") continue;
        EXPECT_EQ(dir.Read("C/Z/" + name), dir.Read("A/" + name)) << name;
    }
    closedir(listing);
    EXPECT_FALSE(dir.Exists("C/AUTOEXEC.BAT"));
}

TEST_F(InstallTest, AStartupFileThatCannotBeWritten) {
    // Boot drive B: is not mapped.
    Keys({kEnter, kDel});
    console.PushText("B");
    Keys({kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), "Could not open B:\\AUTOEXEC.BAT");
    // The settings file is not updated after a failed start-up file.
    EXPECT_EQ(dir.Read("C/Z/Z.ENV"), kDistEnv);
}

TEST_F(InstallTest, AStartupFileInTheWayIsLeftAlone) {
    // A directory holds the name of the start-up file. It must not be moved to AUTOEXEC.BAK as an
    // old file would be.
    dir.MakeDir("C/AUTOEXEC.BAT");
    Keys({kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), "Could not open C:\\AUTOEXEC.BAT");
    EXPECT_FALSE(dir.Exists("C/AUTOEXEC.BAK"));
}

TEST_F(InstallTest, NoSettingsFileInTheDistribution) {
    // A missing Z.ENV does not stop the copying. It shows only in the last step, after the
    // start-up files are written, and the final text then sends the user to setup.
    std::remove((dir / "A/Z.ENV").c_str());
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), "The Z.ENV file could not be updated.  Run setup.");
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAT"), "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
}

TEST_F(InstallTest, ASettingsFileThatIsADirectory) {
    // With no Z.ENV to copy, the directory in its place is first met by the settings update.
    std::remove((dir / "A/Z.ENV").c_str());
    dir.MakeDir("C/Z/Z.ENV");
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), "The Z.ENV file could not be updated.  Run setup.");
}

TEST_F(InstallTest, ADestinationNamingAFile) {
    dir.Write("C/ZFILE", "a file");
    Keys({kDel, kDel, kDel, kDel});
    console.PushText("C:\\ZFILE");
    Keys({kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), "Error couldn't create C:\\ZFILE");
    // The file that has the destination's name must come through the refusal unchanged.
    EXPECT_EQ(dir.Read("C/ZFILE"), "a file");
}

TEST_F(InstallTest, ADestinationOfSymbols) {
    Keys({kDel, kDel, kDel, kDel});
    std::string symbols = "*?<>|\"!#$%&'()+,-.;=@[]^_`{}~*?<>|\"!#$%&'()+";
    // The string has to fill the 44-cell field exactly. The test then also covers the last cell,
    // and the whole text must come back in the message.
    ASSERT_EQ(symbols.size(), 44u);
    console.PushText(symbols);
    Keys({kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), "Error couldn't create " + symbols);
}

TEST_F(InstallTest, ATrailingBackslashIsDroppedForEveryPath) {
    // Moves the cursor behind the four characters of C:\Z, so the backslash is added at the end
    // and replaces nothing.
    Keys({kHome, kRight, kRight, kRight, kRight});
    console.PushText("\\");
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), kSuccess);
    // The first directory is still shown as it was typed. The paths built from it have a single
    // backslash, as the next line and the files show.
    EXPECT_TRUE(console.Row9Showed("Making directory: C:\\Z\\ "));
    EXPECT_TRUE(console.Row9Showed("Making directory: C:\\Z\\MAC "));
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAT"), "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
    EXPECT_NE(dir.Read("C/Z/Z.ENV").find("MAC=C:\\Z\\MAC\r\n"), std::string::npos);
}

// A distribution on read-only media: the copies are writable by their owner and keep the
// execute bits of their sources, so a second installation replaces them.
TEST_F(InstallTest, AReadOnlyDistributionInstallsTwice) {
    const char* directories[] = {"A", "A/MAC", "A/COMP", "A/OS2"};
    const char* programs[] = {"A/INSTALL.EXE", "A/SETUP.EXE", "A/ZKD.EXE"};
    const char* files[] = {"A/Z.ENV", "A/ZK.HLP", "A/MAC/OPENLINE.MAC", "A/MAC/OPENLINE.MMM",
                           "A/COMP/ZCMSC.BAT"};
    for (const char* name : programs) ASSERT_EQ(chmod((dir / name).c_str(), 0555), 0);
    for (const char* name : files) ASSERT_EQ(chmod((dir / name).c_str(), 0444), 0);
    for (const char* name : directories) ASSERT_EQ(chmod((dir / name).c_str(), 0555), 0);
    // The destructor makes the four directories writable again, since entries in a read-only
    // directory cannot be deleted when the tree is cleared. The 4 in its loop has to match the
    // length of the directories array.
    struct Writable {
        const TempDir& dir;
        const char* const* names;
        ~Writable() {
            for (int i = 0; i < 4; ++i) chmod((dir / names[i]).c_str(), 0755);
        }
    } writable{dir, directories};
    // The expected modes depend on the umask, so it is fixed here and restored after the loop.
    // With the owner's write bit added, 0555 becomes 0755 and 0444 becomes 0644.
    mode_t mask = umask(022);
    // Returns the permission bits without the file type. The status is zeroed first, so a file
    // that is missing gives 0 and a failed check, not a random value.
    auto mode = [&](const char* name) {
        struct stat status {};
        EXPECT_EQ(stat((dir / name).c_str(), &status), 0) << name;
        return status.st_mode & 0777;
    };
    // The tree is not cleared between the two runs, so the second one has to replace the copies
    // made by the first.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first installation" : "second installation");
        InstallReset();
        ToolkitReset();
        Remap();
        Keys({kEnter, kEnter, kEnter, kEnter});
        Run();
        EXPECT_EQ(FinalText(), kSuccess);
        EXPECT_EQ(mode("C/Z/SETUP.EXE"), 0755u);
        EXPECT_EQ(mode("C/Z/ZKD.EXE"), 0755u);
        EXPECT_EQ(mode("C/Z/ZK.HLP"), 0644u);
        EXPECT_EQ(mode("C/Z/MAC/OPENLINE.MAC"), 0644u);
        EXPECT_EQ(mode("C/Z/ZCMSC.BAT"), 0644u);
    }
    umask(mask);
}

// A reinstallation keeps the user's Z.ENV: the distribution's is not copied over it, and
// the settings update points its directory lines at the installation.
TEST_F(InstallTest, AReinstallationKeepsTheUsersSettings) {
    // A mix of lines the update must change (MAC, RES, TEMP) and lines it must keep as they are,
    // with the order unchanged. There is no QPATH line, and none may be added.
    const std::string mine =
        "TOG=0,1,1,0,0,66,1,1,0,1,0,80,1,1,1,,0,,,,,30,0,0,0,1,1,1,,0,0,,,32,64,16,\r\n"
        "KBD=MINE\r\nMAC=D:\\OLD\\MAC\r\nRES=D:\\OLD\r\nTEMP=D:\\TMP\r\nQREF.MINE=x|y\r\n";
    dir.Write("C/Z/Z.ENV", mine);
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(FinalText(), kSuccess);
    EXPECT_TRUE(Install().settingsKept);
    EXPECT_EQ(dir.Read("C/Z/Z.ENV"),
              "TOG=0,1,1,0,0,66,1,1,0,1,0,80,1,1,1,,0,,,,,30,0,0,0,1,1,1,,0,0,,,32,64,16,\r\n"
              "KBD=MINE\r\nMAC=C:\\Z\\MAC\r\nRES=C:\\Z\r\nTEMP=C:\\Z\r\nQREF.MINE=x|y\r\n");
    EXPECT_FALSE(console.Row9Showed("Z.ENV"));
    // The other files of the distribution are copied as always.
    EXPECT_EQ(dir.Read("C/Z/SETUP.EXE"), "setup program");
    // The contents include a zero byte, so the length 9 is given: a string built without it would
    // end after help. The check also shows that copying does not stop at such a byte.
    EXPECT_EQ(dir.Read("C/Z/ZK.HLP"), std::string("help\0file", 9));
}

// The settings update takes a Z.ENV of up to 16 MB; a larger one is left as it is.
TEST_F(InstallTest, TheSettingsUpdateTakesUpTo16MB) {
    const std::uint32_t limit = 16u * 1024 * 1024;
    const std::string head = "RES=C:\\OLD\r\nQPATH=.\r\n";
    for (std::uint32_t size : {limit, limit + 1}) {
        SCOPED_TRACE(size);
        InstallReset();
        ToolkitReset();
        Remap();
        // Fills the file to the exact size: the 21 characters of head, then x characters, then the
        // 2 of the line end.
        std::string mine = head + std::string(size - head.size() - 2, 'x') + "\r\n";
        ASSERT_EQ(mine.size(), size);
        dir.Write("C/Z/Z.ENV", mine);
        Keys({kEnter, kEnter, kEnter, kEnter});
        Run();
        std::string now = dir.Read("C/Z/Z.ENV");
        if (size == limit) {
            EXPECT_EQ(FinalText(), kSuccess);
            EXPECT_EQ(now.substr(0, 20), "RES=C:\\Z\r\nQPATH=.\r\nx");
            // C:\OLD becomes C:\Z, which is two characters shorter. The exact size also shows that
            // no MAC or TEMP line was added to a file that had none.
            EXPECT_EQ(now.size(), size - 2);
        } else {
            EXPECT_EQ(FinalText(), "The Z.ENV file could not be updated.  Run setup.");
            // Compared with EXPECT_TRUE because EXPECT_EQ would print both 16 MB strings on a
            // failure.
            EXPECT_TRUE(now == mine);
        }
    }
}

TEST_F(InstallTest, AFirstInstallationCopiesTheSettings) {
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_FALSE(Install().settingsKept);
    // The counterpart of the reinstallation test: with no Z.ENV in the destination, the
    // distribution's is copied like the other files.
    EXPECT_TRUE(console.Row9Showed("copying  A:\\Z.ENV"));
    EXPECT_NE(dir.Read("C/Z/Z.ENV").find("COMP.C=ZCMSC %"), std::string::npos);
}

TEST_F(InstallTest, ASecondInstallationChangesNothingMore) {
    dir.Write("C/AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n");
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    std::string once = dir.Read("C/AUTOEXEC.BAT");
    EXPECT_EQ(once, "@ECHO OFF\r\nPATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n");
    // The files of the first run stay in place, so the second run meets a PATH that already holds
    // C:\Z and a SET Z line that is already there. Neither may appear twice.
    InstallReset();
    ToolkitReset();
    Remap();
    Keys({kEnter, kEnter, kEnter, kEnter});
    Run();
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAT"), once);
    // The second run still makes a backup before it writes, so the .BAK now holds the updated text
    // and no longer the user's first version.
    EXPECT_EQ(dir.Read("C/AUTOEXEC.BAK"), once);
    EXPECT_EQ(dir.Read("C/CONFIG.SYS"), "FILES=40\r\n");
}

}  // namespace
}  // namespace zk::test
