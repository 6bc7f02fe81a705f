// The driver of Zkcomp.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/replace.h"
#include "platform/shown_text_stream.h"
#include "toolkit/paths.h"
#include "zkcomp/compiler.h"
#include "zkcomp/decompiler.h"
#include "zkcomp/keytables.h"
#include "zkcomp/streams.h"
#include "zkcomp/zkcomp.h"

namespace zk {

namespace {

enum : std::int16_t { kModeUnknown = -1, kModeDecompile = 0, kModeCompile = 1 };

constexpr std::size_t kEnvPiece = 127;        // Z.ENV is read in lines of this length
constexpr std::size_t kLongestMacroDir = 512; // more of a MAC= line cannot make a valid path

constexpr char kUsage[] =
    "Usage: Zkcomp [/options] macrofile\n"
    "       options: /C(ompile) /D(ecompile)\n";
constexpr char kNoSuchFile[] = "Error: no such file or directory\n";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the file name of a path starts: after its last separator or drive colon.
std::size_t FileNameStart(const std::string& path) {
    std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? 0 : last + 1;
}

// Position of the extension's dot in the file name, or npos for a name without one.
std::size_t ExtensionStart(const std::string& path) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < FileNameStart(path)) return std::string::npos;
    return dot;
}

// The mode a file name's extension selects: MAC (its first three letters, any case)
// decompiles, any other extension that begins with M compiles.
std::int16_t ModeOfExtension(const std::string& name) {
    std::size_t dot = ExtensionStart(name);
    if (dot == std::string::npos) return kModeUnknown;
    std::string extension = name.substr(dot + 1);
    if (extension.size() >= 3 && EqualNoCase(extension.substr(0, 3), "MAC")) return kModeDecompile;
    if (!extension.empty() && (extension[0] == 'M' || extension[0] == 'm')) return kModeCompile;
    return kModeUnknown;
}

bool MakeFull(const std::string& path, std::string& full) {
    char buffer[96];
    if (FullPath(path.c_str(), buffer) != kNoError) return false;
    full = buffer;
    return true;
}

// The macro directory: the MAC= line of <Z>\Z.ENV, followed by a backslash.
bool FindMacroDirectory(std::string& directory, std::ostream& out) {
    const char* z = nullptr;
    if (DosScanEnv("Z", &z) != kNoError || z == nullptr) {
        out << "Error: Zk not installed\n";
        return false;
    }
    std::string envPath = z;
    if (envPath.empty() || envPath.back() != '\\') envPath += '\\';
    envPath += "Z.ENV";

    Result error = 0;
    std::FILE* file = PlatFOpen(envPath.c_str(), "r", &error);
    if (file == nullptr) {
        out << "Error: opening the z.env file\n";
        return false;
    }
    ByteInput input(file);
    TextReader reader(input);
    std::string piece;
    bool found = false;
    std::string value;
    while (true) {
        bool lineStart = reader.AtLineStart();
        if (!reader.ReadPiece(piece, kEnvPiece)) break;
        if (!lineStart || piece.compare(0, 4, "MAC=") != 0) continue;
        // The first MAC= line wins; its value runs to the line end, over as many pieces as
        // the line takes.
        found = true;
        value = piece.substr(4);
        while (!value.empty() && value.back() != '\n' && value.size() < kLongestMacroDir &&
               reader.ReadPiece(piece, kEnvPiece)) {
            value += piece;
        }
        break;
    }
    std::fclose(file);
    if (found && !value.empty() && value.back() == '\n') value.pop_back();
    if (found) value = value.substr(0, value.find('\0'));
    // An empty value names no directory (it would mean the root of the current drive).
    if (!found || value.empty()) {
        out << "Error: no macro directory\n";
        return false;
    }
    directory = value;
    if (!IsSeparator(directory.back())) directory += '\\';
    return true;
}

