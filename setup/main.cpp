// setup: the menu-driven editor of the settings file Z.ENV.
#include "platform/host.h"
#include "setup/setup.h"

int main(int argc, char** argv) { return zk::PlatMain(argc, argv, zk::SetupMain); }
