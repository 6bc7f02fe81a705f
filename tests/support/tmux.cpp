/*
 * Runs programs in detached tmux sessions and talks to them through tmux commands, each a shell
 * command run by RunCapture. The constructor wraps the program in a script that writes its exit
 * status to a file and then sleeps; WaitExit polls that file, while the screen calls ask tmux for
 * the pane. Input is sent without waiting for the program to react, so a test calls WaitFor before
 * it reads the screen.
 */
#include "tests/support/tmux.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zk::test {

// Inside single quotes sh treats nothing as special, so only the quote itself needs care: it's
// becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string RunCapture(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed: " + command);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    int rc = pclose(pipe);
    // A shell ended by a signal has no exit status and is reported as -1.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

bool TmuxAvailable() {
    int status = 0;
    RunCapture("command -v tmux >/dev/null 2>&1", &status);
    return status == 0;
}

std::string TmuxCommand() { return "tmux -L zktest" + std::to_string(getpid()); }

namespace {
// tmux's error messages are dropped, so a failure shows only in status, or as empty output where
// the caller passes none.
std::string Tmux(const std::string& args, int* status = nullptr) {
    return RunCapture(TmuxCommand() + " " + args + " 2>/dev/null", status);
}
}  // namespace

TmuxSession::TmuxSession(const std::string& command,
                         const std::map<std::string, std::string>& env, int width, int height,
                         const std::string& term) {
    // The pid separates test processes and the counter separates sessions within one, for example
    // zk1234_0 and zk1234_1.
    static std::atomic<int> counter{0};
    name_ = "zk" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    statusFile_ = "/tmp/" + name_ + ".status";
    // A file left by an earlier process with the same pid would make WaitExit report an end at
    // once.
    std::remove(statusFile_.c_str());
    std::string script;
    for (const auto& [key, value] : env) script += "export " + key + "=" + ShellQuote(value) + "; ";
    // The status file tells WaitExit that the program ended; the pane stays open so that the
    // last screen can still be read.
    script += command + "; echo $? > " + statusFile_ + "; sleep 600";
    // The script is quoted twice because two shells read it: the one that runs tmux, and the one
    // tmux starts for the pane. "-f /dev/null" keeps the user's tmux configuration out.
    std::string args = "-f /dev/null new-session -d -s " + name_ + " -x " +
                       std::to_string(width) + " -y " + std::to_string(height) + " " +
                       ShellQuote("TERM=" + term + " exec sh -c " + ShellQuote(script));
    // A server whose last session has just been killed takes a moment to go; a new session
    // asked of it in that moment fails, and the next one starts a new server.
    int status = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Tmux(args, &status);
        if (status == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (status != 0) throw std::runtime_error("tmux new-session failed");
    Tmux("set-option -t " + name_ + " status off");
    Tmux("set-option -g escape-time 0");
    Tmux("resize-window -t " + name_ + " -x " + std::to_string(width) + " -y " +
         std::to_string(height));
}

TmuxSession::~TmuxSession() {
    Tmux("kill-session -t " + name_);
    std::remove(statusFile_.c_str());
}

// keys goes to the shell unquoted, so "Up Enter" sends two keys. Literal text with blanks or shell
// characters must be passed already quoted.
void TmuxSession::SendKeys(const std::string& keys, bool literal) {
    Tmux("send-keys -t " + name_ + (literal ? " -l " : " ") + keys);
}

void TmuxSession::SendBytes(const std::string& bytes) {
    std::string hex;
    char piece[8];
    for (unsigned char c : bytes) {
        // Escape, "[" and "A" become " 0x1b 0x5b 0x41"; a piece needs 6 bytes with its final zero.
        std::snprintf(piece, sizeof piece, " 0x%02x", c);
        hex += piece;
    }
    Tmux("send-keys -t " + name_ + " -H" + hex);
}

std::vector<std::string> TmuxSession::Capture(bool withEscapes) {
    std::string text = Tmux("capture-pane -p " + std::string(withEscapes ? "-e " : "") + "-t " +
                            name_);
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
}

std::string TmuxSession::ScreenText() {
    return Tmux("capture-pane -p -t " + name_);
}

// Polls about every 20 ms; the text must lie within one row, since rows are separated by line
// ends. A zero timeout returns false without looking.
bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (ScreenText().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int TmuxSession::WaitExit(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(statusFile_);
        int status;
        // The shell creates the file before echo writes to it, so a missing or still empty file
        // fails the read and is tried again.
        if (in >> status) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::pair<int, int> TmuxSession::Cursor() {
    std::string out = Tmux("display-message -p -t " + name_ + " '#{cursor_y} #{cursor_x}'");
    std::istringstream in(out);
    // These stay at -1 when tmux prints nothing, for example once the session is gone.
    int row = -1, col = -1;
    in >> row >> col;
    return {row, col};
}

std::string TmuxSession::Format(const std::string& format) {
    std::string out = Tmux("display-message -p -t " + name_ + " " + ShellQuote(format));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

void TmuxSession::PipeOutput(const std::string& file) {
    // The inner quotes are for the shell that tmux starts for cat, the outer ones for the shell
    // that runs tmux.
    Tmux("pipe-pane -o -t " + name_ + " " + ShellQuote("cat >> " + ShellQuote(file)));
}

void TmuxSession::Resize(int width, int height) {
    Tmux("resize-window -t " + name_ + " -x " + std::to_string(width) + " -y " +
         std::to_string(height));
}

int TmuxSession::PanePid() {
    std::string out = Tmux("display-message -p -t " + name_ + " '#{pane_pid}'");
    // Gives 0 when tmux prints nothing, so check for 0 before using it as a pid.
    return std::atoi(out.c_str());
}

}  // namespace zk::test