// Whether two full paths name one host file: the same name, or the same device and inode
// once links are followed (a macro directory that is a link to the working directory, a
// target that is a link to the source, two drives on one directory).
bool SameFile(const std::string& source, const std::string& target) {
    return EqualNoCase(source, target) || PlatSameFile(source.c_str(), target.c_str());
}

}  // namespace

int ZkcompRun(int argc, char** argv, std::ostream& out) {
    // A compile reads a few directories and ends: following their changes would cost more at
    // the end of the run than it saves.
    PlatFilesFollowChanges(false);
    // The arguments from the last to the first: of several switches the latest wins, of
    // several names the last one is used.
    std::int16_t mode = kModeUnknown;
    std::string fileArgument;
    bool haveFile = false;
    for (int i = argc - 1; i >= 1; --i) {
        const char* argument = argv[i];
        if (argument[0] == '/' || argument[0] == '-') {
            char letter = argument[1];
            if (letter == 'C' || letter == 'c') {
                if (mode == kModeUnknown) mode = kModeCompile;
            } else if (letter == 'D' || letter == 'd') {
                if (mode == kModeUnknown) mode = kModeDecompile;
            } else {
                out << "warning: ignoring unknown switch - " << argument << "\n";
            }
        } else if (!haveFile) {
            fileArgument = argument;
            haveFile = true;
        }
    }
    if (mode == kModeUnknown && haveFile) mode = ModeOfExtension(fileArgument);
    if (mode == kModeUnknown || !haveFile) {
        if (mode == kModeUnknown) out << kUsage;
        return kResultFailed;
    }
    bool compile = mode == kModeCompile;

    std::string sourcePath;
    if (!MakeFull(fileArgument, sourcePath)) {
        out << kNoSuchFile;
        return kResultFailed;
    }
    std::string targetPath;
    if (!FindMacroDirectory(targetPath, out)) return kResultFailed;
    targetPath += sourcePath.substr(FileNameStart(sourcePath));
    if (!MakeFull(targetPath, targetPath)) {
        out << kNoSuchFile;
        return kResultFailed;
    }
    if (ExtensionStart(sourcePath) == std::string::npos) sourcePath += compile ? ".MMM" : ".MAC";
    std::size_t dot = ExtensionStart(targetPath);
    if (dot != std::string::npos) targetPath.erase(dot);
    targetPath += compile ? ".MAC" : ".MMM";

    Result error = 0;
    std::FILE* source = PlatFOpen(sourcePath.c_str(), compile ? "r" : "rb", &error);
    if (source == nullptr) {
        out << "Error: opening the source file";
        return kResultFailed;
    }
    // The target replaces the file of its name only when the run is complete; it is never
    // the source itself.
    std::FILE* target =
        SameFile(sourcePath, targetPath) ? nullptr : PlatFReplaceBegin(targetPath.c_str(), &error);
    if (target == nullptr) {
        std::fclose(source);
        out << "Error: opening the target file";
        return kResultFailed;
    }

    // A run that fails drops the new file: the file of the target's name, if any, stays as it
    // was.
    std::int16_t result;
    ByteInput input(source);
    ByteOutput output = ByteOutput::Replacing(target);
    if (compile) {
        TextReader reader(input);
        result = MacroCompile(reader, sourcePath.substr(FileNameStart(sourcePath)), output, out);
    } else {
        std::vector<HelpEntry> help;
        result = HelpLoad(help);
        if (result == kResultOk) result = MacroDecompile(input, help, output);
        if (result == kResultOk && input.Failed()) {
            out << "Error: reading the source file\n";
            result = kResultFailed;
        } else if (result == kResultOk && !output.Finish()) {
            out << "Error: writing the target file\n";
            result = kResultFailed;
        }
    }
    std::fclose(source);
    out.flush();
    return result & 0xFF;
}

int ZkcompMain(int argc, char** argv) {
    // The report holds source lines, names and arguments as they are: on a terminal they are
    // shown as the console shows cells, so no byte of a source acts as a control code.
    ShownTextStream out(stdout);
    return ZkcompRun(argc, argv, out);
}

}  // namespace zk
