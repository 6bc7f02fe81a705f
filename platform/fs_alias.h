// The 8.3 names of one host directory's entries: plain names and aliases, assigned from the
// directory's names alone and remembered for the rest of the run.
//
// Assignment, for the names that the table has not seen before, in an order that depends
// only on the names: first the names that are valid 8.3 when upper-cased (a name already in
// upper case before its case variants, then byte order), each taking its upper-cased form
// unless a present entry holds that name; then, in byte order, every other name and the
// losers of those collisions, each taking the first alias BASE~n.EXT that no entry of this
// run has held. A name seen before keeps the name it was given. An alias stays reserved
// after its file has gone, so that a stale listing can never name another file; only a host
// name that is itself that 8.3 name may take it over then.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zk::fs {

struct DirTable {
    std::map<std::string, std::string> shown;  // host name -> 8.3 name
    std::map<std::string, std::string> owner;  // 8.3 name -> host name
};

struct NamedEntry {
    std::string host;
    std::string dos;
};

// Gives every one of the directory's present host names its 8.3 name; the result is sorted
// by the 8.3 names.
std::vector<NamedEntry> AssignNames(DirTable& table, const std::vector<std::string>& names);

}  // namespace zk::fs
