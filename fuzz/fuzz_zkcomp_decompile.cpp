// Arbitrary compiled-macro bytes and help files for the decompiler: in memory, with the
// text compiled again, and through the whole program on a temporary drive, where a run may
// leave its source text in the macro directory and nothing anywhere else. The first two
// bytes of an input give the length of the help file that follows them; the rest is the
// compiled macro.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/zkcomp_fuzz_drive.h"
#include "zkcomp/compiler.h"
#include "zkcomp/decompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zk::fuzz::FuzzDrive drive;
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string help;
    std::string macro = input;
    if (size >= 2) {
        std::size_t length = (data[0] | (data[1] << 8)) % (size - 1);
        help = input.substr(2, length);
        macro = input.substr(2 + length);
    }

    std::vector<zk::HelpEntry> entries = zk::HelpParse(help);
    zk::ByteInput bytes(macro);
    std::string text;
    zk::ByteOutput output(&text);
    if (zk::MacroDecompile(bytes, entries, output) != 0) std::abort();
    std::string again;
    std::ostringstream ignored;
    zk::MacroCompileText(text, "IN.MMM", again, ignored);

    drive.Write("z/ZK.HLP", help);
    drive.Write("work/IN.MAC", macro);
    if (drive.Run("IN.MAC") != 0) std::abort();
    if (drive.Read("z/mac/IN.MMM") != text) std::abort();
    drive.Check({"z/Z.ENV", "z/ZK.HLP", "work/IN.MAC", "z/mac/IN.MMM"}, "z/mac/IN.MMM");
    return 0;
}
