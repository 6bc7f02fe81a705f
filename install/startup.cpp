// The start-up file rewrites and their questions.
#include "install/startup.h"

#include <cstring>
#include <vector>

#include "install/install.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "toolkit/toolkit.h"

namespace zk {

namespace {

constexpr char kEndOfFileMark = '\x1A';
// A start-up file larger than this is not a start-up file; it is left alone.
constexpr std::uint32_t kMaxStartupFile = 16u * 1024 * 1024;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithNoCase(const std::string& text, std::size_t at, const char* prefix) {
    std::size_t n = std::strlen(prefix);
    if (text.size() < at + n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (Upper(text[at + i]) != Upper(prefix[i])) return false;
    }
    return true;
}

bool EqualNoCase(const std::string& text, std::size_t at, const std::string& word) {
    return StartsWithNoCase(text, at, word.c_str());
}

// Where a line's text ends: a carriage return, a line feed (a line ended by LF alone) or the
// end of the bytes.
bool TextEndsAt(const std::string& line, std::size_t at) {
    return at >= line.size() || line[at] == '\r' || line[at] == '\n';
}

bool IsSeparator(char c) {
    return c == '=' || c == ';' || c == ' ' || c == '\r' || c == '\t' || c == '\n';
}

std::size_t NextSeparator(const std::string& line, std::size_t from) {
    while (from < line.size() && !IsSeparator(line[from])) ++from;
    return from;
}

// The line end a rewritten line keeps: LF alone when the line had LF alone, else CR LF.
const char* LineEnd(const std::string& line) {
    std::size_t lf = line.find('\n');
    if (lf != std::string::npos && (lf == 0 || line[lf - 1] != '\r')) return "\n";
    return "\r\n";
}

// The lines of a start-up file as the updates read them: a line ends after its line feed or
// at an end-of-file mark (which is not part of it and is remembered); leading blanks and tabs
// are dropped. Lines are whole however long they are.
struct StartupLines {
    std::vector<std::string> lines;
    bool endOfFileMark = false;
};

StartupLines SplitLines(const std::string& bytes) {
    StartupLines result;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != kEndOfFileMark) ++end;
        std::size_t next;
        std::size_t stop;
        if (end == bytes.size()) {
            stop = next = end;
        } else if (bytes[end] == '\n') {
            stop = next = end + 1;
        } else {
            stop = end;
            next = end + 1;
            result.endOfFileMark = true;
        }
        std::size_t start = pos;
        while (start < stop && (bytes[start] == ' ' || bytes[start] == '\t')) ++start;
        result.lines.push_back(bytes.substr(start, stop - start));
        pos = next;
    }
    return result;
}

// Ends the new content's last line when it has no line end (the file's last line, or one cut
// off by an end-of-file mark), so that what follows starts a line of its own.
void EndLine(std::string& out) {
    if (!out.empty() && out.back() != '\n') out += out.back() == '\r' ? "\n" : "\r\n";
}

// Appends a line to the new content; two lines never run together.
void AppendLine(std::string& out, const std::string& line) {
    if (line.empty()) return;
    EndLine(out);
    out += line;
}

bool IsPathLine(const std::string& line, std::size_t keyword) {
    if (!StartsWithNoCase(line, keyword, "PATH") && !StartsWithNoCase(line, keyword, "SET PATH")) {
        return false;
    }
    // A bare PATH command only shows the path.
    return !TextEndsAt(line, keyword + 4);
}

}  // namespace

bool StartupAddToPath(std::string& line, const std::string& directory) {
    std::size_t p = NextSeparator(line, 0);
    for (;;) {
        // A blank or tab after the keyword ends the list, as does the end of the text.
        if ((p > 6 && p < line.size() && (line[p] == ' ' || line[p] == '\t')) ||
            TextEndsAt(line, p)) {
            break;
        }
        ++p;
        if (TextEndsAt(line, p)) break;
        if (EqualNoCase(line, p, directory)) {
            std::size_t after = p + directory.size();
            if (TextEndsAt(line, after) || line[after] == ';') return false;
        }
        p = NextSeparator(line, p);
    }
    std::string ending = LineEnd(line);
    line.erase(p);
    if (p == 0 || (line.back() != ';' && line.back() != '=')) line += ';';
    line += directory;
    line += ending;
    return true;
}

