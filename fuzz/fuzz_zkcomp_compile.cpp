// Arbitrary source text for the compiler: in memory, with the compiled macro decompiled and
// compiled again, and through the whole program on a temporary drive that holds a compiled
// macro of the target's name from before: a run that succeeds replaces it, one that fails
// leaves it as it was, and nothing else changes anywhere. The same text then
// serves as Z.ENV for a small source: a run leaves at most one new file, the compiled macro,
// wherever its MAC= line points, and only when it succeeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/zkcomp_fuzz_drive.h"
#include "zkcomp/compiler.h"
#include "zkcomp/decompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zk::fuzz::FuzzDrive drive;
    std::string source(reinterpret_cast<const char*>(data), size);

    std::string macro;
    std::ostringstream report;
    std::int16_t result = zk::MacroCompileText(source, "IN.MMM", macro, report);
    if (result != 0 && result != 4 && result != -1) std::abort();
    if (result == 0) {
        if (macro.size() > zk::kMacroLimit || macro.size() % 2 != 0) std::abort();
        zk::ByteInput input(macro);
        std::string text;
        zk::ByteOutput output(&text);
        zk::MacroDecompile(input, {}, output);
        std::string again;
        std::ostringstream ignored;
        zk::MacroCompileText(text, "IN.MMM", again, ignored);
    } else if (!macro.empty()) {
        std::abort();  // a failed compile writes nothing
    }

    const std::string before("\x00\x48\x00\x00", 4);
    drive.Write("work/IN.MMM", source);
    drive.Write("z/mac/IN.MAC", before);
    int status = drive.Run("IN.MMM");
    if (status != (result == -1 ? 255 : result)) std::abort();
    if (drive.Read("z/mac/IN.MAC") != (status == 0 ? macro : before)) std::abort();
    drive.Check({"z/Z.ENV", "work/IN.MMM", "z/mac/IN.MAC"}, "z/mac/IN.MAC");

    drive.Write("z/Z.ENV", source);
    drive.Write("work/IN.MMM", "Down\r\n");
    status = drive.Run("IN.MMM");
    std::string made = drive.NewFile({"z/Z.ENV", "work/IN.MMM"});
    if (status == 0) {
        if (made.size() < 6 || made.compare(made.size() - 6, 6, "IN.MAC") != 0) std::abort();
    } else if (status != 4 || !made.empty()) {
        std::abort();
    }
    drive.Write("z/Z.ENV", zk::fuzz::kFuzzEnv);
    return 0;
}
