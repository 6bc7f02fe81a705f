// The processor's features, asked with cpuid when first needed.
#include "platform/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zk {

namespace {

// The registers the system saves (XCR0) and the extended features (cpuid 7, EBX), or false
// when AVX itself is not there.
bool AskExtended(unsigned* saved, unsigned* features) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0 || eax < 7) return false;
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    const bool osxsave = (ecx & bit_OSXSAVE) != 0;
    const bool avx = (ecx & bit_AVX) != 0;
    if (!osxsave || !avx) return false;
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    *saved = low;
    *features = ebx;
    return true;
#else
    (void)saved;
    (void)features;
    return false;
#endif
}

bool AskAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned saved = 0, features = 0;
    // The system must save the SSE and the AVX registers (XCR0 bits 1 and 2).
    return AskExtended(&saved, &features) && (saved & 0x6u) == 0x6u && (features & bit_AVX2) != 0;
#else
    return false;
#endif
}

bool AskAvx512Bw() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned saved = 0, features = 0;
    // Also the mask registers and both halves of the 512-bit ones (XCR0 bits 5 to 7).
    return AskExtended(&saved, &features) && (saved & 0xE6u) == 0xE6u && (features & bit_AVX512F) != 0 &&
           (features & bit_AVX512BW) != 0;
#else
    return false;
#endif
}

}  // namespace

bool PlatHasAvx2() {
    static const bool avx2 = AskAvx2();
    return avx2;
}

bool PlatHasAvx512Bw() {
    static const bool avx512 = AskAvx512Bw();
    return avx512;
}

}  // namespace zk
