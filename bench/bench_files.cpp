// The cost of the file services where the programs lean on them: a directory of 1800
// entries read one record at a time (a full Zkd list), opening a file by its alias in a
// large directory, and a buffered copy's open/read/write/close.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void MakeFiles(const std::string& directory, int count) {
    mkdir(directory.c_str(), 0755);
    for (int i = 0; i < count; ++i) {
        std::string name = directory + "/long file name " + std::to_string(i) + ".text";
        if (std::FILE* file = std::fopen(name.c_str(), "w")) std::fclose(file);
    }
}

}  // namespace

int main() {
    char pattern[] = "/tmp/zkbench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    std::string root = pattern;
    MakeFiles(root + "/list", 1800);
    MakeFiles(root + "/large", 20000);
    std::string drives = "C=" + root;
    if (zk::PlatFilesInit(drives.c_str(), nullptr) != 0) return 1;

    // A Zkd list: the first reading assigns the aliases, later readings reuse them.
    for (int round = 0; round < 2; ++round) {
        Clock::time_point start = Clock::now();
        zk::HDir dir = zk::kHdirSystem;
        zk::FileFindBuf record{};
        std::uint16_t count = 1;
        int entries = 0;
        zk::Result rc = zk::DosFindFirst("C:\\LIST\\*.*", &dir, 0x16, &record, sizeof record,
                                         &count, 0);
        while (rc == 0 && count == 1) {
            ++entries;
            rc = zk::DosFindNext(dir, &record, sizeof record, &count);
        }
        std::printf("list of %d entries (%s): %.1f ms\n", entries, round == 0 ? "first" : "again",
                    Milliseconds(start));
    }

    // Opening by alias in a directory of 20000 names.
    {
        Clock::time_point start = Clock::now();
        const int opens = 20;
        for (int i = 0; i < opens; ++i) {
            zk::HFile file = 0;
            std::uint16_t action = 0;
            if (zk::DosOpen("C:\\LARGE\\LONGFI~1.TEX", &file, &action, 0, 0, 0x01, 0x20, 0) != 0) {
                std::printf("open by alias failed\n");
                return 1;
            }
            zk::DosClose(file);
        }
        std::printf("open by alias among 20000 names: %.2f ms each\n", Milliseconds(start) / opens);
    }

    // Copy-style traffic: 200 files of 64 KB written and read back in 8 KB pieces.
    {
        std::vector<char> buffer(8192, 'x');
        Clock::time_point start = Clock::now();
        for (int i = 0; i < 200; ++i) {
            std::string name = "C:\\F" + std::to_string(i) + ".DAT";
            zk::HFile file = 0;
            std::uint16_t action = 0, done = 0;
            zk::DosOpen(name.c_str(), &file, &action, 0, 0, 0x12, 0x22, 0);
            for (int k = 0; k < 8; ++k) zk::DosWrite(file, buffer.data(), 8192, &done);
            zk::DosChgFilePtr(file, 0, zk::kSeekBegin, nullptr);
            while (zk::DosRead(file, buffer.data(), 8192, &done) == 0 && done > 0) {
            }
            zk::DosClose(file);
        }
        std::printf("200 files of 64 KB written and read: %.1f ms\n", Milliseconds(start));
    }

    zk::PlatFilesReset();
    std::string clean = "rm -rf '" + root + "'";
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}
