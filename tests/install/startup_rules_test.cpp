// The start-up file rewrites, bytes in and bytes out: the PATH and SET Z= rules, the FILES=
// rule, the end-of-file mark, long and LF-only lines, and real start-up files run twice.
#include <gtest/gtest.h>

#include <string>

#include "install/startup.h"

namespace zk {
namespace {

// Feeds start-up file contents as strings to the rewrite functions and compares the returned
// bytes, so no disk or drive mapping is involved. Single lines go through StartupAddToPath first;
// the environment rewrite then shows the same rule inside whole files, together with the placing
// of SET Z= and the end-of-file mark, and the FILES= rewrite has a table of its own. A content
// pairs a presence flag with the bytes. Some tests feed a result back in, since a second rewrite
// must change nothing, and the last one uses random and very long input.
StartupContent File(const std::string& bytes) { return {true, bytes}; }
// Stands for a missing file. The environment rewrite gives it the same two lines as a file that is
// present but empty.
const StartupContent kNoFile{};

struct PathCase {
    const char* name;
    const char* line;
    const char* expected;  // null: unchanged
};

// The directory counts as present only as a whole list entry, in any letter case: C:\ZK and C:\Z2
// do not match C:\Z, but c:\z does. An addition puts one semicolon before it, none when the list
// is empty or already ends in one, and drops blanks after the list, so C:\DOS followed by three
// blanks becomes C:\DOS;C:\Z.
TEST(StartupAddToPath, AddsTheDirectoryOrSeesItThere) {
    const PathCase cases[] = {
        {"after a blank", "PATH C:\\DOS\r\n", "PATH C:\\DOS;C:\\Z\r\n"},
        {"after other directories", "SET PATH=C:\\DOS;C:\\UTIL\r\n",
         "SET PATH=C:\\DOS;C:\\UTIL;C:\\Z\r\n"},
        {"first and present", "PATH=C:\\Z;C:\\DOS\r\n", nullptr},
        {"present in lower case", "path=c:\\z\r\n", nullptr},
        {"present in the middle", "PATH C:\\DOS;C:\\Z;C:\\UTIL\r\n", nullptr},
        {"present last", "SET PATH=C:\\DOS;C:\\Z\r\n", nullptr},
        {"a longer directory is not it", "PATH C:\\ZK;C:\\Z2\r\n", "PATH C:\\ZK;C:\\Z2;C:\\Z\r\n"},
        {"empty list", "PATH=\r\n", "PATH=C:\\Z\r\n"},
        {"ends in a semicolon", "PATH C:\\DOS;\r\n", "PATH C:\\DOS;C:\\Z\r\n"},
        {"trailing blanks end the list", "SET PATH=C:\\DOS   \r\n", "SET PATH=C:\\DOS;C:\\Z\r\n"},
        {"with %PATH%", "PATH %PATH%;C:\\UTIL\r\n", "PATH %PATH%;C:\\UTIL;C:\\Z\r\n"},
        {"no line end", "PATH C:\\DOS", "PATH C:\\DOS;C:\\Z\r\n"},
        {"present, no line end", "path=c:\\z", nullptr},
        {"LF alone", "PATH C:\\DOS\n", "PATH C:\\DOS;C:\\Z\n"},
        {"present, LF alone", "PATH C:\\Z\n", nullptr},
        {"the statement the update adds", "SET PATH=", "SET PATH=C:\\Z\r\n"},
    };
    for (const PathCase& c : cases) {
        std::string line = c.line;
        // The line is edited in place and the result tells whether it was. An addition also gives
        // CR LF to a line without an end, but an unchanged line keeps its missing end, so in a
        // whole file it must still be ended before SET Z= can follow.
        bool changed = StartupAddToPath(line, "C:\\Z");
        EXPECT_EQ(changed, c.expected != nullptr) << c.name;
        EXPECT_EQ(line, c.expected ? c.expected : c.line) << c.name;
    }
}

TEST(StartupAddToPath, KeepsALongLineWhole) {
    std::string list;
    for (int i = 0; i < 60; ++i) list += "C:\\DIR" + std::to_string(i) + ";";
    // Without the last semicolon the 60 entries make 529 characters, and the expected line needs
    // just one semicolon before the new directory.
    list.pop_back();
    ASSERT_GT(list.size(), 300u);
    std::string line = "PATH " + list + "\r\n";
    EXPECT_TRUE(StartupAddToPath(line, "C:\\Z"));
    EXPECT_EQ(line, "PATH " + list + ";C:\\Z\r\n");
}

struct EnvironmentCase {
    const char* name;
    bool present;
    std::string in;
    std::string out;
};

// SET Z= is written straight after a PATH line, and old SET Z= lines are taken out, so two PATH
// lines yield two SET Z= lines. Without a PATH line, SET PATH= and SET Z= go to the end. A mark
// inside the file turns into a line end and moves to the very end: PATH C:\Z, mark, ECHO comes out
// as PATH, SET Z=, ECHO, mark.
TEST(StartupRewriteEnvironment, TheRulesOfTheEnvironmentUpdate) {
    // The literals with a mark before ECHO are split in two because a hex escape takes in every
    // hex digit that follows: \x1AECHO would read E and C as part of the number.
    const EnvironmentCase cases[] = {
        {"PATH line", true, "PATH C:\\DOS\r\n", "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"SET PATH with other directories", true, "SET PATH=C:\\DOS;C:\\UTIL\r\nECHO OFF\r\n",
         "SET PATH=C:\\DOS;C:\\UTIL;C:\\Z\r\nSET Z=C:\\Z\r\nECHO OFF\r\n"},
        {"directory already there", true, "PATH=C:\\Z;C:\\DOS\r\n",
         "PATH=C:\\Z;C:\\DOS\r\nSET Z=C:\\Z\r\n"},
        {"directory there in lower case", true, "path=c:\\z\r\n", "path=c:\\z\r\nSET Z=C:\\Z\r\n"},
        {"@PATH keeps its @", true, "@PATH C:\\DOS\r\n", "@PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"old SET Z= removed, new one after PATH", true, "SET Z=C:\\OLD\r\nPATH C:\\DOS\r\n",
         "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"set z= in lower case removed", true, "set z=c:\\old\r\nECHO\r\n",
         "ECHO\r\nSET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"no file", false, "", "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"empty file", true, "", "SET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"no PATH line", true, "ECHO OFF\r\nPROMPT $P$G\r\n",
         "ECHO OFF\r\nPROMPT $P$G\r\nSET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"a bare PATH command is not a PATH line", true, "PATH\r\n",
         "PATH\r\nSET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"indented lines lose their blanks", true, "  \tECHO OFF\r\n   PATH C:\\DOS\r\n",
         "ECHO OFF\r\nPATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"end-of-file mark kept", true, "PATH C:\\DOS\r\n\x1A",
         "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n\x1A"},
        {"end-of-file mark after the added lines", true, "ECHO OFF\r\n\x1A",
         "ECHO OFF\r\nSET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n\x1A"},
        {"last line without a line end", true, "ECHO OFF",
         "ECHO OFF\r\nSET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"a mark inside the file never joins two lines", true,
         "ECHO A\x1A"
         "ECHO B\r\n",
         "ECHO A\r\nECHO B\r\nSET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n\x1A"},
        {"LF-only lines keep LF", true, "ECHO OFF\nPATH C:\\DOS\nREM end\n",
         "ECHO OFF\nPATH C:\\DOS;C:\\Z\nSET Z=C:\\Z\nREM end\n"},
        {"a last PATH line that holds the directory, no line end", true, "PATH C:\\DOS;C:\\Z",
         "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"@path holding the directory, no line end", true, "ECHO OFF\r\n@path c:\\z;c:\\dos",
         "ECHO OFF\r\n@path c:\\z;c:\\dos\r\nSET Z=C:\\Z\r\n"},
        {"a PATH line holding the directory cut by a mark", true, "PATH C:\\DOS;C:\\Z\x1A",
         "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n\x1A"},
        {"the same with more after the mark", true,
         "PATH C:\\Z\x1A"
         "ECHO\r\n",
         "PATH C:\\Z\r\nSET Z=C:\\Z\r\nECHO\r\n\x1A"},
        {"a PATH line ended by CR alone", true, "PATH C:\\Z\r", "PATH C:\\Z\r\nSET Z=C:\\Z\r\n"},
        {"two PATH lines", true, "PATH C:\\DOS\r\nPATH %PATH%;C:\\UTIL\r\n",
         "PATH C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\nPATH %PATH%;C:\\UTIL;C:\\Z\r\nSET Z=C:\\Z\r\n"},
    };
    for (const EnvironmentCase& c : cases) {
        StartupContent old{c.present, c.in};
        EXPECT_EQ(StartupRewriteEnvironment(old, "C:\\Z", "C:\\Z"), c.out) << c.name;
    }
}

// The second argument goes into PATH and the third into SET Z=, so the two may differ. LIBPATH
// must stay as it is although its name ends in PATH.
TEST(StartupRewriteEnvironment, TheOs2FileGetsTheOs2Directory) {
    EXPECT_EQ(StartupRewriteEnvironment(File("LIBPATH=.;C:\\OS2\\DLL\r\nSET PATH=C:\\OS2\r\n"),
                                        "C:\\Z\\OS2", "C:\\Z"),
              "LIBPATH=.;C:\\OS2\\DLL\r\nSET PATH=C:\\OS2;C:\\Z\\OS2\r\nSET Z=C:\\Z\r\n");
    // A CONFIG.SYS whose last line is the PATH that already holds the directory.
    EXPECT_EQ(StartupRewriteEnvironment(File("LIBPATH=.\r\nSET PATH=C:\\OS2;C:\\Z\\OS2"),
                                        "C:\\Z\\OS2", "C:\\Z"),
              "LIBPATH=.\r\nSET PATH=C:\\OS2;C:\\Z\\OS2\r\nSET Z=C:\\Z\r\n");
    EXPECT_EQ(StartupRewriteEnvironment(kNoFile, "C:\\Z\\OS2", "C:\\Z"),
              "SET PATH=C:\\Z\\OS2\r\nSET Z=C:\\Z\r\n");
}

TEST(StartupRewriteEnvironment, ALongPathLineStaysWhole) {
    std::string list = "C:\\DOS";
    while (list.size() < 400) list += ";C:\\SOME\\LONG\\DIRECTORY";
    std::string out =
        StartupRewriteEnvironment(File("PATH " + list + "\r\nECHO\r\n"), "C:\\Z", "C:\\Z");
    EXPECT_EQ(out, "PATH " + list + ";C:\\Z\r\nSET Z=C:\\Z\r\nECHO\r\n");
}

struct FilesCase {
    const char* name;
    bool present;
    std::string in;
    std::string out;
};

// A count below 40 is raised in its own line, one of 40 or more leaves the line alone, and
// FILES=40 is appended when there is no such line. Unlike the environment rewrite, this one drops
// the end-of-file mark.
TEST(StartupRewriteFiles, TheRulesOfTheFileHandleUpdate) {
    // The 20-digit number does not fit in 64 bits, so reading it must not wrap round to a small
    // value, or the line would be rewritten to 40.
    const FilesCase cases[] = {
        {"FILES=20 raised", true, "FILES=20\r\nBUFFERS=20\r\n", "FILES=40\r\nBUFFERS=20\r\n"},
        {"files=60 kept", true, "files=60\r\n", "files=60\r\n"},
        {"exactly 40 kept", true, "FILES=40\r\n", "FILES=40\r\n"},
        {"keyword keeps its case", true, "Files=8\r\n", "Files=40\r\n"},
        {"no digits count as 0", true, "FILES=\r\n", "FILES=40\r\n"},
        {"a huge number is enough", true, "FILES=99999999999999999999\r\n",
         "FILES=99999999999999999999\r\n"},
        {"none: added at the end", true, "BUFFERS=20\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n",
         "BUFFERS=20\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=40\r\n"},
        {"no file", false, "", "FILES=40\r\n"},
        {"end-of-file mark dropped", true, "FILES=20\r\n\x1A", "FILES=40\r\n"},
        {"last line without a line end", true, "BUFFERS=20", "BUFFERS=20\r\nFILES=40\r\n"},
        {"indented lines lose their blanks", true, "  FILES=10\r\n", "FILES=40\r\n"},
        {"LF alone kept", true, "FILES=10\nBREAK=ON\n", "FILES=40\nBREAK=ON\n"},
    };
    for (const FilesCase& c : cases) {
        StartupContent old{c.present, c.in};
        EXPECT_EQ(StartupRewriteFiles(old), c.out) << c.name;
    }
}

// Start-up files as people have them: each is rewritten once to the expected bytes, and a
// second installation changes nothing more.
struct RealFile {
    const char* name;
    std::string in;
    std::string once;
};

// SET Z= must not pile up: the second run takes out the lines that the first one added and writes
// them again after their PATH lines, which already hold the directory. An older installation's
// D:\OLDZ stays in PATH, and only its SET Z= is replaced.
TEST(StartupRewriteEnvironment, RealStartupFilesTwice) {
    const RealFile files[] = {
        {"DOS 5 with REM and LOADHIGH",
         "@ECHO OFF\r\nREM Start-up of the office machine\r\nPROMPT $P$G\r\n"
         "LOADHIGH C:\\DOS\\MOUSE.COM\r\nSET TEMP=C:\\TEMP\r\n\r\nPATH C:\\DOS;C:\\WINDOWS\r\n"
         "LH C:\\DOS\\DOSKEY\r\n",
         "@ECHO OFF\r\nREM Start-up of the office machine\r\nPROMPT $P$G\r\n"
         "LOADHIGH C:\\DOS\\MOUSE.COM\r\nSET TEMP=C:\\TEMP\r\n\r\n"
         "PATH C:\\DOS;C:\\WINDOWS;C:\\Z\r\n"
         "SET Z=C:\\Z\r\nLH C:\\DOS\\DOSKEY\r\n"},
        {"a PATH built with %PATH%",
         "SET PATH=C:\\DOS\r\nSET PATH=%PATH%;C:\\BC\\BIN\r\nSET LIB=C:\\BC\\LIB\r\n",
         "SET PATH=C:\\DOS;C:\\Z\r\nSET Z=C:\\Z\r\n"
         "SET PATH=%PATH%;C:\\BC\\BIN;C:\\Z\r\nSET Z=C:\\Z\r\n"
         "SET LIB=C:\\BC\\LIB\r\n"},
        {"an OS/2 CONFIG.SYS (DEVICE lines, blank lines, indented REM)",
         "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\MUGLIB\r\n\r\n"
         "  REM the disk cache\r\nDEVICE=C:\\OS2\\DOS.SYS\r\nSET DPATH=C:\\OS2\r\n\x1A",
         "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM;C:\\MUGLIB;C:\\Z\r\n"
         "SET Z=C:\\Z\r\n\r\nREM the disk cache\r\nDEVICE=C:\\OS2\\DOS.SYS\r\nSET DPATH=C:\\OS2\r\n"
         "\x1A"},
        {"an earlier installation elsewhere", "PATH C:\\DOS;D:\\OLDZ\r\nSET Z=D:\\OLDZ\r\nWIN\r\n",
         "PATH C:\\DOS;D:\\OLDZ;C:\\Z\r\nSET Z=C:\\Z\r\nWIN\r\n"},
    };
    for (const RealFile& f : files) {
        std::string once = StartupRewriteEnvironment(File(f.in), "C:\\Z", "C:\\Z");
        EXPECT_EQ(once, f.once) << f.name;
        EXPECT_EQ(StartupRewriteEnvironment(File(once), "C:\\Z", "C:\\Z"), once) << f.name;
    }
}

TEST(StartupRewriteFiles, RealConfigSysTwice) {
    std::string in =
        "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDOS=HIGH,UMB\r\nDEVICEHIGH=C:\\DOS\\ANSI.SYS\r\n"
        "REM more handles for the database\r\nFILES=30\r\nBUFFERS=25\r\n"
        "SHELL=C:\\COMMAND.COM /P\r\n";
    std::string once = StartupRewriteFiles(File(in));
    std::string expected = in;
    // Old and new text are both 8 characters, and everything around them, REM line included, must
    // come back byte for byte.
    expected.replace(expected.find("FILES=30"), 8, "FILES=40");
    EXPECT_EQ(once, expected);
    EXPECT_EQ(StartupRewriteFiles(File(once)), once);
}

TEST(StartupRewrites, BadInputStaysSafe) {
    // Random bytes, a single 100 KB line, a file without any line end.
    std::string random;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        random += static_cast<char>(seed >> 16);
    }
    std::string longLine(100 * 1024, 'x');
    for (const std::string& in : {random, longLine, std::string("no line end at all")}) {
        std::string env = StartupRewriteEnvironment(File(in), "C:\\Z", "C:\\Z");
        // Random bytes have no expected result written down, so the check only asks that the
        // required line is there, ended by CR LF.
        EXPECT_NE(env.find("SET Z=C:\\Z\r\n"), std::string::npos);
        std::string files = StartupRewriteFiles(File(in));
        EXPECT_NE(files.find("FILES=40\r\n"), std::string::npos);
    }
    // The 102400 characters without a line end must come back uncut, closed with CR LF so that SET
    // PATH= does not run on in the same line.
    std::string out = StartupRewriteEnvironment(File(longLine), "C:\\Z", "C:\\Z");
    EXPECT_EQ(out, longLine + "\r\nSET PATH=C:\\Z\r\nSET Z=C:\\Z\r\n");
}

}  // namespace
}  // namespace zk
