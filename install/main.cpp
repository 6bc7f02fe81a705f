// install: puts the product from its distribution disk onto the hard disk.
#include "install/install.h"
#include "platform/host.h"

namespace {

constexpr zk::ProgramAbout kAbout = {
    "zk-install",
    "Usage: zk-install\n"
    "       zk-install --help | --version\n"
    "Installs the product from its distribution, the installer's own directory (drive A:),\n"
    "into a directory of drive C:, full-screen. See zk-install(1).\n",
};

}  // namespace

int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::InstallMain, kAbout, 1); }
