// Macro sets: the .SET files of the macro directory, each assigning up to nine compiled
// macros to the keys Alt1 to Alt9, the page that lists, creates, edits and deletes them, and
// the page that picks the default set (MACS=). Set files are written and deleted on disk at
// once, not with the settings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "setup/page.h"
#include "toolkit/keys.h"

namespace zk {

// The macro directory: the MAC= value, or <Z directory>\MAC when Z.ENV has none.
std::string MacroDirectory();
// <macro directory>\<name>, with one backslash between.
std::string MacroPath(const std::string& name);

// The set's line (name is NAME.SET): its ten comma-ended fields, a blank in each empty one;
// a set that is not there gives the empty set. 0, or the error of a set file that is there
// but cannot be opened or read (line is then not changed).
Result LoadMacroSetFile(const std::string& name, std::string* line);
// The same line, the empty set for a file that cannot be read.
std::string ReadMacroSetFile(const std::string& name);
// Replaces the set file with the line and a line end, all or nothing: 0, or 1 when the file
// could not be written (the old file is then as it was).
std::uint16_t WriteMacroSetFile(const std::string& name, const std::string& line);
// A field of a set may hold any text but a comma, the separator of the set's fields.
bool MacroSetFieldAllowed(const std::string& field);
// The set editor; End writes the set, Esc leaves it as it was. True when the file was
// written.
bool EditMacroSet(const std::string& name, std::string line);
// 1 when <macro directory>\<base name>.MAC exists.
std::uint16_t MacroFileExists(const std::string& baseName);

// The first two pages of Macro sets; the default set page is passed over while the macro
// directory holds no set.
extern const Page PageMacroSets;
extern const Page PageDefaultMacroSet;

}  // namespace zk
