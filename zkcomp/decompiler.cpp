// Decompile mode of Zkcomp.
#include "zkcomp/decompiler.h"

#include <cstdio>

#include "platform/files.h"
#include "toolkit/paths.h"
#include "zkcomp/compiler.h"
#include "zkcomp/keytables.h"

namespace zk {

namespace {

constexpr std::size_t kCommentColumn = 30;  // key lines are padded with blanks to here
constexpr unsigned kLongestTextRun = 5;      // longer runs of a character get their own line

// Help files write some shifted arrow keys with the code-page-437 arrow characters.
struct KeyTextAlias {
    const char* keyText;
    const char* keyName;
};
constexpr KeyTextAlias kKeyTextAliases[] = {
    {"Shft\x18", "ShftUp"},    {"Shft\x19", "ShftDown"},  {"Shft\x1A", "ShftRight"},
    {"Shft\x1B", "ShftLeft"},  {"Ctrl\x1A", "CtrlRight"}, {"Ctrl\x1B", "CtrlLeft"},
};

// A function name that ends in an arrow character is written with a word in its place.
const char* ArrowWord(char c) {
    switch (c) {
        case '\x18': return "Up";
        case '\x19': return "Dn";
        case '\x1A': return "->";
        case '\x1B': return "<-";
        default: return nullptr;
    }
}

bool KeyTextNames(std::string_view keyText, std::string_view keyName) {
    if (EqualNoCase(keyText, keyName)) return true;
    for (const KeyTextAlias& alias : kKeyTextAliases) {
        if (EqualNoCase(keyText, alias.keyText)) return EqualNoCase(alias.keyName, keyName);
    }
    return false;
}

// Items of a compiled macro: a key code and how many times it comes in a row.
class ItemReader {
public:
    explicit ItemReader(ByteInput& input) : input_(input) {}

    // False when there are no more items (also at a key code of 0).
    bool Next(KeyCode* code, unsigned* count) {
        if (!more_) return false;
        if (!started_) {
            lookAhead_ = ReadWord();
            started_ = true;
        }
        KeyCode current = lookAhead_;
        lookAhead_ = ReadWord();
        unsigned n = 1;
        if ((current >> 8) == 0xFF) {
            // A repeat record: the count, then the key code it repeats.
            n = current & 0xFF;
            current = lookAhead_;
            lookAhead_ = ReadWord();
        } else {
            while (more_ && lookAhead_ == current) {
                ++n;
                lookAhead_ = ReadWord();
            }
        }
        if (current == 0) return false;
        *code = current;
        *count = n;
        return true;
    }

private:
    // A failed read or the end word clears the more-words flag.
    KeyCode ReadWord() {
        int low = input_.Get();
        int high = low < 0 ? -1 : input_.Get();
        if (high < 0) {
            more_ = false;
            return 0;
        }
        KeyCode word = static_cast<KeyCode>(low | (high << 8));
        if (word == 0) more_ = false;
        return word;
    }

    ByteInput& input_;
    bool more_ = true;
    bool started_ = false;
    KeyCode lookAhead_ = 0;
};

}  // namespace

std::int16_t HelpLoad(std::vector<HelpEntry>& entries) {
    char value[100];
    if (GetEnvValue("Z", value, sizeof value, 1) != kNoError) return kResultNoHelp;
    std::string path = value;
    if (!path.empty() && path.back() == '\\') path.pop_back();
    path += "\\ZK.HLP";

    Result error = 0;
    std::FILE* file = PlatFOpen(path.c_str(), "rb", &error);
    if (file == nullptr) return kResultNoHelp;
    std::string data;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.append(chunk, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return kResultNoHelp;
    entries = HelpParse(data);
    return kResultOk;
}

std::string FunctionComment(std::string_view keyName, const std::vector<HelpEntry>& help) {
    for (const HelpEntry& entry : help) {
        if (!KeyTextNames(entry.keyText, keyName)) continue;
        std::string function = entry.function;
        const char* word = function.empty() ? nullptr : ArrowWord(function.back());
        if (word != nullptr) {
            function.pop_back();
            function += word;
        }
        return "; " + function;
    }
    return "";
}

std::int16_t MacroDecompile(ByteInput& macro, const std::vector<HelpEntry>& help,
                            ByteOutput& target) {
    ItemReader items(macro);
    std::string text;  // written out in pieces, every '\n' as CR LF
    bool textOpen = false;
    auto closeText = [&] {
        if (textOpen) text += "\"\n";
        textOpen = false;
    };

    KeyCode code = 0;
    unsigned count = 0;
    while (items.Next(&code, &count)) {
        if (const char* name = MacroKeyNameOf(code)) {
            closeText();
            std::string line = name;
            if (count > 1) line += " " + std::to_string(count);
            if (line.size() < kCommentColumn) line.append(kCommentColumn - line.size(), ' ');
            line += FunctionComment(name, help);
            text += line + "\n";
        } else {
            char c = static_cast<char>(code & 0xFF);
            if (count > kLongestTextRun) {
                closeText();
                text += '"';
                text += c;
                text += "\" " + std::to_string(count) + "\n";
            } else {
                if (!textOpen) text += '"';
                textOpen = true;
                text.append(count, c);
            }
        }
        if (text.size() >= 65536) {
            target.WriteText(text);
            text.clear();
        }
    }
    closeText();
    target.WriteText(text);
    return kResultOk;
}

}  // namespace zk
