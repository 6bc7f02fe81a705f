// Arbitrary host names and DOS paths through the name functions of the file system: nothing
// may crash, every name shown is a valid unique 8.3 name, the names do not depend on the
// order the host lists them in, and resolved paths never hold "." or "..".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/fs_alias.h"
#include "platform/fs_names.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zk::fs;
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\0', start);
        if (end == std::string::npos) end = input.size();
        pieces.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    // The first piece as a DOS path and as a pattern.
    DosPathText path = SplitDosPath(pieces[0]);
    std::vector<std::string> components;
    ApplyComponents(components, path.components);
    for (const std::string& component : components) {
        Check(!component.empty() && component != "." && component != "..");
        Check(component.find_first_of("\\/") == std::string::npos);
    }
    std::string cp437;
    HostToCp437(pieces[0], cp437);
    for (char c : cp437) Check(static_cast<unsigned char>(c) >= 0x20);
    (void)MatchPattern(pieces[0], FoldCp437(cp437));
    (void)Cp437ToHost(pieces[0]);

    // The other pieces as the names of one directory (as a host could hold them).
    std::set<std::string> unique;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!pieces[i].empty() && pieces[i] != "." && pieces[i] != ".." &&
            pieces[i].find('/') == std::string::npos) {
            unique.insert(pieces[i]);
        }
    }
    std::vector<std::string> names(unique.begin(), unique.end());
    DirTable table;
    std::vector<NamedEntry> shown = AssignNames(table, names);
    Check(shown.size() == names.size());
    std::set<std::string> dosNames;
    for (const NamedEntry& entry : shown) {
        Check(IsValid83(entry.dos));
        Check(entry.dos[0] != '.');
        Check(dosNames.insert(entry.dos).second);
    }
    // The entries stand in byte order, one per name, and each host key names its entry: also
    // for a read that lists names twice, and one with enough names to be sorted a byte at a
    // time (each name again with a number after it).
    std::vector<std::string> read;
    for (int copy = 0; copy < 2; ++copy) {
        for (std::size_t i = 0; i < names.size(); ++i) read.push_back(names[(i * 7 + copy) % names.size()]);
    }
    for (std::size_t i = 0; !names.empty() && read.size() < 1200; ++i) {
        read.push_back(names[i % names.size()] + std::to_string(i));
    }
    DirTable ordered;
    AssignNames(ordered, read);
    std::set<std::string> wanted(read.begin(), read.end());
    Check(ordered.Size() == wanted.size());
    std::size_t place = 0;
    for (const std::string& name : wanted) {
        Check(ordered.Host(place) == name);
        Check(ordered.Find(name) == place);
        Check(ordered.HostOfKey(ordered.HostKey(place)) == name);
        ++place;
    }
    std::reverse(names.begin(), names.end());
    DirTable again;
    std::vector<NamedEntry> reversed = AssignNames(again, names);
    Check(reversed.size() == shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        Check(reversed[i].host == shown[i].host && reversed[i].dos == shown[i].dos);
    }
    // The same table after the directory lost its first half keeps the other names.
    names.resize(names.size() / 2);
    for (const NamedEntry& entry : AssignNames(table, names)) {
        auto it = std::find_if(shown.begin(), shown.end(),
                               [&](const NamedEntry& old) { return old.host == entry.host; });
        Check(it != shown.end() && it->dos == entry.dos);
    }
    return 0;
}
