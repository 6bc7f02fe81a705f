// The cost of the file services where the programs lean on them: a directory of 1800
// entries read one record at a time (a full Zkd list), opening a file by its alias in a
// large directory, and a buffered copy's open/read/write/close. Each is paired with the same
// work done by the host calls directly (readdir and stat, open, write and read), in the same
// run: the price of the DOS view (8.3 names, aliases, attributes, share locks).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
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

// The same listing through the host: every name and its status.
int HostList(const std::string& directory) {
    int entries = 0;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            struct stat status {};
            if (fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && entry->d_name[0] != '.') ++entries;
        }
        closedir(dir);
    }
    return entries;
}

void Row(const char* measure, double ours, const char* peer, double theirs, double target) {
    double ratio = theirs > 0 ? ours / theirs : 0;
    std::printf("ROW|%s|%.3f ms|%s|%.3f ms|%.2f|<= %.2f|%s\n", measure, ours, peer, theirs, ratio,
                target, theirs > 0 && ratio <= target ? "yes" : "no");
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
        double ours = Milliseconds(start);
        start = Clock::now();
        int hostEntries = HostList(root + "/list");
        double host = Milliseconds(start);
        std::printf("list of %d entries (%s): %.1f ms; readdir and stat of %d: %.1f ms\n", entries,
                    round == 0 ? "first" : "again", ours, hostEntries, host);
        // The first reading makes the names' table; later ones reuse it while the directory
        // is unchanged.
        Row(round == 0 ? "file services: first list of 1800 entries" : "file services: list of 1800 entries again",
            ours, "readdir+stat", host, round == 0 ? 4.0 : 2.0);
    }

    // Opening by alias in a directory of 20000 names: just after it changed (each open reads
    // and names the directory anew), and once it has settled (the names' table is kept).
    auto openByAlias = [&](int opens) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < opens; ++i) {
            zk::HFile file = 0;
            std::uint16_t action = 0;
            if (zk::DosOpen("C:\\LARGE\\LONGFI~1.TEX", &file, &action, 0, 0, 0x01, 0x20, 0) != 0) {
                return -1.0;
            }
            zk::DosClose(file);
        }
        return Milliseconds(start) / opens;
    };
    {
        double fresh = openByAlias(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(3100));  // the platform's settle time
        double ours = openByAlias(200);
        if (fresh < 0 || ours < 0) {
            std::printf("open by alias failed\n");
            return 1;
        }
        Clock::time_point start = Clock::now();
        for (int i = 0; i < 200; ++i) {
            int fd = open((root + "/large/long file name 0.text").c_str(), O_RDONLY);
            if (fd >= 0) close(fd);
        }
        double host = Milliseconds(start) / 200;
        std::printf("open by alias among 20000 names: %.3f ms each (%.2f ms just after a change); "
                    "open(2) %.3f ms\n", ours, fresh, host);
        Row("file services: open by alias among 20000 names (settled)", ours, "open(2)", host, 4.0);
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
        double ours = Milliseconds(start);
        start = Clock::now();
        for (int i = 0; i < 200; ++i) {
            std::string name = root + "/H" + std::to_string(i) + ".DAT";
            int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
            for (int k = 0; k < 8; ++k) {
                if (write(fd, buffer.data(), 8192) != 8192) break;
            }
            lseek(fd, 0, SEEK_SET);
            while (read(fd, buffer.data(), 8192) > 0) {
            }
            close(fd);
        }
        double host = Milliseconds(start);
        std::printf("200 files of 64 KB written and read: %.1f ms; the host calls %.1f ms\n", ours, host);
        Row("file services: 200 files of 64 KB written and read", ours, "write+read", host, 1.5);
    }

    zk::PlatFilesReset();
    std::string clean = "rm -rf '" + root + "'";
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}
