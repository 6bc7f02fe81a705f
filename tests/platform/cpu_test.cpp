// The processor's features as the platform asks them, against the compiler's own check.
#include <gtest/gtest.h>

#include "platform/cpu.h"

namespace zk {
namespace {

TEST(PlatCpu, Avx2AsTheCompilersCheckHasIt) {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    EXPECT_EQ(PlatHasAvx2(), __builtin_cpu_supports("avx2") != 0);
#else
    EXPECT_FALSE(PlatHasAvx2());
#endif
    EXPECT_EQ(PlatHasAvx2(), PlatHasAvx2());  // asked once, the same answer after
}

TEST(PlatCpu, Avx512BwAsTheCompilersCheckHasIt) {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    EXPECT_EQ(PlatHasAvx512Bw(), __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512f") != 0);
    EXPECT_TRUE(!PlatHasAvx512Bw() || PlatHasAvx2());
#else
    EXPECT_FALSE(PlatHasAvx512Bw());
#endif
}

}  // namespace
}  // namespace zk
