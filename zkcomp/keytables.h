// The two tables of the macro language: the macro key names with their key codes, and the
// scan code that every literal character gets. The compiler and the decompiler both read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/keys.h"

namespace zk {

struct MacroKeyName {
    std::string_view name;  // NUL-terminated: the table holds literals
    KeyCode code;
};

constexpr std::size_t kMacroKeyNameCount = 159;
extern const MacroKeyName kMacroKeyNames[kMacroKeyNameCount];
// Scan code of each character code when it is typed as a literal.
extern const std::uint8_t kCharScan[256];

// The key code of a macro key name, matched whole and without regard to case; false when the
// name is not in the table.
bool MacroKeyByName(std::string_view name, KeyCode* code);
// The table's spelling of the name of a key code, or null when the code has no name.
const char* MacroKeyNameOf(KeyCode code);
// The key code of a literal character: its scan code and the character.
inline KeyCode CharKeyCode(unsigned char c) {
    return static_cast<KeyCode>((kCharScan[c] << 8) | c);
}

bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace zk
