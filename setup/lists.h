// The list pages: the skip list, the query path dictionary, the file-type tables of tab stops
// and compile commands, and the query pattern dictionary. Each page is a record
// (setup/page.h); called, it returns the key that ended it (also in LastKey).
#pragma once

#include <cstdint>
#include <string>

#include "setup/page.h"
#include "toolkit/keys.h"

namespace zk {

extern const Page PageSkipList;
// An extension may be stored in SKIP= when it holds none of '=', ',' and blank: a comma or a
// blank would split it in two when the line is read back.
bool SkipExtensionAllowed(const std::string& extension);

extern const Page PageQueryPathDictionary;
// The definition editor of one dictionary entry: a whole PATH.NAME=... text, stored or
// new. End stores it (or removes the entry when no path is left), Esc changes nothing.
void EditQueryPathDefinition(std::string entry);

extern const Page PageTabsAndMargins;
// extension "*" edits the default TAB= line. full: the table holds as many entries as it
// can, so a new extension is refused.
void EditTabsAndMargin(const std::string& extension, bool full);
extern const Page PageCompileCommands;
void EditCompileCommand(const std::string& extension, bool full);
// The most characters a command for the extension may hold: 41, or less where COMP.<ext>=
// and the command would pass the 49 characters a compile line keeps.
std::uint16_t CompileCommandWidth(const std::string& extension);

extern const Page PageQueryPatterns;
// The full-screen editor of the dictionary's working copy: End keeps the changes, Esc drops
// them.
void EditQueryPatterns();

}  // namespace zk
