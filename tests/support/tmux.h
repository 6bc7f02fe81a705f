// Drives a program in a real terminal under tmux: start it in a detached session of a
// given size and TERM, type keys, read the screen.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace zk::test {

bool TmuxAvailable();
// "tmux -L <socket>": the tmux command of this test process. Each process has a server of
// its own, so tests that run side by side never meet a server that another one is ending.
std::string TmuxCommand();

class TmuxSession {
public:
    // Starts command (run by sh -c) in a new session of width x height cells. env holds
    // extra variables for the command; term is the TERM tmux reports to the program
    // ("screen-256color", "tmux-256color"; the outer default-terminal).
    TmuxSession(const std::string& command, const std::map<std::string, std::string>& env = {},
                int width = 80, int height = 25, const std::string& term = "tmux-256color");
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux key names ("Up", "C-a", "F1", "Enter", "Escape") or literal text with literal.
    void SendKeys(const std::string& keys, bool literal = false);
    // Sends raw bytes to the program (as if the terminal sent them).
    void SendBytes(const std::string& bytes);
    // The visible screen, one string per row (trailing blanks kept as tmux gives them).
    std::vector<std::string> Capture(bool withEscapes = false);
    std::string ScreenText();
    // Waits until the screen contains text; false on time-out.
    bool WaitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Waits until the program has ended; returns its exit status, or -1 on time-out.
    int WaitExit(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // The cursor position, row and column from 0.
    std::pair<int, int> Cursor();
    // The pid of the program's shell in the pane.
    int PanePid();
    // A tmux format of the pane ("#{cursor_flag}", "#{pane_tty}"), without its line end.
    std::string Format(const std::string& format);
    // Appends every byte the pane's program writes to file, from now on.
    void PipeOutput(const std::string& file);
    // Makes the window width x height cells.
    void Resize(int width, int height);
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::string statusFile_;
};

// Runs a shell command and returns its standard output.
std::string RunCapture(const std::string& command, int* status = nullptr);
// Quotes a text for sh.
std::string ShellQuote(const std::string& text);

}  // namespace zk::test
