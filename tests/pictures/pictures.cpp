// zk_pictures OUTDIR: pictures of the main screens, drawn from the screen cells of the real
// programs. Each program runs in-process against the memory console on a scratch drive, as a
// user would use it: the installer installs the build's distribution onto C:, setup opens that
// installation, Zkd lists a small project. At chosen key reads the screen is taken, and each
// picture is written as an SVG of 80 x 25 cells in the PC's colours. The result depends only on
// the cells, so the same programs always give the same bytes.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "install/install.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/process.h"
#include "setup/setup.h"
#include "tests/pictures/svg.h"
#include "tests/support/memory_console.h"
#include "toolkit/keys.h"
#include "toolkit/toolkit.h"
#include "zkd/zkd.h"

namespace fs = std::filesystem;

namespace zk::pictures {
namespace {

// A memory console that types a script: at each read that waits for a key it first takes
// the pictures the script asks for there, then hands out the script's next key.
class PictureConsole : public MemoryConsole {
public:
    explicit PictureConsole(std::string out) : MemoryConsole(25, true), out_(std::move(out)) {}

    void Picture(const std::string& name) { script_.push_back({name, 0}); }
    void Key(std::uint16_t code) { script_.push_back({"", code}); }
    void Keys(std::initializer_list<std::uint16_t> codes) {
        for (std::uint16_t code : codes) Key(code);
    }
    // Takes the picture now (after a program has ended, for its last screen).
    void PictureNow(const std::string& name) { Write(name); }

    Result CharIn(KeyRecord& key, std::uint16_t wait) override {
        if (wait == 0) {
            while (!script_.empty() && !script_.front().picture.empty()) {
                Write(script_.front().picture);
                script_.pop_front();
            }
            if (script_.empty()) {
                std::fprintf(stderr, "zk_pictures: the script ran out while the program waits\n");
                std::exit(1);
            }
            PushKey(script_.front().key);
            script_.pop_front();
        }
        return MemoryConsole::CharIn(key, wait);
    }

    // Whether every step of the script was taken.
    bool Done() const { return script_.empty(); }

private:
    struct Step {
        std::string picture;
        std::uint16_t key;
    };

    void Write(const std::string& name) {
        std::vector<std::uint8_t> cells;
        for (std::uint16_t row = 0; row < Rows(); ++row) {
            for (std::uint16_t col = 0; col < 80; ++col) {
                cells.push_back(Char(row, col));
                cells.push_back(Attr(row, col));
            }
        }
        std::ofstream file(out_ + "/" + name + ".svg", std::ios::binary);
        file << ScreenSvg(cells.data(), Rows(), 80);
        if (!file.flush()) {
            std::fprintf(stderr, "zk_pictures: cannot write %s.svg\n", name.c_str());
            std::exit(1);
        }
        // ZK_PICTURES_TEXT=1 shows each picture's characters, for writing a script.
        if (std::getenv("ZK_PICTURES_TEXT") != nullptr) {
            std::fprintf(stderr, "== %s\n", name.c_str());
            for (std::uint16_t row = 0; row < Rows(); ++row) {
                std::fprintf(stderr, "%2u|%s|\n", row, Text(row).c_str());
            }
        }
    }

