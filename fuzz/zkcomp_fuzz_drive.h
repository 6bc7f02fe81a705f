// A temporary drive C: (and A: and Z: on the same directory) for the Zkcomp fuzz targets,
// made once per process: C:\Z with Z.ENV and ZK.HLP, the macro directory C:\Z\MAC and the
// working directory C:\WORK. After each run the drive must hold nothing but those files,
// the source and the one target.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "zkcomp/zkcomp.h"

namespace zk::fuzz {

constexpr char kFuzzEnv[] = "RES=C:\\Z\r\nMAC=C:\\Z\\MAC\r\n";

class FuzzDrive {
public:
    FuzzDrive() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zkfuzz.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/z/mac");
        std::filesystem::create_directories(root_ + "/work");
        Write("z/Z.ENV", kFuzzEnv);
        setenv("Z", "C:\\Z", 1);
        // Every drive a program reaches without a list (C:, A:, Z:) is the temporary
        // directory: a fuzzed MAC=Z:\ or A:\ must not reach the host root or the program's
        // directory.
        std::string drives = "A=" + root_ + ":C=" + root_ + ":Z=" + root_;
        if (PlatFilesInit(drives.c_str(), nullptr) != 0) std::abort();
        if (DosSelectDisk(3) != 0 || DosChDir("C:\\WORK", 0) != 0) std::abort();
    }
    ~FuzzDrive() {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    void Write(const std::string& name, const std::string& content) const {
        std::ofstream out(root_ + "/" + name, std::ios::binary | std::ios::trunc);
        out << content;
    }

    std::string Read(const std::string& name) const {
        std::ifstream in(root_ + "/" + name, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // Runs Zkcomp on one file name; its messages are dropped.
    int Run(const char* name) const {
        std::string program = "Zkcomp";
        std::string argument = name;
        char* argv[] = {program.data(), argument.data(), nullptr};
        std::ostringstream out;
        return ZkcompRun(2, argv, out);
    }

    // The one file on the drive besides those named, removed ("" when there is none); aborts
    // when there are more.
    std::string NewFile(const std::set<std::string>& known) const {
        std::string made;
        for (const std::string& name : Files()) {
            if (known.count(name) != 0) continue;
            if (!made.empty()) std::abort();
            made = name;
        }
        if (!made.empty()) std::filesystem::remove(root_ + "/" + made);
        return made;
    }

    // Aborts unless the drive holds exactly the files named (relative to its root), then
    // removes the target so that the next run starts alike.
    void Check(const std::set<std::string>& expected, const std::string& target) const {
        if (Files() != expected) std::abort();
        std::error_code error;
        std::filesystem::remove(root_ + "/" + target, error);
    }

private:
    std::set<std::string> Files() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
            if (!entry.is_directory()) {
                found.insert(std::filesystem::relative(entry.path(), root_).string());
            }
        }
        return found;
    }

    std::string root_;
};

}  // namespace zk::fuzz
