/*
 * Gives a test its own directory under the system's temporary path and removes the tree when the
 * object goes. Names passed to TempDir are taken relative to that directory, while the free
 * functions work on whole host paths. ReadHostFile and WriteHostFile throw when a file cannot be
 * opened, and TempDir's Read and Write pass that on.
 */
#include "tests/support/tempdir.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zk::test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zktest.XXXXXX").string();
    // mkdtemp replaces the X's inside the buffer, so path_ may be set only after it.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // Read-only files and directories made by tests must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Changing permissions follows links, so links are skipped to leave their targets alone. A
        // directory gets its owner bits before increment tries to enter it.
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all,
                                               fs::perm_options::add, error);
    }
    fs::remove_all(path_, error);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
    fs::path full = fs::path(path_) / name;
    fs::create_directories(full.parent_path());
    WriteHostFile(full.string(), content);
}

std::string TempDir::Read(const std::string& name) const { return ReadHostFile(*this / name); }

bool TempDir::Exists(const std::string& name) const {
    std::error_code error;
    // Looks at the link itself, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(fs::path(path_) / name, error));
}

void TempDir::MakeDir(const std::string& name) const {
    fs::create_directories(fs::path(path_) / name);
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteHostFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << content;
}

std::set<std::string> TempDir::Names(const std::string& directory) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path_) / directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// With root "/r" and more "c=/x:D=/y" the result is "A=/r:C=/x:D=/y:Z=/r": letters are made upper
// case, later entries replace earlier ones, and the map puts them in order.
std::string ConfinedDrives(const std::string& root, const std::string& more) {
    std::map<char, std::string> drives = {{'A', root}, {'C', root}, {'Z', root}};
    std::size_t start = 0;
    while (start < more.size()) {
        std::size_t end = more.find(':', start);
        if (end == std::string::npos) end = more.size();
        std::string entry = more.substr(start, end - start);
        // Entries without "=" in second place, or with no directory after it, are dropped.
        if (entry.size() > 2 && entry[1] == '=') {
            drives[static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])))] = entry.substr(2);
        }
        start = end + 1;
    }
    std::string list;
    for (const auto& [letter, directory] : drives) {
        if (!list.empty()) list += ':';
        list += std::string(1, letter) + "=" + directory;
    }
    return list;
}

std::string RealHostPath(const std::string& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    return error ? path : real.string();
}

}  // namespace zk::test
