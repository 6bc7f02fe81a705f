// Support for the terminal console's tests and benchmark: a pseudo-terminal (the console runs
// on the slave side, the test reads what it wrote from the master and types into it) and
// small helpers to compare terminal modes and build cells.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zk::test {

// Waits until done() holds, looking every few milliseconds, for at most ms; false when it
// never did. Tests wait for what must happen, never for a fixed time.
template <typename Predicate>
bool WaitUntil(Predicate done, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

inline bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The cells (character, attribute) that show text in one attribute.
inline std::vector<std::uint8_t> Cells(const std::string& text, std::uint8_t attr) {
    std::vector<std::uint8_t> cells;
    for (char c : text) {
        cells.push_back(static_cast<std::uint8_t>(c));
        cells.push_back(attr);
    }
    return cells;
}

class Pty {
public:
    // A pty of the given size. rawOutput turns off output processing on the slave, so that
    // what the master reads is byte for byte what the console wrote.
    explicit Pty(unsigned short rows = 25, unsigned short columns = 80, bool rawOutput = true) {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            master_ = slave_ = -1;
            return;
        }
        if (rawOutput) {
            termios modes{};
            tcgetattr(slave_, &modes);
            modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            tcsetattr(slave_, TCSANOW, &modes);
        }
    }
    ~Pty() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return master_ >= 0; }
    int Master() const { return master_; }
    int Slave() const { return slave_; }

    void Resize(unsigned short rows, unsigned short columns) {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Types bytes into the terminal.
    void Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    // The bytes typed into the terminal that the program's side has not read yet.
    std::size_t InputWaiting() const {
        int pending = 0;
        return ioctl(slave_, FIONREAD, &pending) == 0 && pending > 0
                   ? static_cast<std::size_t>(pending)
                   : 0;
    }
    // Waits until at least count typed bytes wait on the program's side (or totalMs passed).
    bool WaitForInput(std::size_t count, int totalMs = 3000) const {
        return WaitUntil([&] { return InputWaiting() >= count; }, totalMs);
    }

    // Reads what arrives until nothing more came for quietMs (or until totalMs passed).
    std::string ReadQuiet(int quietMs = 30, int totalMs = 3000) {
        std::string bytes;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
        while (std::chrono::steady_clock::now() < end) {
            if (!ReadSome(bytes, quietMs)) break;
        }
        return bytes;
    }

    // Reads until count bytes have arrived (or totalMs passed).
    std::string ReadCount(std::size_t count, int totalMs = 3000) {
        std::string bytes;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
        while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
            ReadSome(bytes, 50);
        }
        return bytes;
    }

    // Reads until the bytes contain marker (or totalMs passed).
    std::string ReadUntil(const std::string& marker, int totalMs = 3000) {
        std::string bytes;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
        while (bytes.find(marker) == std::string::npos &&
               std::chrono::steady_clock::now() < end) {
            ReadSome(bytes, 50);
        }
        return bytes;
    }

    termios Modes() const {
        termios modes{};
        tcgetattr(slave_, &modes);
        return modes;
    }

private:
    bool ReadSome(std::string& bytes, int waitMs) {
        pollfd in{master_, POLLIN, 0};
        if (poll(&in, 1, waitMs) <= 0) return false;
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
};

}  // namespace zk::test
