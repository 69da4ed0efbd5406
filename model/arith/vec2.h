#pragma once
// Plane vectors: a plain value pair and its seven pure operations.
// Every operation evaluates exactly the expression written beside it, so that
// results agree to the last bit with any other implementation of the same order.
//
// The operations are templates over the lane type (lane.h): the reference
// step runs them on doubles, the replay of a faulting step on checked doubles
// (checked.h), which stop at the first operation that faults, and the fast
// step on SIMD lane blocks, one segment or joint per lane.

#include <type_traits>

#include "lane.h"

namespace ringjump {

template <typename S>
struct TVec2Of {
  S X;  // horizontal component (m, m/s or m/s^2)
  S Y;  // vertical component

  // Equal components (for lane types whose comparison gives a bool).
  bool operator==(const TVec2Of&) const = default;
};

using TVec2 = TVec2Of<double>;

// a + b
template <typename S>
inline TVec2Of<S> VecAdd(TVec2Of<S> a, TVec2Of<S> b) {
  return {a.X + b.X, a.Y + b.Y};
}

// a - b: the vector from b to a
template <typename S>
inline TVec2Of<S> VecSub(TVec2Of<S> a, TVec2Of<S> b) {
  return {a.X - b.X, a.Y - b.Y};
}

// s * v
template <typename S>
inline TVec2Of<S> VecScale(TVec2Of<S> v, std::type_identity_t<S> s) {
  return {s * v.X, s * v.Y};
}

// |v|
template <typename S>
inline S VecLength(TVec2Of<S> v) {
  return Sqrt(v.X * v.X + v.Y * v.Y);
}

// a . b
template <typename S>
inline S VecDot(TVec2Of<S> a, TVec2Of<S> b) {
  return a.X * b.X + a.Y * b.Y;
}

// a x b, positive when b points counter-clockwise of a
template <typename S>
inline S VecCross(TVec2Of<S> a, TVec2Of<S> b) {
  return a.X * b.Y - a.Y * b.X;
}

// Mirror image in the axis x = 0
template <typename S>
inline TVec2Of<S> VecMirror(TVec2Of<S> v) {
  return {-v.X, v.Y};
}

// -1, 0 or +1 by the sign of x; 0 for both zeros. Both comparisons are
// made, as SIMD lanes must: they signal on a NaN as the first alone would.
template <typename S>
inline S Sign(S x) {
  return Select(x > 0.0, S(1.0), Select(x < 0.0, S(-1.0), S(0.0)));
}

// The operations on doubles, also for braced arguments such as {1, 2}.
inline TVec2 VecAdd(TVec2 a, TVec2 b) { return VecAdd<double>(a, b); }
inline TVec2 VecSub(TVec2 a, TVec2 b) { return VecSub<double>(a, b); }
inline TVec2 VecScale(TVec2 v, double s) { return VecScale<double>(v, s); }
inline double VecLength(TVec2 v) { return VecLength<double>(v); }
inline double VecDot(TVec2 a, TVec2 b) { return VecDot<double>(a, b); }
inline double VecCross(TVec2 a, TVec2 b) { return VecCross<double>(a, b); }
inline TVec2 VecMirror(TVec2 v) { return VecMirror<double>(v); }
inline double Sign(double x) { return Sign<double>(x); }

// A stored vector as the scalar type S, and back.
template <typename S>
inline TVec2Of<S> Load(TVec2 v) {
  return {S(v.X), S(v.Y)};
}
template <typename S>
inline TVec2 Store(TVec2Of<S> v) {
  return {static_cast<double>(v.X), static_cast<double>(v.Y)};
}

}  // namespace ringjump
