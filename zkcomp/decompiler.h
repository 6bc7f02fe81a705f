// Decompile mode of Zkcomp: a compiled macro back into macro source text, every named key on
// a line of its own with the name of the editor function that the standard help file ZK.HLP
// binds to it, literal characters gathered into quoted texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/helpfile.h"
#include "zkcomp/streams.h"

namespace zk {

// Reads <Z>\ZK.HLP (Z from the environment). Returns 0, or 1 when it cannot be loaded.
std::int16_t HelpLoad(std::vector<HelpEntry>& entries);

// The comment for a key name: "; " and the function of the first entry whose key text
// names the key (directly or through the arrow-character aliases), or "" when none does.
std::string FunctionComment(std::string_view keyName, const std::vector<HelpEntry>& help);

// Reads key words and repeat records up to the end word (or the end of the data) and writes
// the source text. Returns 0.
std::int16_t MacroDecompile(ByteInput& macro, const std::vector<HelpEntry>& help,
                            ByteOutput& target);

}  // namespace zk
