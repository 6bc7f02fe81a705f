// What the benchmarks share: the median of the rounds, a command timed as a process of its
// own, the benchmark's own path (to run itself as a job), and a scratch directory.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace zk::bench {

// The median of the values; 0 when there are none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs a command (found through PATH) as a process of its own; the wall time in
// milliseconds, or -1 when it could not run or did not end with status 0.
inline double TimedRun(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The path of the running benchmark program, "" when it cannot be told.
inline std::string SelfPath() {
    char self[4096];
    ssize_t got = readlink("/proc/self/exe", self, sizeof self - 1);
    if (got <= 0) return {};
    return std::string(self, static_cast<std::size_t>(got));
}

// $TMPDIR, or /tmp.
inline std::string TempBase() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp ? tmp : "/tmp";
}

// A new directory zkbench.XXXXXX under base; "" when it cannot be made.
inline std::string MakeScratch(const std::string& base) {
    std::string pattern = base + "/zkbench.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) == nullptr ? std::string() : std::string(name.data());
}

}  // namespace zk::bench
