// The installer's copy steps on a distribution of 200 files and 20 MB, with the read-back
// verify, against `cp -r` of the same tree in the same rounds, and against `cp -r` followed
// by `sync -f` of the target (the copies on disk, as the installer leaves them). Each side
// is a whole process:
// this program run again with --copy-steps (the installer's directories and copy steps
// in-process, without the pauses the program makes for reading the progress line), and cp.
// A third measure makes the same rounds on a memory file system (/dev/shm), where a flush
// costs nothing, against `cp -r` there: the installer's own work beside a plain copy.
//   bench_install                 the measure and its ROW line
//   bench_install --copy-steps SOURCE TARGET   one installation of SOURCE into TARGET/Z
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/files.h"
#include "tests/support/install_copy_steps.h"

namespace {

using zk::bench::Median;
using zk::bench::TimedRun;

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr int kFiles = 200;
constexpr double kTarget = 2.5;

// One installation of SOURCE into TARGET/Z: the directories and the copy steps.
int CopySteps(const char* source, const char* target) {
    std::string drives = std::string("A=") + source + ":C=" + target;
    if (zk::PlatFilesInit(drives.c_str(), nullptr) != 0) return 2;
    std::uint32_t files = 0;
    int result = zk::test::RunInstallCopySteps(files);
    if (result == 0 && files != kFiles) {
        std::fprintf(stderr, "copy steps: %u files copied, not %d\n", static_cast<unsigned>(files),
                     kFiles);
        return 1;
    }
    return result;
}

void WriteFile(const std::string& path, std::size_t size, unsigned seed) {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// 200 files of 20 MB in all: 150 in the root (INSTALL.EXE among them, which is not copied,
// so 149 are), 41 macros, 10 batch files; sizes from 4 KB to about 200 KB.
std::size_t MakeDistribution(const std::string& root) {
    mkdir(root.c_str(), 0755);
    mkdir((root + "/MAC").c_str(), 0755);
    mkdir((root + "/COMP").c_str(), 0755);
    std::size_t total = 0;
    auto add = [&](const std::string& name, std::size_t size, unsigned seed) {
        WriteFile(root + "/" + name, size, seed);
        total += size;
    };
    add("INSTALL.EXE", 4096, 1);
    for (int i = 0; i < 149; ++i) {
        add("FILE" + std::to_string(i) + ".DAT", 4096 + static_cast<std::size_t>(i % 50) * 4000,
            static_cast<unsigned>(i + 2));
    }
    for (int i = 0; i < 41; ++i) {
        add("MAC/M" + std::to_string(i) + ".MAC", 2048 + static_cast<std::size_t>(i) * 5000,
            static_cast<unsigned>(i + 300));
    }
    for (int i = 0; i < 10; ++i) {
        add("COMP/C" + std::to_string(i) + ".BAT", 8192 + static_cast<std::size_t>(i) * 20000,
            static_cast<unsigned>(i + 600));
    }
    return total;
}

void Remove(const std::string& path) {
    std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", path.c_str());
}

// The medians of the rounds on one file system.
struct Measure {
    double ours = 0;
    double cp = 0;
    double durable = 0;
    std::size_t bytes = 0;
};

// Makes a distribution under base and runs the rounds; false when a round failed.
bool RunRounds(const std::string& base, const std::string& self, Measure& measure) {
    const std::string root = zk::bench::MakeScratch(base);
    if (root.empty()) return false;
    std::string dist = root + "/dist";
    measure.bytes = MakeDistribution(dist);
    // A distribution is old when it is installed from: its directories have not changed for
    // longer than the file services wait before they keep a listing that they cannot watch.
    usleep(3200 * 1000);

    std::vector<double> oursMs;
    std::vector<double> theirsMs;
    std::vector<double> durableMs;
    for (int round = 0; round < kRounds; ++round) {
        // Fresh targets for every side in every round, as a user installs into a new place
        // (removing the last round's copies first would time the file system's reuse of
        // just-freed inodes instead).
        std::string ours = root + "/ours" + std::to_string(round);
        std::string theirs = root + "/theirs" + std::to_string(round);
        std::string durable = root + "/durable" + std::to_string(round);
        mkdir(ours.c_str(), 0755);
        // The installer's copies are on disk when it goes on; cp -r leaves them to the
        // kernel. The second peer is cp -r followed by a flush of the target's file system.
        std::vector<std::vector<std::string>> commands = {
            {self, "--copy-steps", dist, ours},
            {"cp", "-r", dist, theirs},
            {"sh", "-c", "cp -r \"$1\" \"$2\" && sync -f \"$2\"", "sh", dist, durable}};
        // The sides take turns at going first.
        double times[3] = {0, 0, 0};
        for (int turn = 0; turn < 3; ++turn) {
            int side = (round + turn) % 3;
            times[side] = TimedRun(commands[static_cast<std::size_t>(side)]);
        }
        if (times[0] < 0 || times[1] < 0 || times[2] < 0) {
            std::printf("round %d failed in %s (installer %s, cp %s, cp and sync %s)\n", round,
                        base.c_str(), times[0] < 0 ? "failed" : "ok", times[1] < 0 ? "failed" : "ok",
                        times[2] < 0 ? "failed" : "ok");
            Remove(root);
            return false;
        }
        oursMs.push_back(times[0]);
        theirsMs.push_back(times[1]);
        durableMs.push_back(times[2]);
    }
    measure.ours = Median(oursMs);
    measure.cp = Median(theirsMs);
    measure.durable = Median(durableMs);
    Remove(root);
    return true;
}

void PrintRow(const std::string& measureName, double ours, const char* peer, double theirs) {
    double ratio = ours / theirs;
    std::printf("ROW|%s|%.1f ms|%s|%.1f ms|%.2f|<= %.1f|%s\n", measureName.c_str(), ours, peer,
                theirs, ratio, kTarget, ratio <= kTarget ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--copy-steps") == 0) return CopySteps(argv[2], argv[3]);

    const std::string self = zk::bench::SelfPath();
    if (self.empty()) return 1;

    const std::string disk = zk::bench::TempBase();
    Measure onDisk;
    if (!RunRounds(disk, self, onDisk)) return 1;
    std::printf("install copy steps, %d files of %.1f MB in all, with verify, in %s: %.1f ms; "
                "cp -r: %.1f ms; cp -r and sync -f: %.1f ms (medians of %d rounds)\n",
                kFiles, static_cast<double>(onDisk.bytes) / (1024.0 * 1024.0), disk.c_str(),
                onDisk.ours, onDisk.cp, onDisk.durable, kRounds);
    std::string what = "install: copy steps, " + std::to_string(kFiles) + " files / 20 MB with verify";
    PrintRow(what, onDisk.ours, "cp -r", onDisk.cp);
    PrintRow(what + ", on disk", onDisk.ours, "cp -r and sync -f", onDisk.durable);

    // On a memory file system a flush is free, so the ratio to cp -r is the installer's own
    // overhead (its verify reads every file twice more than cp does).
    const char* memory = "/dev/shm";
    struct statfs info {};
    if (statfs(memory, &info) != 0 || info.f_type != 0x01021994 /* tmpfs */ ||
        access(memory, W_OK) != 0) {
        std::printf("NOTE|bench_install: no memory file system at %s, the measure in memory is "
                    "not made\n", memory);
        return 0;
    }
    Measure inMemory;
    if (!RunRounds(memory, self, inMemory)) return 1;
    std::printf("the same in %s: %.1f ms; cp -r: %.1f ms; cp -r and sync -f: %.1f ms\n", memory,
                inMemory.ours, inMemory.cp, inMemory.durable);
    PrintRow(what + ", in memory (" + memory + ")", inMemory.ours, "cp -r", inMemory.cp);
    return 0;
}
