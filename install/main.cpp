// install: puts the product from its distribution disk onto the hard disk.
#include "install/install.h"
#include "platform/host.h"

int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::InstallMain); }
