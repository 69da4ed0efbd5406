#pragma once
// Plane vectors: a plain value pair and its seven pure operations.
// Every operation evaluates exactly the expression written beside it, so that
// results agree to the last bit with any other implementation of the same order.

#include <cmath>

namespace ringjump {

struct TVec2 {
  double X;  // horizontal component (m, m/s or m/s^2)
  double Y;  // vertical component
};

// a + b
inline TVec2 VecAdd(TVec2 a, TVec2 b) { return {a.X + b.X, a.Y + b.Y}; }

// a - b: the vector from b to a
inline TVec2 VecSub(TVec2 a, TVec2 b) { return {a.X - b.X, a.Y - b.Y}; }

// s * v
inline TVec2 VecScale(TVec2 v, double s) { return {s * v.X, s * v.Y}; }

// |v|
inline double VecLength(TVec2 v) { return std::sqrt(v.X * v.X + v.Y * v.Y); }

// a . b
inline double VecDot(TVec2 a, TVec2 b) { return a.X * b.X + a.Y * b.Y; }

// a x b, positive when b points counter-clockwise of a
inline double VecCross(TVec2 a, TVec2 b) { return a.X * b.Y - a.Y * b.X; }

// Mirror image in the axis x = 0
inline TVec2 VecMirror(TVec2 v) { return {-v.X, v.Y}; }

// -1, 0 or +1 by the sign of x; 0 for both zeros.
inline double Sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

}  // namespace ringjump
