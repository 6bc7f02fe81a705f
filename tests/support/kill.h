// Kills a command at each of its file calls (strace's fault injection), for the tests that
// prove a file is always replaced all or nothing.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zk::test {

// Whether strace can trace here.
bool StraceWorks();

// How often command makes each call that touches files or descriptors, in one traced run
// (place, a shell prefix such as "cd DIR && export VAR=... && ", sets its directory and
// environment; the trace goes to log, removed afterwards). A run that does not end with
// status 0 fails the test.
std::map<std::string, int> CountFileCalls(const std::string& place, const std::string& command,
                                          const std::string& log);

// Runs command once for each call counted, killed at that call (the n-th of its kind); reset
// comes before every run, and seen(call, n, status) after it.
void KillAtEachCall(const std::string& place, const std::string& command,
                    const std::map<std::string, int>& counts, const std::function<void()>& reset,
                    const std::function<void(const std::string&, int, int)>& seen);

// The same with a failure instead of a kill: for each of the calls named (each counted in
// counts), runs command once for every one of its calls, that call failing with error (an
// errno name, "EIO"); seen(call, n, status) after each run.
void FailAtEachCall(const std::string& place, const std::string& command,
                    const std::map<std::string, int>& counts, const std::vector<std::string>& calls,
                    const std::string& error, const std::function<void()>& reset,
                    const std::function<void(const std::string&, int, int)>& seen);

// The same for at most most runs per call: the calls named that counts holds (the others are
// passed over), each failing at its first and its last time and at times evenly between.
void FailAtSampledCalls(const std::string& place, const std::string& command,
                        const std::map<std::string, int>& counts,
                        const std::vector<std::string>& calls, const std::string& error, int most,
                        const std::function<void()>& reset,
                        const std::function<void(const std::string&, int, int)>& seen);

}  // namespace zk::test
