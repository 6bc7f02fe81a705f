// Zkcomp: the macro compiler and decompiler.
#include "platform/host.h"
#include "zkcomp/zkcomp.h"

// A drive map that cannot be set up fails as every failure before the files are open: 4.
int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::ZkcompMain, 4); }
