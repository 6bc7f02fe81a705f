// Zkd's speed and memory, measured against the usual tools in the same run:
//   1. the whole process, start to the first full list and out with Esc, in a pseudo-terminal,
//      on directories of 2,000 and 30,000 entries, against `ls -l` of the same directory;
//   2. peak resident memory with 13,500 entries;
//   3. the text viewer's line index of a 4 MB text file against `wc -l` of it;
//   4. the bytes written to the terminal for one Down key in the list.
// Usage: bench_zkd [path of Zkd]   (default: ../bin/Zkd next to this program)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "zkd/viewers.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRepeats = 7;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Outcome {
    double totalMs = 0;      // fork to exit
    double firstListMs = 0;  // fork to the first full list (Zkd only)
    long peakKb = 0;         // the child's own peak resident memory at the first full list
    std::size_t bytes = 0;
    int status = -1;
};

// The peak resident memory of a running process since its exec (VmHWM). The rusage of a
// forked child would count the driver's pages from before the exec as well.
long PeakKb(pid_t pid) {
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (file == nullptr) return -1;
    char line[256];
    long peak = -1;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(file);
    return peak;
}

// Runs argv in a fresh 80 x 25 pseudo-terminal, answering the terminal probe as a terminal
// would. With zkd set, waits for the first full list, then types Esc.
Outcome RunInPty(const std::vector<std::string>& argv, const std::string& cwd,
                 const std::vector<std::string>& env, bool zkd,
                 const std::function<void(int master, std::string& output)>& interact = {}) {
    Outcome outcome;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    Clock::time_point start = Clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    std::string output;
    bool answered = false;
    bool listed = false;
    bool exited = false;
    for (;;) {
        pollfd in{master, POLLIN, 0};
        int ready = poll(&in, 1, 5000);
        if (ready <= 0) break;
        char buffer[65536];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has gone
        output.append(buffer, static_cast<std::size_t>(n));
        if (!answered && output.find("\x1b[c") != std::string::npos) {
            // The primary device attributes reply of a VT220-class terminal.
            const char reply[] = "\x1b[?62;22c";
            if (write(master, reply, sizeof reply - 1) < 0) break;
            answered = true;
        }
        if (zkd && !listed) {
            std::size_t footer = output.find("keypad-");
            if (footer != std::string::npos &&
                output.find("\x1b[?2026l", footer) != std::string::npos) {
                listed = true;
                outcome.firstListMs = Milliseconds(Clock::now() - start);
                outcome.peakKb = PeakKb(pid);
                if (interact) interact(master, output);
                if (write(master, "\x1b", 1) < 0) break;
            }
        }
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) exited = true;
    outcome.totalMs = Milliseconds(Clock::now() - start);
    outcome.bytes = output.size();
    outcome.status = exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(master);
    return outcome;
}

