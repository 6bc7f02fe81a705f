/*
 * Runs a shell command under strace, one injected fault a run, so a test can look at what a kill
 * or an error at a given file call leaves behind. CountFileCalls comes first: it makes one
 * undisturbed run and counts the system calls by name. The kill and fail functions turn those
 * counts into call numbers, and InjectAt makes one run for each number, calling reset before it
 * and seen after it. The numbers fit only as long as the command makes the same calls from run to
 * run, so reset has to restore the state that the counting run started from.
 */
#include "tests/support/kill.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace zk::test {

namespace {
// The system calls that touch files or descriptors, as strace groups them.
constexpr char kFileCalls[] = "%file,%desc,fsync,fdatasync,sync_file_range";
}  // namespace

// strace ends with the status of the command it traced, so 0 means both that strace started and
// that it was allowed to trace "true".
bool StraceWorks() {
    int status = 0;
    RunCapture("strace -f -qq -o /dev/null true 2>/dev/null", &status);
    return status == 0;
}

std::map<std::string, int> CountFileCalls(const std::string& place, const std::string& command,
                                          const std::string& log) {
    int status = 0;
    // place goes in unquoted, since the shell has to run it before strace; only the log path is
    // quoted. The command's own output is thrown away, the trace being in log.
    RunCapture(place + "strace -f -qq -o " + ShellQuote(log) + " -e trace=" + kFileCalls + " " +
                   command + " >/dev/null 2>&1",
               &status);
    EXPECT_EQ(status, 0) << command;
    std::map<std::string, int> counts;
    std::istringstream lines(ReadHostFile(log));
    std::string line;
    while (std::getline(lines, line)) {
        // "1234  openat(AT_FDCWD, ...) = 3"; signals and exits have no parenthesis after a name.
        std::size_t start = line.find_first_not_of("0123456789 ");
        // For the line above start is 6 and paren 12, which gives "openat". A line of nothing but
        // digits and blanks makes start npos; the search from there finds nothing either, and the
        // next test drops the line.
        std::size_t paren = line.find('(', start);
        if (start == std::string::npos || paren == std::string::npos) continue;
        std::string name = line.substr(start, paren - start);
        // With -f a call may be split in two lines. The first half has the plain name and is
        // counted; "<... read resumed>" holds a blank and angle brackets and is dropped, so the
        // call counts once.
        if (name.find_first_of(" +-<>") != std::string::npos) continue;
        ++counts[name];
    }
    std::remove(log.c_str());
    return counts;
}

namespace {

// Runs command once for each of times, with that call of call (the n-th) injected with action.
void InjectAt(const std::string& place, const std::string& command, const std::string& call,
              const std::vector<int>& times, const std::string& action,
              const std::function<void()>& reset,
              const std::function<void(const std::string&, int, int)>& seen) {
    // The status is handed to seen unchecked, because a killed or failed command is an expected
    // outcome here.
    for (int n : times) {
        reset();
        int status = 0;
        // For call "write", action "signal=KILL" and n 3 the options read "-e trace=write -e
        // inject=write:signal=KILL:when=3".
        RunCapture(place + "strace -f -qq -o /dev/null -e trace=" + call + " -e inject=" + call +
                       ":" + action + ":when=" + std::to_string(n) + " " + command +
                       " >/dev/null 2>&1",
                   &status);
        seen(call, n, status);
    }
}

// 1 to count, or most of them spread evenly over it (the first and the last among them).
std::vector<int> Times(int count, int most) {
    std::vector<int> times;
    // A most of 0 or less means no limit. A count of 0 gives an empty list, so no run at all.
    if (most <= 0 || count <= most) {
        for (int n = 1; n <= count; ++n) times.push_back(n);
        return times;
    }
    for (int i = 0; i < most; ++i) {
        // With count 10 and most 4 the times are 1, 4, 7 and 10. The product is taken as long long
        // so that a large count does not overflow int.
        int n = 1 + static_cast<int>(static_cast<long long>(i) * (count - 1) / (most - 1));
        if (times.empty() || times.back() != n) times.push_back(n);
    }
    return times;
}

void InjectEach(const std::string& place, const std::string& command, const std::string& call,
                int count, const std::string& action, const std::function<void()>& reset,
                const std::function<void(const std::string&, int, int)>& seen) {
    // The 0 lifts the limit of Times, so each number from 1 to count gets its run.
    InjectAt(place, command, call, Times(count, 0), action, reset, seen);
}

}  // namespace

void KillAtEachCall(const std::string& place, const std::string& command,
                    const std::map<std::string, int>& counts, const std::function<void()>& reset,
                    const std::function<void(const std::string&, int, int)>& seen) {
    // SIGKILL cannot be caught, so the command gets no chance to clean up after itself.
    for (const auto& [call, count] : counts) InjectEach(place, command, call, count, "signal=KILL", reset, seen);
}

void FailAtEachCall(const std::string& place, const std::string& command,
                    const std::map<std::string, int>& counts, const std::vector<std::string>& calls,
                    const std::string& error, const std::function<void()>& reset,
                    const std::function<void(const std::string&, int, int)>& seen) {
    for (const std::string& call : calls) {
        auto counted = counts.find(call);
        // EXPECT lets the remaining calls still be tried after a missing one; the test below keeps
        // the end iterator from being dereferenced.
        EXPECT_NE(counted, counts.end()) << call << " is never called";
        if (counted != counts.end()) {
            InjectEach(place, command, call, counted->second, "error=" + error, reset, seen);
        }
    }
}

void FailAtSampledCalls(const std::string& place, const std::string& command,
                        const std::map<std::string, int>& counts,
                        const std::vector<std::string>& calls, const std::string& error, int most,
                        const std::function<void()>& reset,
                        const std::function<void(const std::string&, int, int)>& seen) {
    for (const std::string& call : calls) {
        auto counted = counts.find(call);
        if (counted == counts.end()) continue;
        // A call counted 400 times with most 5 fails at 1, 100, 200, 300 and 400, which bounds the
        // runs where FailAtEachCall would make 400.
        InjectAt(place, command, call, Times(counted->second, most), "error=" + error, reset, seen);
    }
}

}  // namespace zk::test
