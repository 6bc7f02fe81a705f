// Zkd's speed, memory and terminal bytes, each paired in the same rounds with a peer that does
// the same job, whole processes in a pseudo-terminal of 80 x 25 that answers the terminal's
// probes, with the environment a user has (the default ESCDELAY):
//   1. start to the first full list, on directories of 2,000, 30,000 and 200,000 entries,
//      against nnn (its first full list), on all cores and with both pinned to one core
//      (taskset -c 0), and against `ls -l` (to its end);
//   2. the CPU time (user and system, all threads, from wait4) of a run that ends at its first
//      full list, at 200,000 entries, against nnn;
//   3. peak resident memory (VmHWM) at the first full list with 13,500, 200,000 and 1,000,000
//      entries, against nnn;
//   4. the bytes written for one bar move and for one Down that scrolls the list, against
//      their floors (measured by re-rendering candidate updates through libvterm);
//   5. the text viewer's End (to the last page, read from the file's end) in text files of
//      100 MB and 1 GB of 60-byte lines, against the first page of the same file;
//   6. the text viewer's first page of a 1 GB file against that of a 4 KB file;
//   7. the text viewer's search of a 1 GB file for a pattern on its last line, from the start
//      of the process to the match on screen, against `grep -c` of the pattern and against
//      less's search (`less -p`) to its match on screen;
//   8. a scan of the whole 1 GB file in the text viewer (End, then Home, then a search that
//      reads to the end), against `wc -l` of the file;
//   9. the first page of a 1 GB UTF-8 file in the decoded view (a megabyte of lines, then a
//      hole to 1 GB) against that of a 4 KB one, in a UTF-8 locale;
//  10. the bytes written for one Down that scrolls the decoded view, against the floor: one
//      line feed, the row that came in, the cursor's return.
// Every measure prints a ROW line for bench/run.sh's table. nnn is installed by bench/run.sh;
// without it, its rows are skipped with a note.
// Usage: bench_zkd [path of Zkd] [list | bytes | search | utf8]   (default: ../bin/Zkd next to
// this program; "list" runs the list's measures 1 to 3 alone, "bytes" the list's bytes, 4,
// "search" the viewer's search, 7 and 8, "utf8" the decoded view's 9 and 10)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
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
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace {

using zk::bench::Median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 9;
// The list's rounds: its ratios to nnn are the targets that matter most.
constexpr int kListRounds = 15;
// The search's rounds, paired with grep and wc as the list's are with nnn; less, which reads a
// gigabyte for its search far more slowly than the others, runs in the first three only.
constexpr int kSearchRounds = 15;
constexpr int kLessRounds = 3;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The peak resident memory of a running process since its exec (VmHWM).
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

// One program in a fresh pseudo-terminal: its output as it comes, the keys typed to it.
class PtyRun {
public:
    PtyRun(const std::vector<std::string>& argv, const std::string& cwd,
           const std::vector<std::string>& env) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        start_ = Clock::now();
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid_ == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(127);
            setenv("PWD", cwd.c_str(), 1);
            for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~PtyRun() {
        if (master_ >= 0) close(master_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Reads until the output from offset `from` on holds `marker` (and, when given, `then`
    // after it); false when the program ends or `seconds` pass first.
    bool WaitFor(std::size_t from, const std::string& marker, const std::string& then = "",
                 int seconds = 20) {
        Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            std::size_t at = output_.find(marker, from);
            if (at != std::string::npos &&
                (then.empty() || output_.find(then, at + marker.size()) != std::string::npos)) {
                return true;
            }
            if (Clock::now() > end) return false;
            if (ReadSome(200) == Got::Closed) return false;
        }
    }
    void Type(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) < 0) std::perror("write");
    }
    // Reads until the program has gone; its exit status.
    int Finish() {
        while (ReadSome(5000) == Got::Bytes) {
        }
        int status = 0;
        reaped_ = wait4(pid_, &status, 0, &usage_) == pid_;
        total_ = Milliseconds(Clock::now() - start_);
        return reaped_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    double Elapsed() const { return Milliseconds(Clock::now() - start_); }
    double Total() const { return total_; }
    // The user and system time of the whole process (all its threads), once it has ended.
    double CpuMilliseconds() const {
        auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
        };
        return ms(usage_.ru_utime) + ms(usage_.ru_stime);
    }
    pid_t Pid() const { return pid_; }
    std::size_t Size() const { return output_.size(); }
    const std::string& Output() const { return output_; }

private:
    enum class Got { Bytes, Nothing, Closed };
    // One read of what is there (answering a device-attributes probe as a VT220-class
    // terminal does).
    Got ReadSome(int timeoutMs) {
        pollfd in{master_, POLLIN, 0};
        int ready = poll(&in, 1, timeoutMs);
        if (ready == 0) return Got::Nothing;
        if (ready < 0) return Got::Closed;
        char buffer[65536];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return Got::Closed;
        std::size_t before = output_.size();
        output_.append(buffer, static_cast<std::size_t>(n));
        std::size_t probe = output_.find("\x1b[c", before >= 3 ? before - 3 : 0);
        if (probe != std::string::npos && probe >= answered_) {
            Type("\x1b[?62;22c");
            answered_ = probe + 3;
        }
        return Got::Bytes;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    Clock::time_point start_;
    double total_ = 0;
    rusage usage_{};
    std::string output_;
    std::size_t answered_ = 0;
};

// Zkd's first full list ends with the key footer and the frame's end mark.
constexpr char kZkdFooter[] = "keypad-";
constexpr char kFrameEnd[] = "\x1b[?2026l";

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

bool HaveProgram(const char* name) {
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// One ROW line: lower is better for every measure here.
void Row(const std::string& measure, double ours, const std::string& unit, const std::string& peer,
         double peerValue, double target, bool ratioTarget) {
    double ratio = peerValue > 0 ? ours / peerValue : 0;
    bool meets = ratioTarget ? ratio <= target : ours <= target;
    char targetText[64];
    if (ratioTarget) {
        std::snprintf(targetText, sizeof targetText, "<= %.2f", target);
    } else {
        std::snprintf(targetText, sizeof targetText, "<= %.2f %s", target, unit.c_str());
    }
    std::printf("ROW|%s|%.2f %s|%s|%.2f %s|%.2f|%s|%s\n", measure.c_str(), ours, unit.c_str(),
                peer.c_str(), peerValue, unit.c_str(), ratio, targetText, meets ? "yes" : "no");
}

struct Start {
    double firstList = 0;  // ms from fork to the first full list
    long peakKb = 0;       // VmHWM at the first full list
    double cpu = 0;        // ms of user and system time, the run ended at its first full list
};

// The command line that runs a program pinned to core 0 when oneCore is set.
std::vector<std::string> Pinned(std::vector<std::string> argv, bool oneCore) {
    if (oneCore) argv.insert(argv.begin(), {"taskset", "-c", "0"});
    return argv;
}

// Zkd from its start to its first full list, then Esc.
Start ZkdStart(const std::string& zkd, const fs::path& dir, const std::vector<std::string>& env,
               bool oneCore = false) {
    PtyRun run(Pinned({zkd}, oneCore), dir.string(), env);
    Start start;
    if (!run.WaitFor(0, kZkdFooter, kFrameEnd)) {
        std::printf("NOTE|Zkd showed no list in %s\n", dir.c_str());
        std::exit(1);
    }
    start.firstList = run.Elapsed();
    start.peakKb = PeakKb(run.Pid());
    run.Type("\x1b");
    if (run.Finish() != 0) {
        std::printf("NOTE|Zkd did not end with status 0 after Esc\n");
        std::exit(1);
    }
    start.cpu = run.CpuMilliseconds();
    return start;
}

// nnn from its start to its first full list (its status line "1/<entries> "), then q.
Start NnnStart(const fs::path& dir, int entries, const std::vector<std::string>& env,
               bool oneCore = false) {
    // nnn starts in the directory it is given (else in $PWD, not the working directory).
    PtyRun run(Pinned({"nnn", dir.string()}, oneCore), dir.string(), env);
    Start start;
    if (!run.WaitFor(0, "1/" + std::to_string(entries) + " ")) return start;
    start.firstList = run.Elapsed();
    start.peakKb = PeakKb(run.Pid());
    run.Type("q");
    run.Finish();
    start.cpu = run.CpuMilliseconds();
    return start;
}

double LsTotal(const fs::path& dir, const std::vector<std::string>& env) {
    PtyRun run({"ls", "-l", dir.string()}, dir.string(), env);
    run.Finish();
    return run.Total();
}

// A file of lines of 60 bytes (CR LF included), size bytes long.
// A text of 60-byte lines ("line <n> " and a letter to 58 bytes, CR LF) of about size bytes,
// written a megabyte at a time. Returns the marker of its last line ("<n> <letter>").
std::string MakeText(const fs::path& path, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    std::string text;
    std::size_t written = 0;
    std::size_t i = 0;
    for (; written + text.size() + 60 <= size; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(58, static_cast<char>('a' + i % 26));
        text += line;
        text += "\r\n";
        if (text.size() >= (1u << 20)) {
            std::fwrite(text.data(), 1, text.size(), file);
            written += text.size();
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    const std::size_t last = i - 1;
    return std::to_string(last) + " " + static_cast<char>('a' + last % 26);
}

// Measures 9 and 10: the decoded view of UTF-8 text. Each line shows "line <n> é日本語 " and
// letters to 100 bytes: its first 80 cells are 84 bytes of UTF-8 (é two bytes in one cell,
// each wide character three in two).
void Utf8Measures(const std::string& zkd, const fs::path& root, std::vector<std::string> env) {
    env.push_back("LC_ALL=C.UTF-8");
    struct Text {
        const char* sub;
        std::size_t size;
        std::vector<double> firstPage;
    };
    Text texts[] = {{"us", 4096, {}}, {"ug", 1u << 30, {}}};
    for (Text& text : texts) {
        const fs::path dir = root / text.sub;
        fs::create_directories(dir);
        const fs::path path = dir / "text.txt";
        FILE* file = std::fopen(path.c_str(), "wb");
        std::string lines;
        for (std::size_t i = 0; lines.size() + 100 <= std::min<std::size_t>(text.size, 1u << 20); ++i) {
            std::string line = "line " + std::to_string(i) + " \xc3\xa9\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ";
            line.resize(98, static_cast<char>('a' + i % 26));
            lines += line + "\r\n";
        }
        std::fwrite(lines.data(), 1, lines.size(), file);
        std::fclose(file);
        fs::resize_file(path, std::max<std::uintmax_t>(text.size, lines.size()));
    }
    std::vector<double> bytes;
    for (int round = 0; round < kRounds; ++round) {
        for (Text& text : texts) {
            PtyRun run({zkd}, (root / text.sub).string(), env);
            if (!run.WaitFor(0, kZkdFooter, kFrameEnd)) std::exit(1);
            std::size_t before = run.Size();
            Clock::time_point t0 = Clock::now();
            run.Type("a");
            if (!run.WaitFor(before, "24 \xc3\xa9\xe6\x97\xa5", kFrameEnd)) {
                std::printf("NOTE|the decoded view showed no first page\n");
                std::exit(1);
            }
            text.firstPage.push_back(Milliseconds(Clock::now() - t0));
            if (text.size == 4096) {
                // The cursor to the bottom row, then Downs that scroll: a frame of one row
                // ends with the cursor's return to column 0.
                for (int press = 0; press < 24; ++press) {
                    run.Type("\x1b[B");
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                run.WaitFor(run.Size(), "\x01", "", 1);  // their moves, read to the end
                for (int press = 0; press < 9; ++press) {
                    before = run.Size();
                    const std::string incoming = "line " + std::to_string(25 + press) + " ";
                    run.Type("\x1b[B");
                    if (!run.WaitFor(before, incoming, "\r")) return;
                    bytes.push_back(static_cast<double>(run.Size() - before));
                }
            }
            run.Type("\x1b");
            before = run.Size();
            run.WaitFor(before, kZkdFooter, kFrameEnd);
            run.Type("\x1b");
            run.Finish();
        }
    }
    std::printf("  decoded view: first page %.2f ms (4 KB) and %.2f ms (1 GB)\n",
                Median(texts[0].firstPage), Median(texts[1].firstPage));
    Row("decoded view: first page of a 1 GB UTF-8 file", Median(texts[1].firstPage), "ms",
        "4 KB file", Median(texts[0].firstPage), 1.25, true);
    const double floor = 1 + 84 + 1;
    std::printf("  decoded view: one Down that scrolls: %.0f bytes (floor %.0f)\n", Median(bytes), floor);
    Row("one Down that scrolls the decoded view (bytes)", Median(bytes), "bytes", "floor", floor,
        1.25, true);
}

// Measures 7 and 8: the text viewer's search and a scan of the whole file, each round running
// Zkd and its peers on the same 1 GB file.
void SearchMeasures(const std::string& zkd, const fs::path& root, const std::vector<std::string>& env) {
    const fs::path dir = root / "search";
    fs::create_directories(dir);
    const fs::path file = dir / "text.txt";
    const std::string marker = MakeText(file, 1u << 30);  // "<n> <letter>", on the last line only
    const bool less = HaveProgram("less");
    if (!less) std::printf("NOTE|less is not installed: the measure against it is skipped\n");
    // Zkd in the file's directory, the viewer opened; the keys of one search typed, their echo
    // awaited, then Enter: the time of the process to the match on screen, or -1.
    auto zkdRun = [&](const std::vector<std::string>& before, std::vector<double>* times) {
        PtyRun run({zkd}, dir.string(), env);
        if (!run.WaitFor(0, kZkdFooter, kFrameEnd)) return false;
        std::size_t at = run.Size();
        run.Type("a");
        if (!run.WaitFor(at, "24 y", kFrameEnd)) return false;
        double keys = 0;  // the time of the keys before, to their page on screen
        for (const std::string& key : before) {
            at = run.Size();
            Clock::time_point t0 = Clock::now();
            run.Type(key);
            if (!run.WaitFor(at, kFrameEnd)) return false;
            keys += Milliseconds(Clock::now() - t0);
        }
        // The prompt echoes each key as it comes (a blank typed over the field's blank only
        // moves the cursor).
        for (char key : "/" + marker) {
            at = run.Size();
            run.Type(std::string(1, key));
            if (key != ' ' && !run.WaitFor(at, std::string(1, key))) return false;
        }
        at = run.Size();
        Clock::time_point t0 = Clock::now();
        run.Type("\r");
        if (!run.WaitFor(at, marker, kFrameEnd)) return false;
        times[0].push_back(run.Elapsed());
        times[1].push_back(keys + Milliseconds(Clock::now() - t0));
        run.Type("\x1b");
        at = run.Size();
        run.WaitFor(at, kZkdFooter, kFrameEnd);
        run.Type("\x1b");
        return run.Finish() == 0;
    };
    std::vector<double> search[2], scan[2], grep, lessTimes, wc;
    for (int round = 0; round < kSearchRounds; ++round) {
        if (!zkdRun({}, search)) {
            std::printf("NOTE|the text viewer's search showed no match\n");
            std::exit(1);
        }
        grep.push_back(zk::bench::TimedRun({"grep", "-c", "-e", marker, file.string()}));
        if (less && round < kLessRounds) {
            PtyRun run({"less", "-p", marker, file.string()}, dir.string(), env);
            if (run.WaitFor(0, marker, "", 300)) {
                lessTimes.push_back(run.Elapsed());
            }
            run.Type("q");
            run.Finish();
        }
        if (!zkdRun({"\x1bOF", "\x1bOH"}, scan)) {
            std::printf("NOTE|the text viewer's scan showed no match\n");
            std::exit(1);
        }
        wc.push_back(zk::bench::TimedRun({"wc", "-l", file.string()}));
    }
    std::printf("  search of 1 GB: Zkd %.2f ms (the search itself %.2f ms), grep -c %.2f ms, less -p %.2f ms\n",
                Median(search[0]), Median(search[1]), Median(grep), Median(lessTimes));
    std::printf("  End, Home, search to the end: %.2f ms, wc -l %.2f ms\n", Median(scan[1]),
                Median(wc));
    Row("text viewer: search of a 1 GB file", Median(search[0]), "ms", "grep -c", Median(grep), 1.5, true);
    if (!lessTimes.empty()) {
        Row("text viewer: search of a 1 GB file", Median(search[0]), "ms", "less -p", Median(lessTimes),
            1.5, true);
    }
    Row("text viewer: End, Home, search to the end", Median(scan[1]), "ms", "wc -l", Median(wc), 1.2,
        true);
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
    const bool onlySearch = argc > 2 && std::strcmp(argv[2], "search") == 0;
    char pattern[] = "/tmp/bench_zkd.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    fs::path root = pattern;
    // What a user's shell gives: a terminal type, the drive map; ESCDELAY as it comes.
    std::vector<std::string> env = {"ZK_DRIVES=C=" + root.string(), "TERM=xterm-256color"};
    unsetenv("ESCDELAY");
    const bool nnn = HaveProgram("nnn");
    if (!nnn) std::printf("NOTE|nnn is not installed: the measures against it are skipped\n");

    std::printf("Zkd benchmark (%s), medians of %d rounds (the list's: %d), each round runs Zkd"
                " and its peers\n",
                zkd.c_str(), kRounds, kListRounds);
    if (argc > 2 && std::strcmp(argv[2], "utf8") == 0) {
        Utf8Measures(zkd, root, env);
        fs::remove_all(root);
        return 0;
    }
    if (onlySearch) {
        SearchMeasures(zkd, root, env);
        fs::remove_all(root);
        return 0;
    }

    const bool onlyBytes = argc > 2 && std::strcmp(argv[2], "bytes") == 0;
    // 1 to 3: the list's start, CPU and memory, Zkd and nnn in the same rounds.
    if (!onlyBytes) {
        struct ListCase {
            int entries;
            bool time;    // start to the first full list, all cores and one core; ls -l
            bool cpu;     // CPU time to the first full list
            bool memory;  // peak memory
            double memoryTarget;  // a ratio to nnn; an absolute MB figure when nnn is absent
        };
        const ListCase cases[] = {{2000, true, false, false, 0},
                                  {13500, false, false, true, 0},
                                  {30000, true, false, false, 0},
                                  {200000, true, true, true, 0.8},
                                  {1000000, false, false, true, 0.8}};
        for (const ListCase& c : cases) {
            fs::path dir = root / ("d" + std::to_string(c.entries));
            MakeDirectory(dir, c.entries);
            std::vector<double> ours, peer, ours1, peer1, ls, oursKb, peerKb, oursCpu, peerCpu;
            for (int round = 0; round < kListRounds; ++round) {
                Start z = ZkdStart(zkd, dir, env);
                ours.push_back(z.firstList);
                oursKb.push_back(static_cast<double>(z.peakKb));
                oursCpu.push_back(z.cpu);
                if (nnn) {
                    Start n = NnnStart(dir, c.entries, env);
                    if (n.firstList > 0) {
                        peer.push_back(n.firstList);
                        peerKb.push_back(static_cast<double>(n.peakKb));
                        peerCpu.push_back(n.cpu);
                    }
                }
                if (!c.time) continue;
                ours1.push_back(ZkdStart(zkd, dir, env, true).firstList);
                if (nnn) {
                    Start n = NnnStart(dir, c.entries, env, true);
                    if (n.firstList > 0) peer1.push_back(n.firstList);
                }
                ls.push_back(LsTotal(dir, env));
            }
            fs::remove_all(dir);
            std::string entries = std::to_string(c.entries);
            const bool paired = !peer.empty();
            if (nnn && !paired) std::printf("NOTE|nnn showed no list of %s entries\n", entries.c_str());
            if (c.time) {
                std::printf("  %s entries: first list Zkd %.2f ms, nnn %.2f ms; one core Zkd %.2f ms,"
                            " nnn %.2f ms; ls -l %.2f ms\n",
                            entries.c_str(), Median(ours), Median(peer), Median(ours1),
                            Median(peer1), Median(ls));
                if (paired) {
                    Row("start to first full list, " + entries + " entries", Median(ours), "ms",
                        "nnn", Median(peer), 0.5, true);
                }
                if (!peer1.empty()) {
                    Row("start to first full list, one core, " + entries + " entries",
                        Median(ours1), "ms", "nnn", Median(peer1), 0.7, true);
                }
                Row("start to first full list, " + entries + " entries", Median(ours), "ms",
                    "ls -l", Median(ls), 0.5, true);
            }
            if (c.cpu) {
                std::printf("  %s entries: CPU to the first list Zkd %.2f ms, nnn %.2f ms\n",
                            entries.c_str(), Median(oursCpu), Median(peerCpu));
                if (paired) {
                    Row("CPU time to first full list, " + entries + " entries", Median(oursCpu),
                        "ms", "nnn", Median(peerCpu), 0.7, true);
                }
            }
            if (c.memory) {
                double ourMb = Median(oursKb) / 1024.0;
                double peerMb = Median(peerKb) / 1024.0;
                std::printf("  %s entries: Zkd peak %.2f MB, nnn %.2f MB\n", entries.c_str(), ourMb,
                            peerMb);
                if (c.memoryTarget > 0) {
                    if (paired) {
                        Row("peak RSS at the first list, " + entries + " entries", ourMb, "MB",
                            "nnn", peerMb, c.memoryTarget, true);
                    }
                } else {
                    Row("peak RSS at the first list, " + entries + " entries", ourMb, "MB",
                        paired ? "nnn" : "-", paired ? peerMb : 0, 3.6, false);
                }
            }
        }
    }

    if (argc > 2 && std::strcmp(argv[2], "list") == 0) {
        fs::remove_all(root);
        return 0;
    }

    // 4: one bar move and one Down that scrolls the list, in bytes, against their floors.
    {
        fs::path dir = root / "d100";
        MakeDirectory(dir, 100);
        std::vector<double> moves, scrolls;
        for (int round = 0; round < 3; ++round) {
            PtyRun run({zkd}, dir.string(), env);
            if (!run.WaitFor(0, kZkdFooter, kFrameEnd)) return 1;
            // The bar to the bottom list row (row 23 of 25) first: each of these Downs moves
            // the bar within the page.
            for (int press = 0; press < 21; ++press) {
                std::size_t before = run.Size();
                run.Type("\x1b[B");
                if (!run.WaitFor(before, kFrameEnd)) return 1;
                moves.push_back(static_cast<double>(run.Size() - before));
            }
            for (int press = 0; press < 9; ++press) {
                std::size_t before = run.Size();
                run.Type("\x1b[B");
                if (!run.WaitFor(before, kFrameEnd)) return 1;
                scrolls.push_back(static_cast<double>(run.Size() - before));
            }
            run.Type("\x1b");
            run.Finish();
        }
        // The floors: the fewest bytes of an update that a terminal (libvterm) renders to the
        // same cells, found by re-rendering candidate updates through it (an independent
        // measurement of this list: 116 bytes for a bar move, 124 for a Down that scrolls,
        // the synchronized-output pair counted only where a frame needs it).
        const double moveFloor = 116;
        const double scrollFloor = 124;
        std::printf("  one bar move: %.0f bytes (floor %.0f); one Down that scrolls: %.0f bytes "
                    "(floor %.0f)\n",
                    Median(moves), moveFloor, Median(scrolls), scrollFloor);
        Row("one bar move in the list (bytes)", Median(moves), "bytes", "floor", moveFloor, 1.25,
            true);
        Row("one Down that scrolls the list (bytes)", Median(scrolls), "bytes", "floor",
            scrollFloor, 1.25, true);
    }
    if (onlyBytes) {
        fs::remove_all(root);
        return 0;
    }

    // 5 and 6: the text viewer.
    {
        fs::path dir = root / "text";
        fs::create_directories(dir);
        // The viewer opens the file under the bar: each file is the only one of its directory.
        struct Text {
            const char* sub;
            std::size_t size;
            std::string lastMarker;
            std::vector<double> firstPage, end;
        };
        Text texts[] = {{"vs", 4096, "", {}, {}},
                        {"vm", 100u << 20, "", {}, {}},
                        {"vg", 1u << 30, "", {}, {}}};
        for (Text& text : texts) {
            fs::create_directories(dir / text.sub);
            text.lastMarker = MakeText(dir / text.sub / "text.txt", text.size);
        }
        auto view = [&](Text& text) {
            PtyRun run({zkd}, (dir / text.sub).string(), env);
            if (!run.WaitFor(0, kZkdFooter, kFrameEnd)) std::exit(1);
            std::size_t before = run.Size();
            Clock::time_point t0 = Clock::now();
            run.Type("a");
            if (!run.WaitFor(before, "24 y", kFrameEnd)) {
                std::printf("NOTE|the text viewer showed no first page\n");
                std::exit(1);
            }
            text.firstPage.push_back(Milliseconds(Clock::now() - t0));
            before = run.Size();
            t0 = Clock::now();
            run.Type("\x1bOF");  // End
            if (!run.WaitFor(before, text.lastMarker, kFrameEnd)) {
                std::printf("NOTE|the text viewer showed no last page\n");
                std::exit(1);
            }
            text.end.push_back(Milliseconds(Clock::now() - t0));
            run.Type("\x1b");
            before = run.Size();
            run.WaitFor(before, kZkdFooter, kFrameEnd);
            run.Type("\x1b");
            run.Finish();
        };
        for (int round = 0; round < kRounds; ++round) {
            for (Text& text : texts) view(text);
        }
        for (const Text& text : texts) {
            std::printf("  %zu bytes: first page %.2f ms, End %.2f ms\n", text.size,
                        Median(text.firstPage), Median(text.end));
        }
        Row("text viewer: End in a 100 MB file", Median(texts[1].end), "ms",
            "its first page", Median(texts[1].firstPage), 2.0, true);
        Row("text viewer: End in a 1 GB file", Median(texts[2].end), "ms",
            "its first page", Median(texts[2].firstPage), 2.0, true);
        Row("text viewer: first page of a 1 GB file", Median(texts[2].firstPage), "ms", "4 KB file",
            Median(texts[0].firstPage), 1.25, true);
    }

    Utf8Measures(zkd, root, env);
    SearchMeasures(zkd, root, env);
    fs::remove_all(root);
    return 0;
}
