// Zkcomp: the macro compiler and decompiler.
#include "platform/host.h"
#include "zkcomp/zkcomp.h"

namespace {

constexpr zk::ProgramAbout kAbout = {
    "Zkcomp",
    "Usage: Zkcomp [/C | /D] macrofile\n"
    "       Zkcomp --help | --version\n"
    "Compiles a macro source (.MMM) into the macro directory of Z.ENV (/C), or decompiles\n"
    "a compiled macro (.MAC) into its source (/D). See Zkcomp(1).\n",
};

}  // namespace

// A drive map that cannot be set up fails as every failure before the files are open: 4.
int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::ZkcompMain, kAbout, 4); }