    std::string out_;
    std::deque<Step> script_;
};

void Fail(const std::string& what) {
    std::fprintf(stderr, "zk_pictures: %s\n", what.c_str());
    std::exit(1);
}

void Check(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

void WriteFile(const fs::path& path, const std::string& content, std::time_t when) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    timespec times[2] = {{when, 0}, {when, 0}};
    Check(utimensat(AT_FDCWD, path.c_str(), times, 0) == 0, "cannot date " + path.string());
}

std::time_t At(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return timegm(&tm);
}

void Start(PictureConsole& console, const std::string& drives) {
    ToolkitReset();
    PlatFilesReset();
    PlatSetConsole(&console);
    Check(PlatFilesInit(drives.c_str(), nullptr) == 0, "cannot map " + drives);
}

void Stop(PictureConsole& console, const char* program) {
    Check(console.Done(), std::string(program) + " ended before its script did");
    PlatSetConsole(nullptr);
    ToolkitReset();
    PlatFilesReset();
}

// The installer's dialog, and its last screen after every default was taken.
void Installer(const std::string& out, const std::string& dist, const std::string& c) {
    PictureConsole console(out);
    Start(console, "A=" + dist + ":C=" + c);
    InstallReset();
    PlatSetProgram((dist + "/INSTALL.EXE").c_str());
    Install().directoryPauseMs = 0;
    Install().filePauseMs = 0;
    console.Picture("install");
    console.Keys({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter});
    Check(InstallMain(0, nullptr) == 0, "the installer failed");
    console.PictureNow("install-done");
    InstallReset();
    PlatSetProgram(nullptr);
    Stop(console, "the installer");
}

// setup on that installation: the main menu, its first page, the keyboard map page and the
// map editor on the sample map LAPTOP; then out without saving.
void Setup(const std::string& out, const std::string& c) {
    PictureConsole console(out);
    Start(console, "C=" + c);
    SetupReset();
    zk::Setup().errorPauseMs = 0;
    setenv("Z", "C:\\Z", 1);
    console.Picture("setup-menu");
    console.Key(kKeyEnter);
    console.Picture("setup-page");
    console.Keys({kKeyPgDn, kKeyPgDn, kKeyDown, kKeyDown, kKeyEnter});
    console.Picture("setup-map-editor");
    // Abandon the map, back to the main menu, and leave without writing Z.ENV.
    console.Keys({kKeyEsc, kKeyDown, kKeyDown, kKeyDown, kKeyEnter, kKeyEsc, kKeyEsc, kKeyEnter});
    Check(SetupMain(0, nullptr) == 0, "setup failed");
    Check(std::string(console.Text(22)).find("was not updated") != std::string::npos,
          "setup did not end as scripted");
    unsetenv("Z");
    SetupReset();
    Stop(console, "setup");
}

constexpr char kMain[] =
    "/* ruler: prints a column ruler as wide as asked. */\r\n"
    "#include <stdio.h>\r\n"
    "#include <stdlib.h>\r\n"
    "\r\n"
    "static void ruler(int width)\r\n"
    "{\r\n"
    "    int col;\r\n"
    "\r\n"
    "    for (col = 1; col <= width; col++)\r\n"
    "        putchar(col % 10 == 0 ? '0' + col / 10 % 10 : col % 5 == 0 ? '+' : '.');\r\n"
    "    putchar('\\n');\r\n"
    "}\r\n"
    "\r\n"
    "int main(int argc, char *argv[])\r\n"
    "{\r\n"
    "    int width = argc > 1 ? atoi(argv[1]) : 80;\r\n"
    "\r\n"
    "    if (width < 1 || width > 255) {\r\n"
    "        fprintf(stderr, \"ruler: a width of 1 to 255\\n\");\r\n"
    "        return 1;\r\n"
    "    }\r\n"
    "    ruler(width);\r\n"
    "    return 0;\r\n"
    "}\r\n";

// Zkd in a small project: the list, the text viewer on MAIN.C, the hex viewer on RULER.EXE.
void Zkd(const std::string& out, const std::string& c) {
    const fs::path work = fs::path(c) / "WORK";
    // A small program's file: a header, code, and its texts.
    std::string binary(600, '\0');
    binary.replace(0, 8, std::string("MZ\x58\x00\x02\x00\x00\x00", 8));
    for (int i = 0x40; i < 0xE0; ++i) binary[i] = static_cast<char>((i * 37 + i / 16) & 0xFF);
    const std::string texts = "ruler: a width of 1 to 255\n\0%d\0.+0123456789\0";
    binary.replace(0xE0, texts.size(), texts);
    WriteFile(work / "MAIN.C", kMain, At(2026, 11, 30, 16, 42));
    WriteFile(work / "RULER.EXE", binary, At(2026, 11, 30, 16, 45));
    WriteFile(work / "MAKEFILE", "ruler.exe: main.c\r\n\tcl main.c /Feruler.exe\r\n",
              At(2026, 11, 2, 9, 5));
    WriteFile(work / "README.TXT", "ruler prints a column ruler.\r\n", At(2026, 11, 2, 9, 12));
    WriteFile(work / "Notes for the next version.txt", "Ask for the tab stops too.\r\n",
              At(2026, 12, 1, 10, 30));
    WriteFile(work / "DOC" / "RULER.DOC", "RULER(1)\r\n", At(2026, 11, 28, 14, 0));
    timespec times[2] = {{At(2026, 11, 28, 14, 0), 0}, {At(2026, 11, 28, 14, 0), 0}};
    Check(utimensat(AT_FDCWD, (work / "DOC").c_str(), times, 0) == 0, "cannot date DOC");
    Check(utimensat(AT_FDCWD, work.c_str(), times, 0) == 0, "cannot date WORK");

    PictureConsole console(out);
    Start(console, "C=" + c);
    ZkdReset();
    std::string errors;
    ZkdCaptureErrors(&errors);
    Check(DosSelectDisk(3) == 0 && DosChDir("C:\\WORK", 0) == 0, "no C:\\WORK");
    // The list in name order, directories first: DOC, MAIN.C, MAKEFILE, NOTESF~1.TXT,
    // README.TXT, RULER.EXE; the bar starts on DOC.
    console.Key(kKeyDown);
    console.Picture("zkd-list");
    console.Key(0x1E61);  // a: MAIN.C as text
    console.Picture("zkd-text");
    console.Keys({kKeyEsc, kKeyDown, kKeyDown, kKeyDown, kKeyDown, 0x2368});  // h: RULER.EXE
    console.Picture("zkd-hex");
    console.Keys({kKeyEsc, kKeyEsc});
    char name[] = "Zkd";
    char* argv[] = {name, nullptr};
    Check(ZkdMain(1, argv) == 0, "Zkd failed: " + errors);
    ZkdCaptureErrors(nullptr);
    ZkdReset();
    Stop(console, "Zkd");
}

}  // namespace
}  // namespace zk::pictures

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zk_pictures OUTDIR\n");
        return 2;
    }
    // Dates as the pictures show them, wherever they are made.
    setenv("TZ", "UTC", 1);
    tzset();
    unsetenv("ZK_SYSTEM");
    unsetenv("NO_COLOR");
    const std::string out = argv[1];
    fs::create_directories(out);
    char scratch[] = "/tmp/zk_pictures.XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        std::perror("zk_pictures: mkdtemp");
        return 1;
    }
    const std::string c = std::string(scratch) + "/c";
    fs::create_directories(c);
    zk::pictures::Installer(out, ZK_DIST_DIR, c);
    zk::pictures::Setup(out, c);
    zk::pictures::Zkd(out, c);
    fs::remove_all(scratch);
    return 0;
}
