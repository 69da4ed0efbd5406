#pragma once
// What the CPU running this process can do, asked once per choice of a
// kernel; only where the x86-64 kernels are built.

#if defined(RINGJUMP_FAST_STEP) && defined(__x86_64__)

namespace ringjump::cpu {

inline bool HasAvx2AndFma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

inline bool HasAvx512f() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}

}  // namespace ringjump::cpu

#endif
