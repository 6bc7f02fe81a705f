// Zkcomp: the macro compiler and decompiler.
#include "platform/host.h"
#include "zkcomp/zkcomp.h"

int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::ZkcompMain); }