// A directory of entries named like a system's program directory: short 8.3 names, names
// that fold to 8.3, and long names that need aliases.
void MakeDirectory(const fs::path& dir, int entries) {
    fs::create_directories(dir);
    for (int i = 0; i < entries; ++i) {
        char name[64];
        switch (i % 3) {
            case 0: std::snprintf(name, sizeof name, "f%06d", i); break;
            case 1: std::snprintf(name, sizeof name, "lib-thing-%d.so.1", i); break;
            default: std::snprintf(name, sizeof name, "Tool%d.sh", i); break;
        }
        int fd = open((dir / name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
    }
}

int RunQuiet(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// The viewer's index step: open the file, index its lines, close it. Returns the lines.
std::uint16_t IndexFile(const char* dosName) {
    static std::vector<zk::LineEntry> index(zk::kMaxLines);
    static std::vector<std::uint8_t> scan(zk::kScanBufferSize);
    zk::HFile handle = 0;
    std::uint16_t action = 0;
    if (zk::DosOpen(dosName, &handle, &action, 0, 0, zk::kOpenExistOpen,
                    zk::kAccessReadOnly | zk::kShareDenyNone, 0) != 0) {
        return 0;
    }
    std::uint16_t lines = zk::LineIndexBuild(zk::ViewerReadFile, &handle, index.data(), scan.data());
    zk::DosClose(handle);
    return lines;
}

void Verdict(const char* what, double value, double target, bool lowerIsBetter = true) {
    bool ok = lowerIsBetter ? value <= target : value >= target;
    std::printf("  %-44s %8.2f  (target %s %.2f)  %s\n", what, value, lowerIsBetter ? "<=" : ">=",
                target, ok ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    std::string zkd = argc > 1 ? argv[1]
                               : (fs::path(argv[0]).parent_path() / ".." / "bin" / "Zkd").string();
    if (access(zkd.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "bench_zkd: %s is not an executable; build Zkd first\n", zkd.c_str());
        return 1;
    }
    zkd = fs::canonical(zkd).string();  // the runs start in other directories
    char pattern[] = "/tmp/bench_zkd.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    fs::path root = pattern;
    const std::vector<std::string> env = {
        "ZK_DRIVES=C=" + root.string(), "TERM=xterm-256color",
        "ESCDELAY=1",  // a lone Esc needs no wait here: the driver types nothing after it
    };

    std::printf("Zkd benchmark (%s), medians of %d runs\n\n", zkd.c_str(), kRepeats);
    std::printf("1. start to first full list and out with Esc, against ls -l (pseudo-terminal)\n");
    for (int entries : {2000, 30000}) {
        fs::path dir = root / ("d" + std::to_string(entries));
        MakeDirectory(dir, entries);
        std::vector<double> zkdTotal, zkdFirst, lsTotal;
        for (int i = 0; i < kRepeats; ++i) {
            Outcome z = RunInPty({zkd}, dir.string(), env, true);
            if (z.status != 0 || z.firstListMs == 0) {
                std::printf("  Zkd ended with status %d without a full list\n", z.status);
                return 1;
            }
            zkdTotal.push_back(z.totalMs);
            zkdFirst.push_back(z.firstListMs);
            Outcome l = RunInPty({"ls", "-l", dir.string()}, dir.string(), env, false);
            lsTotal.push_back(l.totalMs);
        }
        double z = Median(zkdTotal);
        double l = Median(lsTotal);
        std::printf("  %5d entries: Zkd %7.2f ms (first list at %.2f ms), ls -l %7.2f ms\n",
                    entries, z, Median(zkdFirst), l);
        Verdict("Zkd / ls -l", z / l, 0.5);
    }

    std::printf("\n2. peak resident memory with 13,500 entries\n");
    {
        fs::path dir = root / "d13500";
        MakeDirectory(dir, 13500);
        std::vector<double> peak;
        for (int i = 0; i < 3; ++i) {
            peak.push_back(static_cast<double>(RunInPty({zkd}, dir.string(), env, true).peakKb));
        }
        std::printf("  Zkd %.0f KB (VmHWM at the first full list)\n", Median(peak));
        Verdict("Zkd peak RSS in MB", Median(peak) / 1024.0, 4.3);
        // ls -l under time(1), whose own fork is small, so the figure is ls's own.
        if (access("/usr/bin/time", X_OK) == 0) {
            std::string out;
            FILE* pipe = popen(("cd " + dir.string() + " && /usr/bin/time -f '%M' ls -l . 2>&1 >/dev/null").c_str(), "r");
            char buffer[128];
            while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out = buffer;
            if (pipe != nullptr) pclose(pipe);
            std::printf("  ls -l of the same directory: %ld KB\n", std::strtol(out.c_str(), nullptr, 10));
        }
    }

    std::printf("\n3. line index of a 4 MB text file, against wc -l\n");
    {
        struct TextCase {
            const char* name;
            int lineLength;  // bytes per line, line end included
        };
        zk::PlatFilesInit(("C=" + root.string()).c_str(), nullptr);
        for (TextCase c : {TextCase{"SHORT.TXT", 60}, TextCase{"LONG.TXT", 250}}) {
            std::string text;
            const std::size_t target = 4u * 1024 * 1024;
            std::string line(static_cast<std::size_t>(c.lineLength - 2), 'x');
            for (std::size_t i = 0; text.size() + line.size() + 2 <= target; ++i) {
                for (std::size_t j = 0; j < line.size(); j += 7) line[j] = static_cast<char>('a' + (i + j) % 26);
                text += line;
                text += "\r\n";
            }
            std::string host = (root / c.name).string();
            FILE* file = std::fopen(host.c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
            std::string dosName = std::string("C:\\") + c.name;
            std::vector<double> index, wc;
            std::uint16_t lines = 0;
            for (int i = 0; i < kRepeats; ++i) {
                Clock::time_point t0 = Clock::now();
                lines = IndexFile(dosName.c_str());
                index.push_back(Milliseconds(Clock::now() - t0));
                t0 = Clock::now();
                RunQuiet({"wc", "-l", host});
                wc.push_back(Milliseconds(Clock::now() - t0));
            }
            std::size_t indexedBytes =
                std::min<std::size_t>(text.size(), static_cast<std::size_t>(lines) * c.lineLength);
            std::printf("  %s: %zu bytes, %zu lines; indexed %u lines (%.0f%% of the file); "
                        "index %.3f ms, wc -l %.3f ms\n",
                        c.name, text.size(), text.size() / static_cast<std::size_t>(c.lineLength),
                        lines, 100.0 * static_cast<double>(indexedBytes) / static_cast<double>(text.size()),
                        Median(index), Median(wc));
            Verdict("index / wc -l", Median(index) / Median(wc), 3.0);
        }
        zk::PlatFilesReset();
    }

    std::printf("\n4. bytes written to the terminal for one Down key in the list\n");
    {
        fs::path dir = root / "d100";
        MakeDirectory(dir, 100);
        std::vector<double> bytes;
        RunInPty({zkd}, dir.string(), env, true, [&](int master, std::string& output) {
            for (int press = 0; press < 9; ++press) {
                std::size_t before = output.size();
                if (write(master, "\x1b[B", 3) < 0) return;
                // One frame: up to its synchronized-output end mark.
                for (;;) {
                    pollfd in{master, POLLIN, 0};
                    if (poll(&in, 1, 2000) <= 0) return;
                    char buffer[4096];
                    ssize_t n = read(master, buffer, sizeof buffer);
                    if (n <= 0) return;
                    output.append(buffer, static_cast<std::size_t>(n));
                    if (output.find("\x1b[?2026l", before) != std::string::npos) break;
                }
                bytes.push_back(static_cast<double>(output.size() - before));
            }
        });
        // The two changed rows: 78 cells each, with one cursor move (CSI row;2H, 7 bytes) and
        // one colour change (an SGR of about 10 bytes) per row.
        const double twoRows = 2.0 * (78 + 7 + 10);
        if (bytes.empty()) {
            std::printf("  no frame was seen\n");
        } else {
            std::printf("  %.0f bytes per Down (the two rows alone: %.0f bytes)\n", Median(bytes),
                        twoRows);
            Verdict("bytes / two changed rows", Median(bytes) / twoRows, 1.25);
        }
    }

    fs::remove_all(root);
    return 0;
}
