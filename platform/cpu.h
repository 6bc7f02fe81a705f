// What the processor offers beyond the build's baseline, asked when first needed. The C
// compiler's own check (__builtin_cpu_supports) makes its runtime ask the processor about
// every feature in a constructor before main, which in a virtual machine (where each such
// question traps to the host) costs a tenth of a millisecond of every start.
#pragma once

namespace zk {

// Whether the processor and the system let a program use AVX2: the instructions, and the
// system saving the 256-bit registers. Asked once; later calls give the same answer.
bool PlatHasAvx2();
// The same for AVX-512 on bytes (the foundation and the byte and word instructions, the
// system saving the mask and 512-bit registers).
bool PlatHasAvx512Bw();

}  // namespace zk
