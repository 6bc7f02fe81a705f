// Z.ENV: locating it through Z, reading it line by line into Settings, creating a new one
// when the Z directory has none, writing it back in the fixed order, and the TOG= fields.
#include "setup/settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/replace.h"
#include "setup/menu.h"
#include "setup/setup.h"
#include "toolkit/toolkit.h"

namespace zk {

const FixedKeyInfo kFixedKeys[kFixedCount] = {
    // SKIP= may hold more extensions than its page shows; it is kept whole to the line limit.
    {"COLORS=", 79}, {"TOG=", 127},  {"SKIP=", kSettingsLineMax}, {"TAB=", 79},
    {"BEEP=", kSettingsLineMax},     {"KBD=", 15},  {"QPATH=", 79}, {"BAK=", 79},
    {"MACS=", 15},   {"MAC=", 79},   {"RES=", 79},  {"TEMP=", 79},
};

const ListKindInfo kListKinds[kListCount] = {
    {"COMP.", 38, 50, 49},
    {"TAB.", 37, 80, 79},
    {"PATH.", 23, 254, kSettingsLineMax},
    {"QREF.", 201, 0, kSettingsLineMax},
};

namespace {

constexpr std::uint16_t kTogLimit = 127;
constexpr std::uint16_t kCopyBufferSize = 8192;
constexpr const char* kSettingsName = "Z.ENV";

// The load default of each TOG= field: '1' or '0' fill an empty field, 'E' empties the field
// at every load, 'K' keeps it as it is.
constexpr char kTogDefaults[kTogFields + 1] = "100KKK11K10KK11E0EEEEK0K0111E00EEKKK";
static_assert(sizeof kTogDefaults == kTogFields + 1, "one default per TOG= field");

Settings& TheSettings() { return Setup().settings; }

std::string JoinPath(const char* directory, const char* name) {
    return std::string(directory) + "\\" + name;
}

// ---- TOG= -----------------------------------------------------------------------------------

// The start of field n within the TOG= line, or null when the line has fewer than n commas.
char* TogFieldText(std::uint16_t n) {
    char* line = TheSettings().line[kFixedTog];
    if (std::strlen(line) < 4) return nullptr;
    char* p = line + 4;
    for (std::uint16_t commas = 0; commas < n; ++commas) {
        p = std::strchr(p, ',');
        if (!p) return nullptr;
        ++p;
    }
    return p;
}

// ---- Loading --------------------------------------------------------------------------------

void SettingsClear() {
    Settings& settings = TheSettings();
    for (auto& line : settings.line) line[0] = '\0';
    for (auto& list : settings.lists) ListFree(list);
}

// Files one line of Z.ENV: a fixed key, a list line, or nothing (dropped); which gets the
// key or the list.
LineFate SettingsTakeLine(const char* line, std::uint16_t* which) {
    Settings& settings = TheSettings();
    std::size_t length = std::strlen(line);
    for (std::uint16_t k = 0; k < kFixedCount; ++k) {
        if (!StartsWithNoCase(line, kFixedKeys[k].key)) continue;
        *which = k;
        // A line too long for its key's storage is dropped rather than cut: a cut directory
        // or map name would name something else.
        if (k != kFixedTog && length > kFixedKeys[k].limit) return kLineOverStorage;
        std::memcpy(settings.line[k], line, length + 1);
        return kLineFixed;
    }
    for (std::uint16_t kind = 0; kind < kListCount; ++kind) {
        const ListKindInfo& info = kListKinds[kind];
        if (!StartsWithNoCase(line, info.prefix)) continue;
        *which = kind;
        StringList& list = settings.lists[kind];
        if (!std::strchr(line, '=')) return kLineWithoutEquals;
        if (ListCount(list) >= info.most) return kLineListFull;
        if (length > info.limit) return kLineOverStorage;
        auto capacity = static_cast<std::uint16_t>(info.capacity ? info.capacity : length + 2);
        ListInsert(list, line, capacity);  // out of memory: the line is lost
        return kLineListed;
    }
    return kLineUnknown;
}

// Opens Z.ENV for a load: for reading, writers denied; a file larger than a settings file can
// be is refused (with a data error) rather than read for minutes line by line.
Result OpenForLoad(const std::string& path, HFile* file) {
    std::uint16_t action = 0;
    if (Result r = DosOpen(path.c_str(), file, &action, 0, 0, kOpenExistOpen,
                           kAccessReadOnly | kShareDenyWrite, 0)) {
        return r;
    }
    std::uint64_t size = 0;
    std::uint64_t start = 0;
    if (DosChgFilePtrL(*file, 0, kSeekEnd, &size) != 0 || size > kSettingsFileMax ||
        DosChgFilePtrL(*file, 0, kSeekBegin, &start) != 0) {
        DosClose(*file);
        return kErrDataError;
    }
    return 0;
}

// Reads every line of the open file into Settings; false on a read error (Settings then
// emptied: settings read only in part would lose the rest at the next save).
bool SettingsReadAll(HFile file, SettingsWatch watch, void* context) {
    char line[kSettingsLineBuffer];
    int got;
    std::uint32_t number = 0;
    std::uint16_t shape = 0;
    while ((got = SettingsReadLine(file, line, &shape)) != kReadEnd) {
        if (got == kReadError) {
            SettingsClear();
            return false;
        }
        ++number;
        std::uint16_t which = 0;
        LineFate fate = got == kReadLine ? SettingsTakeLine(line, &which) : kLineTooLong;
        if (watch) watch(context, number, line, fate, which, shape);
    }
    return true;
}

// The files a creation has made so far (none of them was there before it), so that a
// creation that fails at any later step takes them away again and leaves the Z directory as
// it found it.
std::vector<std::string>& CreatedFiles() {
    static std::vector<std::string> made;
    return made;
}

void UndoCreation() {
    for (const std::string& path : CreatedFiles()) DosDelete(path.c_str(), 0);
    CreatedFiles().clear();
}

// Whether path is there: false when its status cannot be read (a read fault is not absence).
bool LearnPresent(const std::string& path, bool* present) {
    std::uint16_t attr = 0;
    Result r = DosQFileMode(path.c_str(), &attr, 0);
    *present = r == 0;
    return r == 0 || r == kErrFileNotFound || r == kErrPathNotFound;
}

// Copies source over target for a creation; a target that was not there before is noted as
// made by it. 0, or the copy's error.
Result CreationCopy(const std::string& target, const std::string& source) {
    bool present = false;
    if (!LearnPresent(target, &present)) return kErrGeneralFailure;
    Result r = CopyFile(target.c_str(), source.c_str(), nullptr, kCopyBufferSize, 1, nullptr);
    if (r == 0 && !present) CreatedFiles().push_back(target);
    return r;
}

// Asks whether to create Z.ENV in the Z directory and copies it, and ZK.HLP, from the
// directory the user types. On success loadPath names the file to read.
bool CreationDialogue(std::string& loadPath) {
    SetupState& state = Setup();
    ChoiceOnScreen(1);
    ClearScreen();
    static const char* const lines[] = {
        "The directory specified in your SET Z= statement does not contain a Z.ENV",
        "file.",
        " ",
        "Proceed to create a new Z.ENV file?",
        "",
    };
    DrawWindow(0, 0, 6, 79, SetupAttrs.slot[kSlotMainScreen], lines, " setup.exe ", 0, nullptr);
    std::uint16_t answer = ChooseTwo(4, 36, "Yes", "No", 0);
    ChoiceOnScreen(0);
    if (answer != 0) return false;

    static const char kPrompt[] = "Enter the pathname of the directory Zk was installed in:";
    ScrWriteChars(kPrompt, sizeof kPrompt - 1, 4, 2, 0);
    ScrFillAttr(&SetupAttrs.slot[kSlotReverse], 60, 5, 2, 0);
    std::snprintf(EditBuffer, sizeof EditBuffer, "%s", "C:\\Z");
    static const KeyCode exitKeys[] = {kKeyEnter, kKeyEsc};
    EditLine(5, 2, 60, exitKeys, 2, nullptr);
    if (LastKey != kKeyEnter) return false;

    const std::string typed = EditBuffer;
    const std::string source = JoinPath(typed.c_str(), kSettingsName);
    const std::string target = JoinPath(state.zDirectory, kSettingsName);
    CreatedFiles().clear();
    if (CopyFile(target.c_str(), source.c_str(), nullptr, kCopyBufferSize, 1, nullptr) != 0) {
        // The Z directory had no Z.ENV before: a half-made copy must not be loaded next time.
        DosDelete(target.c_str(), 0);
        return false;
    }
    CreatedFiles().push_back(target);
    const std::string helpSource = JoinPath(typed.c_str(), "ZK.HLP");
    const std::string helpTarget = JoinPath(state.zDirectory, "ZK.HLP");
    if (helpSource.size() >= sizeof state.copySource ||
        helpTarget.size() >= sizeof state.copyTarget) {
        UndoCreation();
        return false;
    }
    std::memcpy(state.copySource, helpSource.c_str(), helpSource.size() + 1);
    std::memcpy(state.copyTarget, helpTarget.c_str(), helpTarget.size() + 1);
    if (CreationCopy(state.copyTarget, state.copySource) != 0) {
        UndoCreation();
        return false;
    }
    state.created = true;
    loadPath = source;
    return true;
}

std::string ReplaceFileName(const char* path, const std::string& name) {
    std::string result = path;
    std::size_t slash = result.rfind('\\');
    result.erase(slash == std::string::npos ? 0 : slash + 1);
    return result + name;
}

// After a creation: the current keyboard map's help and map files follow Z.ENV and ZK.HLP.
// A map file the installation directory does not have is not copied; false when one it has
// could not be copied (the creation has then failed).
bool CopyKeyboardMap() {
    SetupState& state = Setup();
    const char* map = SettingsValue(kFixedKbd);
    // The value is a base name; anything that names another place is not followed.
    if (!map || !*map || std::strpbrk(map, "\\/:")) return true;
    std::string source = ReplaceFileName(state.copySource, std::string(map) + ".HLP");
    std::string target = ReplaceFileName(state.copyTarget, std::string(map) + ".HLP");
    const auto absent = [](Result r) { return r == kErrFileNotFound || r == kErrPathNotFound; };
    Result r = CreationCopy(target, source);
    if (r != 0) return absent(r);
    source.replace(source.rfind('.'), std::string::npos, ".KBD");
    target.replace(target.rfind('.'), std::string::npos, ".KBD");
    r = CreationCopy(target, source);
    return r == 0 || absent(r);
}

// ---- Saving ---------------------------------------------------------------------------------

Result WriteAll(HFile file) {
    const Settings& settings = TheSettings();
    for (const auto& line : settings.line) {
        if (line[0] == '\0') continue;
        if (Result r = SettingsWriteLine(file, line)) return r;
    }
    for (const auto& list : settings.lists) {
        for (const StringListEntry* entry = list.first; entry; entry = entry->next) {
            if (Result r = SettingsWriteLine(file, entry->text)) return r;
        }
    }
    return 0;
}

}  // namespace

// ---- Fixed lines and lists --------------------------------------------------------------------

const char* SettingsLine(FixedKey key) { return TheSettings().line[key]; }

const char* SettingsValue(FixedKey key) {
    const char* line = TheSettings().line[key];
    if (!*line) return nullptr;
    const char* equals = std::strchr(line, '=');
    return equals ? equals + 1 : line + std::strlen(line);
}

std::uint16_t SettingsSetLine(FixedKey key, const char* line) {
    std::size_t length = std::strlen(line);
    if (length > kFixedKeys[key].limit) return 1;
    std::memcpy(TheSettings().line[key], line, length + 1);
    return 0;
}

std::uint16_t SettingsSetValue(FixedKey key, const char* value) {
    std::string line = kFixedKeys[key].key;
    line += value;
    return SettingsSetLine(key, line.c_str());
}

StringList& SettingsList(ListKind kind) { return TheSettings().lists[kind]; }

// ---- The file -----------------------------------------------------------------------------------

std::uint16_t SettingsLocate(char* directory, std::uint16_t size) {
    char value[100];
    directory[0] = '\0';
    if (GetEnvValue("Z", value, sizeof value, 1) != 0 || value[0] == '\0') return 1;
    std::size_t length = std::strlen(value);
    if (value[length - 1] == '\\') value[--length] = '\0';
    if (length >= size) return 1;
    std::memcpy(directory, value, length + 1);
    return 0;
}

int SettingsReadLine(HFile file, char* line, std::uint16_t* shape) {
    constexpr std::uint16_t kChunk = kSettingsLineBuffer - 1;
    std::uint16_t got = 0;
    std::uint16_t shapeFlags = 0;
    if (shape) *shape = 0;
    if (DosRead(file, line, kChunk, &got) != 0) return kReadError;
    if (got == 0) return kReadEnd;
    auto* end = static_cast<char*>(std::memchr(line, '\n', got));
    std::uint16_t consumed;
    std::uint16_t content;
    if (end) {
        consumed = static_cast<std::uint16_t>(end - line + 1);
        content = static_cast<std::uint16_t>(consumed - 1);
    } else if (got < kChunk) {
        consumed = got;  // the last line of a file without a line end
        content = got;
        shapeFlags |= kShapeNoLineEnd;
    } else {
        // No line end within 255 bytes: the line is over-long. Pass over it up to its LF.
        line[0] = '\0';
        for (;;) {
            char scratch[kChunk];
            if (DosRead(file, scratch, kChunk, &got) != 0) return kReadError;
            if (got == 0) return kReadTooLong;
            auto* lf = static_cast<char*>(std::memchr(scratch, '\n', got));
            if (lf) {
                auto back = static_cast<std::int32_t>(got - (lf - scratch + 1));
                std::uint32_t position = 0;
                if (DosChgFilePtr(file, -back, kSeekCurrent, &position) != 0) return kReadError;
                return kReadTooLong;
            }
        }
    }
    if (content > 0 && line[content - 1] == '\r') --content;
    else if (end) shapeFlags |= kShapeLfOnly;
    line[content] = '\0';
    const auto* nul = static_cast<const char*>(std::memchr(line, '\0', content));
    // The text ends at the first CR; a line ended by LF alone reads like one ended by CR LF.
    if (char* cr = static_cast<char*>(std::memchr(line, '\r', content))) {
        *cr = '\0';
        if (!nul || nul > cr) shapeFlags |= kShapeCutAtCr;
    }
    if (nul && !(shapeFlags & kShapeCutAtCr)) shapeFlags |= kShapeCutAtNul;
    if (shape) *shape = shapeFlags;
    if (consumed < got) {
        std::uint32_t position = 0;
        if (DosChgFilePtr(file, -static_cast<std::int32_t>(got - consumed), kSeekCurrent,
                          &position) != 0) {
            return kReadError;
        }
    }
    if (content > kSettingsLineMax) {
        line[0] = '\0';
        return kReadTooLong;
    }
    return kReadLine;
}

Result SettingsWriteLine(HFile file, const char* text) {
    std::size_t length = std::strlen(text);
    char buffer[kSettingsLineBuffer + 2];
    if (length > kSettingsLineBuffer - 1) length = kSettingsLineBuffer - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = '\r';
    buffer[length + 1] = '\n';
    auto count = static_cast<std::uint16_t>(length + 2);
    std::uint16_t written = 0;
    if (Result r = DosWrite(file, buffer, count, &written)) return r;
    return written == count ? 0 : kErrWriteFault;
}

std::uint16_t SettingsLoad() {
    SetupState& state = Setup();
    state.created = false;
    SettingsClear();
    if (SettingsLocate(state.zDirectory, sizeof state.zDirectory) != 0) return 1;

    std::string path = JoinPath(state.zDirectory, kSettingsName);
    HFile file = 0;
    Result r = OpenForLoad(path, &file);
    if (r == kErrFileNotFound) {
        // Only a directory that truly has no Z.ENV is offered a new one; a file that exists
        // but cannot be opened is reported, never replaced.
        if (!CreationDialogue(path)) return 1;
        r = OpenForLoad(path, &file);
    }
    // From here on, a failure after a creation takes the files it made away again.
    const auto failed = [&state]() -> std::uint16_t {
        if (state.created) UndoCreation();
        state.created = false;
        return 1;
    };
    if (r != 0) return failed();

    ShowWorking(1);
    if (!SettingsReadAll(file, nullptr, nullptr)) {
        DosClose(file);
        ShowWorking(0);
        return failed();
    }
    DosClose(file);
    if (state.created && !CopyKeyboardMap()) {
        SettingsClear();
        ShowWorking(0);
        return failed();
    }
    CreatedFiles().clear();
    TogNormalise();
    ShowWorking(0);
    return 0;
}

std::uint16_t SettingsSave() {
    SettingsWrite(true);
    return 0;
}

Result SettingsWrite(bool notice) {
    SetupState& state = Setup();
    char directory[100];
    SettingsLocate(directory, sizeof directory);
    const std::string target = JoinPath(directory, kSettingsName);

    // The new file takes the old one's place only when it is complete: a failed or
    // interrupted save leaves Z.ENV as it was. A read-only Z.ENV is refused.
    HFile file = 0;
    if (Result r = DosReplaceBegin(target.c_str(), &file)) return r;
    if (notice) ShowWorking(1);
    Result r = WriteAll(file);
    if (r == 0) r = DosReplaceCommit(file);
    else DosReplaceAbandon(file);
    if (r == 0) ++state.SaveCount;
    if (notice) ShowWorking(0);
    return r;
}

std::uint16_t SettingsLoadQuiet(SettingsWatch watch, void* context) {
    SetupState& state = Setup();
    state.created = false;
    SettingsClear();
    if (SettingsLocate(state.zDirectory, sizeof state.zDirectory) != 0) return kLoadNoZ;
    const std::string path = JoinPath(state.zDirectory, kSettingsName);
    HFile file = 0;
    Result r = OpenForLoad(path, &file);
    if (r == kErrFileNotFound) return kLoadNoFile;
    if (r != 0) return kLoadUnreadable;
    bool read = SettingsReadAll(file, watch, context);
    DosClose(file);
    if (!read) return kLoadUnreadable;
    TogNormalise();
    return kLoadDone;
}

// ---- TOG= -------------------------------------------------------------------------------------

std::string TogGetText(std::uint16_t field) {
    if (field >= kTogFields) return {};
    const char* start = TogFieldText(field);
    if (!start) return {};
    return std::string(start, std::strcspn(start, ","));
}

int TogGetFlag(std::uint16_t field) {
    if (field >= kTogFields) return 0;
    const std::string text = TogGetText(field);
    if (text.empty()) return -1;
    return text[0] == '0' ? 0 : 1;
}

std::uint16_t TogSetText(std::uint16_t field, const char* text) {
    if (field >= kTogFields || std::strchr(text, ',')) return 1;
    char* line = TheSettings().line[kFixedTog];
    if (std::strlen(line) < 4) std::strcpy(line, "TOG=");
    std::string value = line + 4;
    std::size_t commas = 0;
    for (char c : value) commas += c == ',';
    // A line that lacks fields gets them, so that field numbers keep their places.
    if (commas < kTogFields) value.append(kTogFields - commas, ',');
    std::size_t start = 0;
    for (std::uint16_t n = 0; n < field; ++n) start = value.find(',', start) + 1;
    std::size_t end = value.find(',', start);
    std::string result = std::string(line, 4) + value.substr(0, start) + text + value.substr(end);
    if (result.size() > kTogLimit) return 1;
    std::memcpy(line, result.c_str(), result.size() + 1);
    return 0;
}

std::uint16_t TogSetFlag(std::uint16_t field, std::uint16_t flag) {
    return TogSetText(field, flag ? "1" : "0");
}

void TogNormalise() {
    char* line = TheSettings().line[kFixedTog];
    if (std::strlen(line) < 4) std::strcpy(line, "TOG=");
    const std::string prefix(line, 4);
    std::string fields[kTogFields];
    const char* p = line + 4;
    for (std::uint16_t n = 0; n < kTogFields && *p; ++n) {
        std::size_t length = std::strcspn(p, ",");
        fields[n].assign(p, length);
        p += length;
        if (*p == ',') ++p;
    }
    auto build = [&]() {
        std::string result = prefix;
        for (std::uint16_t n = 0; n < kTogFields; ++n) {
            char rule = kTogDefaults[n];
            if (rule == 'E') fields[n].clear();
            else if (rule != 'K' && fields[n].empty()) fields[n] = rule;
            result += fields[n];
            result += ',';
        }
        return result;
    };
    std::string result = build();
    if (result.size() > kTogLimit) {
        // Fields too long to be held in the line: the line reads as absent.
        for (auto& field : fields) field.clear();
        result = build();
    }
    std::memcpy(line, result.c_str(), result.size() + 1);
}

}  // namespace zk
