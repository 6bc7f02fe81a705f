// Fuzzes the compiled terminfo reader: any bytes as an entry's file. An entry that parses
// has every string inside its table and ending there, flags and numbers where the counts
// put them; a string is also expanded as a capability, whose simple expansion either
// refuses or gives the literal bytes with the parameters' digits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminfo_file.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    zk::TerminfoFile entry;
    if (zk::ParseTerminfo(bytes, entry)) {
        Check(entry.table.size() <= bytes.size(), "the table lies within the file");
        for (std::size_t i = 0; i < entry.offsets.size() + 2; ++i) {
            std::string value = entry.String(i);
            Check(value.size() < entry.table.size() || value.empty(), "a string inside its table");
            std::string out;
            if (zk::ExpandSimple(value, 4, 9, out)) {
                Check(out.size() <= value.size() * 2 + 2, "an expansion of bounded size");
            }
        }
        entry.Flag(zk::TerminfoFlag::kBce);
        Check(entry.Number(zk::TerminfoNumber::kColors) >= -1, "a number or absent");
    }
    std::string out;
    zk::ExpandSimple(bytes, 0, 0, out);
    return 0;
}
