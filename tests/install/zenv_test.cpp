// The settings file update as a table: the three prefixes, lower case untouched, a last line
// without LF, several lines of one prefix, files of 1279, 1280 and 5000 bytes, new values
// shorter and longer than the old.
#include "install/zenv.h"

#include <gtest/gtest.h>

#include <string>

namespace zk {
namespace {

struct ZenvCase {
    const char* name;
    std::string in;
    std::string out;
};

TEST(ZenvPointAt, TheLinesItReplaces) {
    const ZenvCase cases[] = {
        {"the three prefixes, empty values", "TOG=1,\r\nRES=\r\nTEMP=\r\nMAC=\r\nKBD=ZK2\r\n",
         "TOG=1,\r\nRES=C:\\Z\r\nTEMP=C:\\Z\r\nMAC=C:\\Z\\MAC\r\nKBD=ZK2\r\n"},
        {"lower case untouched", "res=C:\\OLD\r\nTemp=X\r\nmac=Y\r\n",
         "res=C:\\OLD\r\nTemp=X\r\nmac=Y\r\n"},
        {"a last line without LF, replaced", "KBD=ZK2\r\nMAC=D:\\OLD",
         "KBD=ZK2\r\nMAC=C:\\Z\\MAC\r\n"},
        {"a last line without LF, kept", "MAC=\r\nQPATH=.", "MAC=C:\\Z\\MAC\r\nQPATH=."},
        {"several lines of one prefix", "RES=A\r\nTAB=9\r\nRES=B\r\n",
         "RES=C:\\Z\r\nTAB=9\r\nRES=C:\\Z\r\n"},
        {"old values longer: the file ends after the new", "RES=C:\\A\\VERY\\LONG\\OLD\\PLACE\r\n",
         "RES=C:\\Z\r\n"},
        {"old values shorter", "TEMP=X\r\n", "TEMP=C:\\Z\r\n"},
        {"LF-only lines", "RES=\nQPATH=.\n", "RES=C:\\Z\r\nQPATH=.\n"},
        {"prefix not at the line start", " RES=X\r\nXRES=Y\r\n", " RES=X\r\nXRES=Y\r\n"},
        {"empty file", "", ""},
    };
    for (const ZenvCase& c : cases) EXPECT_EQ(ZenvPointAt(c.in, "C:\\Z"), c.out) << c.name;
}

// A settings file of the given size: a RES= line first, filler lines, and a line starting
// at byte position start (when given).
std::string Sized(std::size_t size, const std::string& tail) {
    std::string text = "RES=OLD\r\n";
    while (text.size() + 20 + tail.size() < size) text += "QREF.X=0123456789ab\r\n";
    text += std::string(size - text.size() - tail.size() - 2, 'y') + "\r\n" + tail;
    EXPECT_EQ(text.size(), size);
    return text;
}

TEST(ZenvPointAt, FilesAroundTheWindow) {
    for (std::size_t size : {1279u, 1280u, 5000u}) {
        std::string in = Sized(size, "");
        std::string expected = "RES=C:\\Z\r\n" + in.substr(9);
        EXPECT_EQ(ZenvPointAt(in, "C:\\Z"), expected) << size;
    }
    // 5000 bytes: every byte after the window is kept, a RES= line there included.
    std::string in = Sized(5000, "RES=LATE\r\n");
    std::string out = ZenvPointAt(in, "C:\\Z");
    EXPECT_EQ(out.substr(out.size() - 10), "RES=LATE\r\n");
    EXPECT_EQ(out.size(), in.size() + 1);
}

TEST(ZenvPointAt, ALineAcrossTheWindowsEndIsTakenWhole) {
    std::string head = "RES=\r\n";
    head += std::string(1280 - head.size() - 4 - 2, 'q') + "\r\n";  // ends at byte 1276
    std::string in = head + "MAC=C:\\OLD\\MACROS\r\nTEMP=OUTSIDE\r\n";
    EXPECT_EQ(ZenvPointAt(in, "C:\\Z"),
              "RES=C:\\Z\r\n" + head.substr(6) + "MAC=C:\\Z\\MAC\r\nTEMP=OUTSIDE\r\n");
}

}  // namespace
}  // namespace zk
