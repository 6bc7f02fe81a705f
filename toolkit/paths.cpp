// The environment lookup, canonical full paths, and the running program's full path.
#include "toolkit/paths.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace zk {

namespace {

constexpr std::size_t kMaxPathText = 79;  // longest path accepted, and longest result + NUL

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The text after the colon, made canonical: separators become single backslashes, "."
// components vanish, ".." removes the component before it. Fails (false) for ".." at the
// root and for any other component that begins with a dot. keepFinalSeparator keeps a
// separator that ended the caller's path (C:\DIR\ stays a directory spelling).
bool NormaliseAfterDrive(const std::string& text, bool keepFinalSeparator, std::string& out) {
    std::vector<std::string> components;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        std::string component = text.substr(i, end - i);
        i = end;
        if (component == ".") continue;
        if (component == "..") {
            if (components.empty()) return false;
            components.pop_back();
            continue;
        }
        if (component[0] == '.') return false;
        components.push_back(component);
    }
    out = "\\";
    for (std::size_t n = 0; n < components.size(); ++n) {
        if (n > 0) out += '\\';
        out += components[n];
    }
    if (!components.empty() && keepFinalSeparator) out += '\\';
    return true;
}

}  // namespace

Result GetEnvValue(const char* name, char* buffer, std::uint16_t size, std::uint16_t upperCase) {
    if (size < 2) return kErrBufferTooSmall;
    const char* value = nullptr;
    Result rc = DosScanEnv(name, &value);
    if (rc != kNoError) return rc;
    if (value == nullptr) value = "";
    std::size_t length = 0;
    // The value ends at its first control character.
    while (length + 1 < size && static_cast<unsigned char>(value[length]) >= 32) {
        buffer[length] = upperCase ? UpperAscii(value[length]) : value[length];
        ++length;
    }
    while (length > 0 && (buffer[length - 1] == ' ' || buffer[length - 1] == '\t')) --length;
    buffer[length] = '\0';
    return kNoError;
}

Result FullPathWith(const char* path, char* output, CurDiskQuery curDisk, CurDirQuery curDir) {
    std::size_t length = std::strlen(path);
    if (length == 0 || length > kMaxPathText) return kErrPathNotFound;

    char drive;
    const char* rest = path;
    if (length >= 2 && path[1] == ':') {
        drive = UpperAscii(path[0]);
        // Only letters name drives; anything else is the system's invalid drive.
        if (drive < 'A' || drive > 'Z') return kErrInvalidDrive;
        rest = path + 2;
    } else {
        std::uint16_t number = 0;
        std::uint32_t driveMap = 0;
        Result rc = curDisk(&number, &driveMap);
        if (rc != kNoError) return rc;
        if (number < 1 || number > 26) return kErrInvalidDrive;
        drive = static_cast<char>('A' + number - 1);
    }

    std::string text;
    if (!IsSeparator(rest[0])) {
        char directory[260];
        std::uint16_t size = sizeof directory;
        Result rc = curDir(static_cast<std::uint16_t>(drive - 'A' + 1), directory, &size);
        if (rc != kNoError) return rc;
        directory[sizeof directory - 1] = '\0';
        text = "\\";
        text += directory;
        if (text.back() != '\\') text += '\\';
    }
    for (const char* p = rest; *p != '\0'; ++p) text += UpperAscii(*p);

    std::string normal;
    bool keepFinalSeparator = rest[0] != '\0' && IsSeparator(rest[std::strlen(rest) - 1]);
    if (!NormaliseAfterDrive(text, keepFinalSeparator, normal)) return kErrPathNotFound;
    std::string result = std::string(1, drive) + ":" + normal;
    if (result.size() + 1 > kMaxPathText) return kErrPathNotFound;

    // A wildcard name without an extension matches every extension.
    std::size_t lastSeparator = result.rfind('\\');
    std::string last = result.substr(lastSeparator + 1);
    if (last.find_first_of("*?") != std::string::npos && last.find('.') == std::string::npos) {
        result += ".*";
    }
    std::memcpy(output, result.c_str(), result.size() + 1);
    return kNoError;
}

