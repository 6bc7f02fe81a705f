// Zkd, the directory display.
#include "platform/host.h"
#include "zkd/zkd.h"

// A drive map that cannot be set up fails as the other start-up errors: 1.
int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::ZkdMain, 1); }
