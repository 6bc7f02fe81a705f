// Text from files and names on standard streams: on a terminal (a pty) every control byte and
// every byte above 0x7F comes out as the character the console shows for it, in UTF-8 or in
// the ASCII fallback; on a pipe the bytes come out as they are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/shown_text_stream.h"
#include "tests/platform/terminal_pty.h"

namespace zk {
namespace {

// An escape sequence that a hostile source line may hold: it would set the clipboard and the
// window title, and clear the screen.
const std::string kHostile = "\"x\x1b]52;c;aGk=\x07\x1b]0;owned\x07\x1b[2J\r\x9b" "2J\xff";

// Sets the locale for one scope, as a terminal of that character set has it.
class Locale {
public:
    explicit Locale(const char* name) {
        for (Saved& each : saved_) {
            const char* value = std::getenv(each.variable);
            each.value = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
        setenv("LC_ALL", name, 1);
    }
    ~Locale() {
        for (const Saved& each : saved_) {
            if (each.value) {
                setenv(each.variable, each.value->c_str(), 1);
            } else {
                unsetenv(each.variable);
            }
        }
    }

private:
    struct Saved {
        const char* variable;
        std::optional<std::string> value;
    };
    Saved saved_[3] = {{"LC_ALL", {}}, {"LC_CTYPE", {}}, {"LANG", {}}};
};

bool IsValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80         ? 1
                             : lead >> 5 == 0x06 ? 2
                             : lead >> 4 == 0x0E ? 3
                             : lead >> 3 == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

TEST(ShownText, EveryByteAsTheConsoleShowsIt) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(PlatShowText(all, TextShow::kBytes), all);
    for (TextShow show : {TextShow::kUtf8, TextShow::kAscii}) {
        std::string expected;
        for (int c = 0; c < 256; ++c) {
            auto byte = static_cast<std::uint8_t>(c);
            if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
                expected += static_cast<char>(c);
            } else if (show == TextShow::kAscii) {
                expected += Cp437Ascii(byte);
            } else {
                expected.append(Cp437Utf8(byte).bytes, Cp437Utf8(byte).length);
            }
        }
        std::string shown = PlatShowText(all, show);
        EXPECT_EQ(shown, expected);
        // No control code is left but the line end, and nothing that is not UTF-8.
        for (char c : shown) {
            auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7F)) << int(byte);
            if (show == TextShow::kAscii) {
                EXPECT_LT(byte, 0x7F);
            }
        }
        EXPECT_TRUE(IsValidUtf8(shown));
    }
    // The escape character is the console's left arrow, BEL its bullet, CR its note.
    EXPECT_EQ(PlatShowText(kHostile, TextShow::kUtf8),
              "\"x\u2190]52;c;aGk=\u2022\u2190]0;owned\u2022\u2190[2J\u266a\u00a22J\u00a0");
    EXPECT_EQ(PlatShowText(kHostile, TextShow::kAscii), "\"x<]52;c;aGk=?<]0;owned?<[2J??2J ");
}

// Writes text to standard error, put on fd, with PlatWriteText or through a ShownTextStream.
void WriteTo(int fd, const std::string& text, bool viaStream) {
    std::fflush(stderr);
    int saved = dup(2);
    dup2(fd, 2);
    if (viaStream) {
        ShownTextStream out(stderr);
        // In pieces, and more than the stream buffers at once.
        for (std::size_t i = 0; i < text.size(); i += 1000) out << text.substr(i, 1000);
        out.flush();
    } else {
        EXPECT_TRUE(PlatWriteText(stderr, text));
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
}

TEST(ShownText, ATerminalGetsTheShownTextAPipeTheBytes) {
    std::string longText;
    while (longText.size() < 9000) longText += kHostile + "\n";
    for (bool viaStream : {false, true}) {
        SCOPED_TRACE(viaStream ? "the stream" : "PlatWriteText");
        const std::string& text = viaStream ? longText : kHostile;
        struct Case {
            const char* locale;
            TextShow show;
        } cases[] = {{"C.UTF-8", TextShow::kUtf8}, {"C", TextShow::kAscii}};
        for (const Case& each : cases) {
            SCOPED_TRACE(each.locale);
            Locale locale(each.locale);
            test::Pty pty(25, 80, true);
            ASSERT_TRUE(pty.Ok());
            EXPECT_EQ(PlatTextShowOf(pty.Slave()), each.show);
            const std::string expected = PlatShowText(text, each.show);
            std::string got;
            std::thread reader([&] { got = pty.ReadCount(expected.size()); });
            WriteTo(pty.Slave(), text, viaStream);
            reader.join();
            EXPECT_EQ(got, expected);
            EXPECT_EQ(got.find_first_of("\x1b\x07\r"), std::string::npos);
        }
        int pipeEnds[2];
        ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK), 0);
        fcntl(pipeEnds[1], F_SETPIPE_SZ, 1 << 16);
        EXPECT_EQ(PlatTextShowOf(pipeEnds[1]), TextShow::kBytes);
        WriteTo(pipeEnds[1], text, viaStream);
        close(pipeEnds[1]);
        std::string got;
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) got.append(buffer, n);
        close(pipeEnds[0]);
        EXPECT_EQ(got, text);
    }
}

}  // namespace
}  // namespace zk
