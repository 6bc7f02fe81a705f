// Help files and keyboard maps for the keyboard map tests: a help file builder laid out as
// the editor's help files are, and a fixture with the Z directory C:\ZK holding them.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "setup/keymap.h"
#include "tests/setup/setup_fixture.h"

namespace zk::test {

// Header words, the zero word that ends the header, one word, the entry table (a small word
// that is no entry first), its zero word, the second offset list (the title and every
// heading) and its zero word, then the text: a title long enough to put every entry above
// offset 256, then the entries "function\tkey text\0".
struct HelpBuilder {
    std::vector<std::pair<std::string, std::string>> entries;  // function, key text
    std::vector<std::uint16_t> extraOffsets;                   // raw words after the entries
    std::size_t titleLength = 300;

    std::string Build() const {
        auto word = [](std::string& out, std::size_t w) {
            out += static_cast<char>(w & 0xFF);
            out += static_cast<char>((w >> 8) & 0xFF);
        };
        std::size_t tableWords = 2 + 1 + 1 + 1 + entries.size() + extraOffsets.size() + 1 + 1 + 1;
        std::size_t textStart = 2 * tableWords;
        std::string text = "Keys" + std::string(titleLength - 4, '.') + '\0';
        std::vector<std::size_t> offsets;
        for (const auto& entry : entries) {
            offsets.push_back(textStart + text.size());
            text += entry.first + '\t' + entry.second + '\0';
        }
        std::string file;
        word(file, 0x4B5A);
        word(file, 0x0102);
        word(file, 0);
        word(file, 0x0007);
        word(file, 0x0011);  // no entry
        for (std::size_t offset : offsets) word(file, offset);
        for (std::uint16_t extra : extraOffsets) word(file, extra);
        word(file, 0);
        word(file, textStart);  // the second list: the title
        word(file, 0);
        return file + text;
    }
};

inline std::string Words(std::initializer_list<std::uint16_t> words) {
    std::string out;
    for (std::uint16_t w : words) {
        out += static_cast<char>(w & 0xFF);
        out += static_cast<char>(w >> 8);
    }
    return out;
}

// A console whose typist presses each key after seeing the screen: keys come in presses,
// a press being one key and the keys typed ahead with it. A flush of the keyboard drops what
// is left of the current press, not the presses still to come. It keeps the screen's text
// at every read of a key, and the attributes.
class TypistConsole : public MemoryConsole {
public:
    struct Picture {
        std::vector<std::string> rows;
        std::vector<std::string> attrs;
    };
    void Press(KeyCode code, std::uint16_t shift = 0) {
        presses_.emplace_back();
        TypeAhead(code, shift);
    }
    void TypeAhead(KeyCode code, std::uint16_t shift = 0) {
        if (presses_.empty()) presses_.emplace_back();
        KeyRecord key;
        key.chr = static_cast<std::uint8_t>(code & 0xFF);
        key.scan = static_cast<std::uint8_t>(code >> 8);
        key.status = kKeyComplete;
        key.shift = shift;
        presses_.back().push_back(key);
    }
    void PressText(const std::string& text) {
        for (char c : text) {
            std::uint8_t scan = c >= 'a' && c <= 'z' ? kLetterScan[c - 'a']
                                : c >= 'A' && c <= 'Z' ? kLetterScan[c - 'A'] : 0x02;
            Press(static_cast<KeyCode>(scan << 8 | static_cast<std::uint8_t>(c)));
        }
    }
    Result CharIn(KeyRecord& key, std::uint16_t wait) override {
        if (current_.empty() && !presses_.empty()) {
            current_ = presses_.front();
            presses_.erase(presses_.begin());
            Snap();
        }
        if (!current_.empty()) {
            key = current_.front();
            current_.erase(current_.begin());
            return 0;
        }
        if (wait != 0) {
            key = KeyRecord{};
            return 0;
        }
        Snap();
        return MemoryConsole::CharIn(key, wait);
    }
    Result Peek(KeyRecord& key) override {
        key = current_.empty() ? KeyRecord{} : current_.front();
        return 0;
    }
    Result FlushKeys() override {
        dropped += static_cast<int>(current_.size());
        current_.clear();
        return 0;
    }
    std::size_t PressesLeft() const { return presses_.size() + (current_.empty() ? 0 : 1); }
    // The screen as it was when each press was read (and at the starved reads).
    std::vector<Picture> pictures;
    int dropped = 0;

private:
    void Snap() {
        Picture picture;
        for (std::uint16_t row = 0; row < 25; ++row) {
            picture.rows.push_back(Text(row));
            picture.attrs.push_back(Attrs(row));
        }
        pictures.push_back(picture);
    }
    static constexpr std::uint8_t kLetterScan[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    std::vector<std::vector<KeyRecord>> presses_;
    std::vector<KeyRecord> current_;
};

class KeyMapTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        std::snprintf(zk::Setup().zDirectory, sizeof zk::Setup().zDirectory, "C:\\ZK");
    }
    void TearDown() override {
        MapBuffersRelease();
        SetupTest::TearDown();
    }

    // Writes ZK/<name> with a modification time (seconds since the epoch; 0 keeps now).
    void WriteFile(const std::string& name, const std::string& content, long long time = 0) {
        dir.Write("ZK/" + name, content);
        if (time != 0) SetTime(name, time);
    }
    void SetTime(const std::string& name, long long time) {
        struct utimbuf times {};
        times.actime = static_cast<time_t>(time);
        times.modtime = static_cast<time_t>(time);
        ASSERT_EQ(utime((dir / ("ZK/" + name)).c_str(), &times), 0);
    }
    // ZK.HLP, dated well in the past.
    void WriteStandard(const HelpBuilder& help) { WriteFile("ZK.HLP", help.Build(), kOld); }
    // Obtains the buffers and loads C:\ZK\<name>.
    void Open(const std::string& name, bool fallback = false) {
        ASSERT_EQ(MapBuffersObtain(), 0);
        Map().fallback = fallback;
        std::string path = "C:\\ZK\\" + name;
        ASSERT_EQ(MapLoadHelp(path.c_str()), 0);
        ASSERT_EQ(MapLoadPairs(path.c_str()), 0);
    }
    std::string KeyText(std::uint16_t entry) {
        std::size_t length = 0;
        const char* text = MapKeyText(entry, &length);
        return std::string(text, length);
    }
    std::vector<std::pair<KeyCode, KeyCode>> Pairs() {
        std::vector<std::pair<KeyCode, KeyCode>> pairs;
        for (std::uint16_t i = 0; i < Map().pairCount; ++i) pairs.emplace_back(Map().from[i], Map().to[i]);
        return pairs;
    }
    std::string HelpText() {
        return std::string(reinterpret_cast<const char*>(Map().help), Map().helpSize);
    }

    static constexpr long long kOld = 946684800;  // 2000-01-01
};

using PairList = std::vector<std::pair<KeyCode, KeyCode>>;

}  // namespace zk::test