Result FullPath(const char* path, char* output) {
    return FullPathWith(path, output, DosQCurDisk, DosQCurDir);
}

namespace {

// The DOS name under which directory dosDir shows the host entry hostEntry, found by asking
// the platform for the host path of every entry of the directory.
Result DosNameOf(const std::string& dosDir, const std::string& hostEntry, std::string& name) {
    std::string pathPattern = dosDir + "*.*";
    HDir dir = kHdirCreate;
    FileFindBuf found{};
    std::uint16_t count = 1;
    Result rc = DosFindFirst(pathPattern.c_str(), &dir, kAttrHidden | kAttrSystem | kAttrDirectory,
                             &found, sizeof found, &count, 0);
    if (rc != kNoError) return rc == kErrNoMoreFiles ? Result{kErrFileNotFound} : rc;
    Result result = kErrFileNotFound;
    while (rc == kNoError && count == 1) {
        std::string candidate = dosDir + found.name;
        std::string host;
        if (std::strcmp(found.name, ".") != 0 && std::strcmp(found.name, "..") != 0 &&
            PlatHostPath(candidate.c_str(), host, false) == kNoError && host == hostEntry) {
            name = found.name;
            result = kNoError;
            break;
        }
        count = 1;
        rc = DosFindNext(dir, &found, sizeof found, &count);
    }
    DosFindClose(dir);
    return result;
}

}  // namespace

// The running program is a host file: its full path is the drive whose directory holds it
// most closely (the program's own drive A: by default) and the DOS names of the directories
// and the file below that drive's root.
Result ProgramPath(char* output) {
    const char* hostProgram = PlatProgramHostPath();
    if (hostProgram == nullptr || hostProgram[0] != '/') return kErrFileNotFound;
    std::string host = hostProgram;

    std::uint16_t current = 0;
    std::uint32_t driveMap = 0;
    Result rc = DosQCurDisk(&current, &driveMap);
    if (rc != kNoError) return rc;

    char bestDrive = 0;
    std::size_t bestLength = 0;
    for (int n = 0; n < 26; ++n) {
        if ((driveMap & (1u << n)) == 0) continue;
        char root[4] = {static_cast<char>('A' + n), ':', '\\', '\0'};
        std::string hostRoot;
        if (PlatHostPath(root, hostRoot, false) != kNoError) continue;
        while (hostRoot.size() > 1 && hostRoot.back() == '/') hostRoot.pop_back();
        bool inside = hostRoot == "/" ||
                      (host.compare(0, hostRoot.size(), hostRoot) == 0 &&
                       host.size() > hostRoot.size() && host[hostRoot.size()] == '/');
        std::size_t rootLength = hostRoot == "/" ? 0 : hostRoot.size();
        if (inside && (bestDrive == 0 || rootLength > bestLength)) {
            bestDrive = root[0];
            bestLength = rootLength;
        }
    }
    if (bestDrive == 0) return kErrFileNotFound;

    std::string dos = std::string(1, bestDrive) + ":\\";
    std::string hostSoFar = bestLength == 0 ? "" : host.substr(0, bestLength);
    std::size_t i = bestLength;
    while (i < host.size()) {
        if (host[i] == '/') {
            ++i;
            continue;
        }
        std::size_t end = host.find('/', i);
        if (end == std::string::npos) end = host.size();
        hostSoFar += "/" + host.substr(i, end - i);
        std::string name;
        rc = DosNameOf(dos, hostSoFar, name);
        if (rc != kNoError) return rc;
        dos += name;
        if (end < host.size()) dos += '\\';
        i = end;
    }
    for (char& c : dos) c = UpperAscii(c);
    if (dos.size() + 1 > kMaxPathText + 1) return kErrBufferTooSmall;
    std::memcpy(output, dos.c_str(), dos.size() + 1);
    return kNoError;
}

}  // namespace zk
