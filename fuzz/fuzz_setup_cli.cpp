// Arbitrary bytes as the arguments of --set, one a line: each is split as NAME=VALUE or
// refused with a reason; a call that is refused leaves Z.ENV byte for byte, one that is done
// leaves a file that loads, and the same call again writes the same bytes.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "setup/cli.h"
#include "setup/settings.h"
#include "setup/setup.h"
#include "tests/support/memory_console.h"

namespace {

std::string directory;
int devNull = -1;

const char kStart[] =
    "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,\r\n"
    "SKIP=EXE,OBJ\r\nTAB=9,17\r\nQPATH=.\r\nMAC=C:\\ZK\\MAC\r\nRES=C:\\ZK\r\nTEMP=C:\\ZK\r\n"
    "COMP.ASM=masm %;\r\nTAB.C=5,9\r\nPATH.TEXT=C:\\TEXT;\r\nQREF.TODO=TODO\r\n";

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string Env() {
    std::ifstream in(directory + "/ZK/Z.ENV", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteEnv(const std::string& text) {
    std::ofstream out(directory + "/ZK/Z.ENV", std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs zk-setup --set with the arguments, its messages put away.
int Set(std::vector<std::string> args) {
    args.insert(args.begin(), {"zk-setup", "--set"});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out = dup(1), err = dup(2);
    dup2(devNull, 1);
    dup2(devNull, 2);
    int status = zk::SetupCommandLine(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fuzz_cli.XXXXXX";
    directory = mkdtemp(pattern);
    mkdir((directory + "/ZK").c_str(), 0755);
    mkdir((directory + "/ZK/MAC").c_str(), 0755);
    devNull = open("/dev/null", O_WRONLY);
    static zk::MemoryConsole console;
    zk::PlatSetConsole(&console);
    zk::PlatFilesInit(("A=" + directory + ":C=" + directory + ":Z=" + directory).c_str(), nullptr);
    setenv("Z", "C:\\ZK", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (std::size_t start = 0; start < bytes.size() && args.size() < 8;) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string arg = bytes.substr(start, end - start);
        start = end + 1;
        std::string name, value, why;
        if (!zk::ParseAssignment(arg, &name, &value, &why)) {
            Check(!why.empty());
            continue;
        }
        Check(!name.empty() && name.find('=') == std::string::npos);
        Check(name + "=" + value == arg);
        for (unsigned char c : arg) Check(c >= 0x20 && c < 0x7F);
        zk::SettingRef ref;
        if (zk::FindSetting(name, &ref)) {
            Check(ref.row != nullptr);
            Check(ref.entry.empty() || name.size() > ref.entry.size());
        }
        // A leading "--" would be an option.
        if (arg.compare(0, 2, "--") == 0) continue;
        args.push_back(arg);
    }
    if (args.empty()) return 0;

    WriteEnv(kStart);
    const int status = Set(args);
    Check(status >= 0 && status <= 2);
    const std::string after = Env();
    if (status != 0) {
        Check(after == kStart);
        return 0;
    }
    // Every line of the new file is a line the load keeps, ended by CR LF.
    for (std::size_t start = 0; start < after.size();) {
        std::size_t end = after.find("\r\n", start);
        Check(end != std::string::npos);
        Check(end - start <= zk::kSettingsLineMax);
        Check(after.find('\n', start) == end + 1);
        start = end + 2;
    }
    // The same changes again change nothing.
    Check(Set(args) == 0);
    Check(Env() == after);
    return 0;
}
