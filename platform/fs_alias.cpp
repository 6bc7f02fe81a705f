// Assignment of plain 8.3 names and aliases within one directory.
#include "platform/fs_alias.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/fs_names.h"

namespace zk::fs {

std::vector<NamedEntry> AssignNames(DirTable& table, const std::vector<std::string>& names) {
    std::set<std::string> present(names.begin(), names.end());
    auto heldByPresent = [&](const std::string& dos) {
        auto it = table.owner.find(dos);
        return it != table.owner.end() && present.count(it->second) != 0;
    };
    auto give = [&](const std::string& host, const std::string& dos) {
        auto previous = table.owner.find(dos);
        if (previous != table.owner.end()) table.shown.erase(previous->second);
        table.owner[dos] = host;
        table.shown[host] = dos;
    };

    struct Plain {
        std::string host;
        std::string upper;
    };
    std::vector<Plain> plains;
    std::vector<std::string> aliased;
    for (const std::string& host : present) {
        if (table.shown.count(host) != 0) continue;
        std::string upper;
        if (PlainName(host, upper)) {
            plains.push_back({host, upper});
        } else {
            aliased.push_back(host);
        }
    }
    std::sort(plains.begin(), plains.end(), [](const Plain& a, const Plain& b) {
        bool aUpper = a.host == a.upper;
        bool bUpper = b.host == b.upper;
        if (aUpper != bUpper) return aUpper;
        return a.host < b.host;
    });
    for (const Plain& plain : plains) {
        if (heldByPresent(plain.upper)) {
            aliased.push_back(plain.host);
        } else {
            give(plain.host, plain.upper);
        }
    }
    std::sort(aliased.begin(), aliased.end());
    // Aliases are only added here, so the first free number of a base only grows.
    std::map<std::string, unsigned> firstFree;
    for (const std::string& host : aliased) {
        std::string base, extension;
        AliasParts(host, base, extension);
        unsigned& n = firstFree.emplace(base + "." + extension, 1).first->second;
        for (;; ++n) {
            std::string alias = AliasName(base, extension, n);
            if (alias.empty()) break;  // a million names on one base: left without a name
            if (table.owner.count(alias) == 0) {
                give(host, alias);
                break;
            }
        }
    }

    std::vector<NamedEntry> out;
    out.reserve(present.size());
    for (const std::string& host : present) {
        auto it = table.shown.find(host);
        if (it != table.shown.end()) out.push_back({host, it->second});
    }
    std::sort(out.begin(), out.end(),
              [](const NamedEntry& a, const NamedEntry& b) { return a.dos < b.dos; });
    return out;
}

}  // namespace zk::fs
