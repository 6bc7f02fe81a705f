// Zkd, the directory display.
#include "platform/host.h"
#include "zkd/zkd.h"

int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::ZkdMain); }