std::string StartupRewriteEnvironment(const StartupContent& old, const std::string& pathDirectory,
                                      const std::string& destination) {
    std::string out;
    bool pathMet = false;
    StartupLines content;
    if (old.present) content = SplitLines(old.bytes);
    for (std::string& line : content.lines) {
        std::size_t keyword = !line.empty() && line[0] == '@' ? 1 : 0;
        if (IsPathLine(line, keyword)) {
            std::string rest = line.substr(keyword);
            StartupAddToPath(rest, pathDirectory);
            std::string ending = LineEnd(rest);
            AppendLine(out, line.substr(0, keyword) + rest);
            // A PATH line that already holds the directory keeps its text as it is, also
            // when it has no line end.
            EndLine(out);
            out += "SET Z=" + destination + ending;
            pathMet = true;
        } else if (StartsWithNoCase(line, 0, "SET Z=")) {
            continue;
        } else {
            AppendLine(out, line);
        }
    }
    if (!pathMet) {
        std::string path = "SET PATH=";
        StartupAddToPath(path, pathDirectory);
        AppendLine(out, path);
        out += "SET Z=" + destination + "\r\n";
    }
    if (content.endOfFileMark) out += kEndOfFileMark;
    return out;
}

std::string StartupRewriteFiles(const StartupContent& old) {
    std::string out;
    bool filesMet = false;
    StartupLines content;
    if (old.present) content = SplitLines(old.bytes);
    for (std::string& line : content.lines) {
        if (StartsWithNoCase(line, 0, "files=")) {
            filesMet = true;
            std::size_t p = 6;
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
            unsigned value = 0;
            for (; p < line.size() && line[p] >= '0' && line[p] <= '9' && value < 40; ++p) {
                value = value * 10 + static_cast<unsigned>(line[p] - '0');
            }
            if (value < 40) line = line.substr(0, 6) + "40" + LineEnd(line);
        }
        AppendLine(out, line);
    }
    if (!filesMet) AppendLine(out, "FILES=40\r\n");
    return out;
}

namespace {

// Reads a whole start-up file. False when it is there but cannot be read (a directory, no
// permission, a read error, too large): the update must then leave it alone.
bool ReadStartupFile(const char* path, StartupContent& content) {
    content = StartupContent();
    Result r = InstallReadFile(path, kMaxStartupFile, &content.bytes);
    content.present = r == 0;
    return r == 0 || r == kErrFileNotFound;
}

}  // namespace

bool StartupUpdateFile(const char* path, const char* backup, StartupKind kind,
                       const std::string& pathDirectory, const std::string& destination) {
    StartupContent old;
    if (!ReadStartupFile(path, old)) return false;
    std::string bytes = kind == StartupKind::Environment
                            ? StartupRewriteEnvironment(old, pathDirectory, destination)
                            : StartupRewriteFiles(old);
    HFile handle = 0;
    if (DosReplaceBegin(path, &handle) != 0) return false;
    std::uint16_t written = 0;
    for (std::size_t at = 0; at < bytes.size(); at += written) {
        std::uint16_t count =
            static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size() - at, 32768));
        if (DosWrite(handle, bytes.data() + at, count, &written) != 0 || written != count) {
            DosReplaceAbandon(handle);
            return false;
        }
    }
    // The old content becomes the backup before the new file takes the name, so that at every
    // moment the start-up file is the old one or the new one, whole. Without an old file there
    // is nothing to keep, and an older backup, which would claim to be the previous content of
    // the file written, goes before it. The backup there before is read first: an update that
    // fails after the backup was replaced or removed puts it back, so that a failed update
    // changes nothing.
    StartupContent olderBackup;
    if (!ReadStartupFile(backup, olderBackup)) {
        DosReplaceAbandon(handle);
        return false;
    }
    Result backedUp = 0;
    if (old.present) {
        backedUp = DosReplaceFile(backup, old.bytes.data(), static_cast<std::uint32_t>(old.bytes.size()));
    } else if (olderBackup.present) {
        backedUp = DosDelete(backup, 0);
    }
    if (backedUp != 0) {
        DosReplaceAbandon(handle);
        return false;
    }
    if (DosReplaceCommit(handle) != 0) {
        if (olderBackup.present) {
            DosReplaceFile(backup, olderBackup.bytes.data(),
                           static_cast<std::uint32_t>(olderBackup.bytes.size()));
        } else if (old.present) {
            DosDelete(backup, 0);
        }
        return false;
    }
    return true;
}

