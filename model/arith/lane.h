#pragma once
// A plain double as a lane type: the helpers that code written once for
// doubles, checked doubles (checked.h) and SIMD lane blocks (simd/lanes.h)
// calls by name. The other lane types provide the same names as friends,
// found by argument-dependent lookup; a double has none, so these must be
// declared before any template that calls them.
//
// For a double a mask is a bool: Select(mask, a, b) is mask ? a : b, and
// All and Any of one lane are the lane itself.

#include <bit>
#include <cmath>
#include <cstdint>

namespace ringjump {

inline double Sqrt(double x) { return std::sqrt(x); }
inline double Abs(double x) { return std::fabs(x); }
inline double Select(bool mask, double a, double b) { return mask ? a : b; }
// x with the low 32 bits of its significand cleared.
inline double ClearLow32(double x) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & 0xffffffff00000000ULL);
}
inline double CopySignOf(double magnitude, double sign) { return std::copysign(magnitude, sign); }

inline bool All(bool mask) { return mask; }
inline bool Any(bool mask) { return mask; }

}  // namespace ringjump
