// The update of the copied settings file: RES=, TEMP= and MAC= point at the installation.
#pragma once

#include <cstdint>
#include <string>

namespace zk {

// How much of the settings file the update looks at: the lines that begin within it.
constexpr std::uint32_t kZenvWindow = 1280;

// The new content: every line that begins within the first 1280 bytes with "RES=", "TEMP="
// or "MAC=" (upper case only) is replaced with its new value and CR LF; every other byte stays
// as it was, those after the window included.
std::string ZenvPointAt(const std::string& content, const std::string& destination);

}  // namespace zk