namespace {

// Clears the question area to blanks in 0x1F (in both colour modes).
void ClearQuestionArea() {
    const std::uint8_t cell[2] = {' ', 0x1F};
    ScrScrollUp(10, 2, 15, 72, 0xFFFF, cell, 0);
}

void WriteAt(const std::string& text, std::uint16_t row, std::uint16_t col) {
    ScrWriteChars(text.c_str(), static_cast<std::uint16_t>(text.size()), row, col, 0);
}

// The six rows of a question with its two statements; true for Yes (Esc counts as Yes).
bool AskStatements(const char* fileLine, const std::string& pathDirectory, const char* question,
                   std::uint16_t choiceCol) {
    const InstallState& state = Install();
    ClearQuestionArea();
    WriteAt(fileLine, 10, 2);
    WriteAt("  SET Z=", 11, 2);
    WriteAt(state.destination, 11, 10);
    WriteAt("The PATH statement must include the directory:", 12, 2);
    WriteAt("  ", 13, 2);
    WriteAt(pathDirectory, 13, 4);
    WriteAt(question, 15, 2);
    ScrFillAttr(&state.colours.message, 60, 11, 2, 0);
    ScrFillAttr(&state.colours.message, 60, 13, 2, 0);
    std::uint16_t choice = InstallChooseTwo(15, choiceCol, "Yes", "No", 0);
    ClearQuestionArea();
    return choice == 0;
}

bool Update(const char* name, const char* backupName, StartupKind kind,
            const std::string& pathDirectory) {
    InstallState& state = Install();
    std::string root = std::string(1, state.bootDrive) + ":\\";
    std::string path = root + name;
    std::string backup = root + backupName;
    if (StartupUpdateFile(path.c_str(), backup.c_str(), kind, pathDirectory, state.destination)) {
        return true;
    }
    state.finalText = std::string(kInstallCannotOpen) + path;
    return false;
}

}  // namespace

bool StartupQuestions() {
    InstallState& state = Install();
    state.messageRow = 10;
    if (AskStatements("Your AUTOEXEC.BAT file must include the statement:", state.destination,
                      "Update the autoexec.bat file?", 32) &&
        !Update("AUTOEXEC.BAT", "AUTOEXEC.BAK", StartupKind::Environment, state.destination)) {
        return false;
    }
    if (state.Os2()) {
        std::string os2 = state.destination + "\\OS2";
        if (!AskStatements("Your CONFIG.SYS file must include the statement:", os2,
                           "Update the config.sys file?", 30)) {
            return true;
        }
        if (state.minor == 0) {
            return Update("OS2INIT.CMD", "OS2INIT.BAK", StartupKind::Environment, os2);
        }
        return Update("CONFIG.SYS", "CONFIG.BAK", StartupKind::Environment, os2);
    }
    ClearQuestionArea();
    WriteAt("Zk will run faster with a 'FILES=' statement of at least 40.  Do you", 10, 2);
    WriteAt("want your config.sys file examined and updated if neccesary?", 11, 2);
    std::uint16_t choice = InstallChooseTwo(11, 63, "Yes", "No", 0);
    ClearQuestionArea();
    if (choice != 0) return true;
    return Update("CONFIG.SYS", "CONFIG.BAK", StartupKind::Files, "");
}

}  // namespace zk
