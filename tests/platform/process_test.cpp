// The process services: environment, system version, machine mode, bell, sleep, priority,
// memory blocks and the program's path.
#include "platform/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/memory_console.h"
#include "tests/support/tempdir.h"

namespace zk {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into old_ before anything changes, because setenv and unsetenv may
    // invalidate the pointer that getenv returned. A null value removes the variable. Only the
    // name's pointer is kept, so the name must outlive the object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        // An unset variable and one set to an empty string both leave old_ empty; had_ tells them
        // apart, so the destructor unsets the first and sets the second.
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(Process, ScanEnvReadsTheHostEnvironment) {
    ScopedEnv set("ZK_TEST_VALUE", "c:\\z  ");
    ScopedEnv unset("ZK_TEST_MISSING", nullptr);
    const char* value = nullptr;
    ASSERT_EQ(DosScanEnv("ZK_TEST_VALUE", &value), 0);
    EXPECT_STREQ(value, "c:\\z  ");
    EXPECT_EQ(DosScanEnv("ZK_TEST_MISSING", &value), kErrEnvVarNotFound);
    EXPECT_EQ(DosScanEnv("zk_test_value", &value), kErrEnvVarNotFound) << "names exactly as given";
    EXPECT_EQ(DosScanEnv(nullptr, &value), kErrInvalidParameter);
}

TEST(Process, VersionFollowsZkSystem) {
    struct Case {
        const char* setting;
        std::uint16_t version;
    };
    const Case cases[] = {
        {nullptr, 0x0500}, {"dos", 0x0500},    {"os2", 0x0A1E},
        {"OS2", 0x0A1E},   {"os2-1.0", 0x0A00}, {"vms", 0x0500},
    };
    // The setting changes while the process runs, so the version has to follow the variable's
    // current value and not one remembered from an earlier call. An unknown setting such as vms
    // gives the same version as an unset variable.
    for (const Case& test : cases) {
        ScopedEnv system("ZK_SYSTEM", test.setting);
        std::uint16_t version = 0;
        ASSERT_EQ(DosGetVersion(&version), 0);
        EXPECT_EQ(version, test.version) << (test.setting ? test.setting : "(unset)");
    }
    // Starts from the other mode, so a call that succeeds without storing anything fails the
    // check.
    std::uint8_t mode = kModeReal;
    ASSERT_EQ(DosGetMachineMode(&mode), 0);
    EXPECT_EQ(mode, kModeProtected);
}

TEST(Process, BeepRingsTheConsoleBellWithoutWaiting) {
    MemoryConsole console;
    PlatSetConsole(&console);
    auto start = std::chrono::steady_clock::now();
    // The first tone alone lasts 5000 milliseconds, so waiting it out would already reach the
    // five-second limit below.
    EXPECT_EQ(DosBeep(900, 5000), 0);
    EXPECT_EQ(DosBeep(440, 60), 0);
    auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(console.Bells(), 2);
    EXPECT_LT(spent, std::chrono::seconds(5)) << "the duration is not waited for";
    // The console is a local object: the platform's pointer to it is cleared before it goes out of
    // scope.
    PlatSetConsole(nullptr);
}

TEST(Process, SleepIsReal) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DosSleep(30), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(DosSleep(0), 0);
    EXPECT_EQ(DosSetPrty(2, 4, 31, 0), 0);
}

TEST(Process, MemoryBlocks) {
    void* block = nullptr;
    ASSERT_EQ(DosAllocSeg(0, &block, 0), 0);
    ASSERT_NE(block, nullptr);
    auto* bytes = static_cast<unsigned char*>(block);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[65535], 0) << "size 0 is 64 KB";
    std::memset(bytes, 0xAB, 65536);
    ASSERT_EQ(DosReallocSeg(100000, &block), 0);
    // The resize takes the pointer by address and may change it, so bytes is set again from block
    // and the earlier pointer is not used any more.
    bytes = static_cast<unsigned char*>(block);
    EXPECT_EQ(bytes[65535], 0xAB) << "the content stays";
    EXPECT_EQ(bytes[99999], 0) << "the new part is cleared";
    ASSERT_EQ(DosReallocSeg(16, &block), 0);
    EXPECT_EQ(static_cast<unsigned char*>(block)[15], 0xAB);
    EXPECT_EQ(DosFreeSeg(block), 0);
    EXPECT_EQ(DosFreeSeg(block), kErrInvalidHandle) << "a second free is refused, not a crash";
    int local = 0;
    void* stranger = &local;
    EXPECT_EQ(DosReallocSeg(10, &stranger), kErrInvalidHandle);
    EXPECT_EQ(DosAllocSeg(10, nullptr, 0), kErrInvalidParameter);
}

TEST(Process, ProgramPathFromArgv0) {
    test::TempDir tmp;
    tmp.MakeDir("bin");
    tmp.Write("bin/install", "#!/bin/sh\n");
    std::string program = tmp / "bin/install";
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    char* real = realpath(program.c_str(), nullptr);
    std::string expected = real;
    std::free(real);

    PlatSetProgram(program.c_str());
    EXPECT_STREQ(PlatProgramName(), program.c_str());
    EXPECT_EQ(PlatProgramHostPath(), expected);

    // A bare name is looked for along PATH.
    {
        // The / operator binds tighter than +, so the temporary directory's bin is joined first
        // and then put behind /nonexistent. The search has to pass that missing directory to reach
        // install. The temporary string lives until the constructor has handed it to setenv, which
        // copies it.
        ScopedEnv path("PATH", ("/nonexistent:" + tmp / "bin").c_str());
        PlatSetProgram("install");
        EXPECT_STREQ(PlatProgramName(), "install");
        EXPECT_EQ(PlatProgramHostPath(), expected);
    }
    // Not found anywhere: the running executable itself.
    {
        ScopedEnv path("PATH", "/nonexistent");
        PlatSetProgram("no-such-program");
        char* self = realpath("/proc/self/exe", nullptr);
        EXPECT_STREQ(PlatProgramHostPath(), self);
        std::free(self);
    }
    PlatSetProgram(nullptr);
    EXPECT_STREQ(PlatProgramName(), "");
}

}  // namespace
}  // namespace zk
