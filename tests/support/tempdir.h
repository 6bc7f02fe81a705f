// A temporary host directory tree for tests, removed with everything in it at the end.
#pragma once

#include <set>
#include <string>

namespace zk::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Host path of a name below the directory.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file (parent directories are made as needed).
    void Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    void MakeDir(const std::string& name) const;
    // The names in a directory below it ("" for itself), hidden ones included.
    std::set<std::string> Names(const std::string& directory = "") const;

private:
    std::string path_;
};

// A ZK_DRIVES list that keeps a program inside root: C:, A: and Z:, the drives a program
// reaches without a list, all map to root, and then the LETTER=DIRECTORY entries of more
// (which may map one of those elsewhere, or other letters).
std::string ConfinedDrives(const std::string& root, const std::string& more = "");

// Reads and writes whole host files.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& content);
// The real path of a host path (links and dots resolved); the path itself when it has none.
std::string RealHostPath(const std::string& path);

}  // namespace zk::test
