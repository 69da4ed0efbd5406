#pragma once
// What the CPU running this process can do, asked once per choice of a
// kernel; only where the x86-64 kernels are built.

#if defined(RINGJUMP_FAST_STEP) && defined(__x86_64__)

#include <cpuid.h>

#include <cstring>
#include <string>

namespace ringjump::cpu {

inline bool HasAvx2AndFma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

inline bool HasAvx512f() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}

// The CPU's maker and family as CPUID names them ("AuthenticAMD", 0x19 for
// Zen 3 and 4, 0x1A for Zen 5; "GenuineIntel", 6 for most cores), the family
// with its extension added.
struct TCpuFamily {
  std::string Vendor;
  unsigned Family = 0;
};

inline TCpuFamily CpuFamily() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  TCpuFamily out;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return out;
  char vendor[13] = {};
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  out.Vendor = vendor;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return out;
  out.Family = (a >> 8) & 0xF;
  if (out.Family == 0xF) out.Family += (a >> 20) & 0xFF;
  return out;
}

}  // namespace ringjump::cpu

#endif
