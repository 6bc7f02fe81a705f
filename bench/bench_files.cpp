// The cost of the file services where the programs lean on them, as whole processes: a
// directory of 1800 entries listed record by record (a Zkd list; once, and 50 times in one
// run, where the names' table is kept), 20,000 opens of one file by its alias in a directory
// of 20,000 names, and 200 files of 64 KB written and read back (copy-style traffic). Each
// job runs as a process of its own through the file services, paired in the same rounds with
// the same program doing the same job through the host calls (readdir and stat, open by the
// host name, open/write/read), so both sides pay the same process start: the ratio is the
// price of the DOS view (8.3 names, aliases, attributes, share locks).
//   bench_files                              the measures and their ROW lines
//   bench_files --job JOB ours|host ROOT     one job as a process (JOB: list, list50, open, write)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/files.h"

namespace {

using zk::bench::Median;
using zk::bench::TimedRun;

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr int kListEntries = 1800;
constexpr int kLargeEntries = 20000;
constexpr int kOpens = 20000;
constexpr int kWrittenFiles = 200;

void MakeFiles(const std::string& directory, int count) {
    mkdir(directory.c_str(), 0755);
    for (int i = 0; i < count; ++i) {
        std::string name = directory + "/long file name " + std::to_string(i) + ".text";
        if (std::FILE* file = std::fopen(name.c_str(), "w")) std::fclose(file);
    }
}

// ---- the jobs, each run as a process of its own --------------------------------------------

// A listing through the file services: every record of C:\LIST\*.*, as Zkd reads them.
int OursList(int times) {
    int entries = 0;
    for (int time = 0; time < times; ++time) {
        zk::HDir dir = zk::kHdirSystem;
        zk::FileFindBuf record{};
        std::uint16_t count = 1;
        entries = 0;
        zk::Result rc =
            zk::DosFindFirst("C:\\LIST\\*.*", &dir, 0x16, &record, sizeof record, &count, 0);
        while (rc == 0 && count == 1) {
            ++entries;
            rc = zk::DosFindNext(dir, &record, sizeof record, &count);
        }
    }
    // The records of "." and ".." come first, as in every directory but a root.
    return entries == kListEntries + 2 ? 0 : 1;
}

// The same listing through the host: every name and its status.
int HostList(const std::string& root, int times) {
    int entries = 0;
    for (int time = 0; time < times; ++time) {
        entries = 0;
        if (DIR* dir = opendir((root + "/list").c_str())) {
            while (dirent* entry = readdir(dir)) {
                struct stat status {};
                if (entry->d_name[0] != '.' && fstatat(dirfd(dir), entry->d_name, &status, 0) == 0) {
                    ++entries;
                }
            }
            closedir(dir);
        }
    }
    return entries == kListEntries ? 0 : 1;
}

int OursOpen() {
    for (int i = 0; i < kOpens; ++i) {
        zk::HFile file = 0;
        std::uint16_t action = 0;
        if (zk::DosOpen("C:\\LARGE\\LONGFI~1.TEX", &file, &action, 0, 0, 0x01, 0x20, 0) != 0) {
            return 1;
        }
        zk::DosClose(file);
    }
    return 0;
}

int HostOpen(const std::string& root) {
    const std::string name = root + "/large/long file name 0.text";
    for (int i = 0; i < kOpens; ++i) {
        int fd = open(name.c_str(), O_RDONLY);
        if (fd < 0) return 1;
        close(fd);
    }
    return 0;
}

// 200 new files of 64 KB written and read back in 8 KB pieces, in a directory of their own.
int OursWrite(const std::string& directory) {
    std::vector<char> buffer(8192, 'x');
    for (int i = 0; i < kWrittenFiles; ++i) {
        std::string name = "C:\\" + directory + "\\F" + std::to_string(i) + ".DAT";
        zk::HFile file = 0;
        std::uint16_t action = 0, done = 0;
        if (zk::DosOpen(name.c_str(), &file, &action, 0, 0, 0x12, 0x22, 0) != 0) return 1;
        for (int k = 0; k < 8; ++k) zk::DosWrite(file, buffer.data(), 8192, &done);
        zk::DosChgFilePtr(file, 0, zk::kSeekBegin, nullptr);
        while (zk::DosRead(file, buffer.data(), 8192, &done) == 0 && done > 0) {
        }
        zk::DosClose(file);
    }
    return 0;
}

int HostWrite(const std::string& directory) {
    std::vector<char> buffer(8192, 'x');
    for (int i = 0; i < kWrittenFiles; ++i) {
        std::string name = directory + "/F" + std::to_string(i) + ".DAT";
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return 1;
        for (int k = 0; k < 8; ++k) {
            if (write(fd, buffer.data(), 8192) != 8192) break;
        }
        lseek(fd, 0, SEEK_SET);
        while (read(fd, buffer.data(), 8192) > 0) {
        }
        close(fd);
    }
    return 0;
}

int RunJob(const std::string& job, bool ours, const std::string& root, const std::string& extra) {
    if (ours) {
        std::string drives = "C=" + root;
        if (zk::PlatFilesInit(drives.c_str(), nullptr) != 0) return 2;
    }
    if (job == "list") return ours ? OursList(1) : HostList(root, 1);
    if (job == "list50") return ours ? OursList(50) : HostList(root, 50);
    if (job == "open") return ours ? OursOpen() : HostOpen(root);
    if (job == "write") return ours ? OursWrite(extra) : HostWrite(root + "/" + extra);
    return 2;
}

// ---- the measures ---------------------------------------------------------------------------

void Row(const char* measure, double ours, const char* peer, double theirs, double target) {
    double ratio = theirs > 0 ? ours / theirs : 0;
    std::printf("ROW|%s|%.2f ms|%s|%.2f ms|%.2f|<= %.2f|%s\n", measure, ours, peer, theirs, ratio,
                target, theirs > 0 && ratio <= target ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--job") == 0) {
        return RunJob(argv[2], std::strcmp(argv[3], "ours") == 0, argv[4], argc > 5 ? argv[5] : "");
    }

    const std::string root = zk::bench::MakeScratch(zk::bench::TempBase());
    if (root.empty()) return 1;
    MakeFiles(root + "/list", kListEntries);
    MakeFiles(root + "/large", kLargeEntries);
    // The directories have settled (the file services keep a listing only of a directory
    // that has not changed for their settle time, three seconds), as a user's have.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));

    const std::string self = zk::bench::SelfPath();
    if (self.empty()) return 1;

    struct Measure {
        const char* job;
        const char* row;
        const char* peer;
        double target;
    };
    const Measure measures[] = {
        {"list", "file services: a process listing 1800 entries", "readdir+stat", 2.0},
        {"list50", "file services: a process listing 1800 entries 50 times", "readdir+stat",
         2.0},
        {"open", "file services: a process opening by alias 20000 times (20000 names)",
         "open(2)", 4.0},
        {"write", "file services: a process writing and reading 200 files of 64 KB",
         "write+read", 1.5},
    };
    int status = 0;
    for (const Measure& measure : measures) {
        std::vector<double> ours, host;
        for (int round = 0; round < kRounds; ++round) {
            // Fresh directories for the written files, every side in every round.
            std::string oursDir = "W" + std::to_string(round) + "O";
            std::string hostDir = "W" + std::to_string(round) + "H";
            if (std::strcmp(measure.job, "write") == 0) {
                mkdir((root + "/" + oursDir).c_str(), 0755);
                mkdir((root + "/" + hostDir).c_str(), 0755);
            }
            std::vector<std::string> oursArgs = {self, "--job", measure.job, "ours", root, oursDir};
            std::vector<std::string> hostArgs = {self, "--job", measure.job, "host", root, hostDir};
            // The sides take turns at going first.
            double a = 0, b = 0;
            if (round % 2 == 0) {
                a = TimedRun(oursArgs);
                b = TimedRun(hostArgs);
            } else {
                b = TimedRun(hostArgs);
                a = TimedRun(oursArgs);
            }
            if (a < 0 || b < 0) {
                std::printf("%s: round %d failed (ours %s, host %s)\n", measure.job, round,
                            a < 0 ? "failed" : "ok", b < 0 ? "failed" : "ok");
                status = 1;
                break;
            }
            ours.push_back(a);
            host.push_back(b);
        }
        if (ours.empty()) continue;
        double mine = Median(ours), theirs = Median(host);
        std::printf("%s: %.2f ms; the host calls %.2f ms (medians of %d rounds)\n", measure.job,
                    mine, theirs, static_cast<int>(ours.size()));
        Row(measure.row, mine, measure.peer, theirs, measure.target);
    }

    std::string clean = "rm -rf '" + root + "'";
    if (std::system(clean.c_str()) != 0) status = 1;
    return status;
}
