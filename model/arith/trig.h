#pragma once
// Arcsine and tangent in plain IEEE double operations (+, -, *, /, sqrt and
// selection, never a fused multiply-add), written once as templates over a
// lane type. A scalar double and a SIMD vector of doubles thus run the very
// same operation sequence per lane and give bit-identical results, on every
// machine and with every compiler; the C library's versions differ between
// CPUs and cannot be evaluated several at a time.
//
// The algorithms are the classic fdlibm ones: errors below one unit in the
// last place, and equal to the correctly rounded value for nearly all inputs.
//
// A lane type L provides +, -, *, / and comparison, and the helpers of
// lane.h: Sqrt, Abs, Select, ClearLow32, CopySignOf and All.

#include "lane.h"

namespace ringjump {

namespace trig_detail {

inline constexpr double kPio2Hi = 1.57079632679489655800e+00;
inline constexpr double kPio2Lo = 6.12323399573676603587e-17;
inline constexpr double kPio4 = 7.85398163397448278999e-01;
inline constexpr double kPio4Lo = 3.06161699786838301793e-17;
inline constexpr double kAsinNearOne = 0.9749999046325684;  // above it, sqrt(z) needs no split
inline constexpr double kTanBig = 0.6743354797363281;       // above it, tan is taken from pi/4 - x

// asin(x) = x + x R(x^2) on [0, 0.5], R = P/Q a rational minimax fit.
template <typename L>
L AsinRational(L z) {
  const L p = z * (1.66666666666666657415e-01 +
                   z * (-3.25565818622400915405e-01 +
                        z * (2.01212532134862925881e-01 +
                             z * (-4.00555345006794114027e-02 +
                                  z * (7.91534994289814532176e-04 + z * 3.47933107596021167570e-05)))));
  const L q =
      1.0 + z * (-2.40339491173441421878e+00 +
                 z * (2.02094576023350569471e+00 + z * (-6.88283971605453293030e-01 + z * 7.70381505559019352791e-02)));
  return p / q;
}

}  // namespace trig_detail

// Arcsine for |x| < 0.5: the series about 0.
template <typename L>
L ArcSinSmall(L x) {
  return x + x * trig_detail::AsinRational<L>(x * x);
}

// Arcsine of x in [-1, 1]; NaN (raising invalid) for |x| > 1.
template <typename L>
L ArcSin(L x) {
  using namespace trig_detail;
  const L ax = Abs(x);
  const L small = ArcSinSmall(x);
  // Large arguments: asin(x) = pi/2 - 2 asin(sqrt((1 - x) / 2)). For
  // |x| > 1, z < 0 and the square root raises invalid, as it should.
  const L z = (1.0 - ax) * 0.5;
  const L s = Sqrt(z);
  const L r = AsinRational<L>(z);
  const auto nearOne = ax >= kAsinNearOne;
  const L atOne = kPio2Hi - (2.0 * (s + s * r) - kPio2Lo);
  // f + c = sqrt(z) to double-double accuracy keeps the result within an ulp.
  // Lanes near one do not use c; their denominator may be 0 (at |x| = 1).
  const L f = ClearLow32(s);
  const L c = (z - f * f) / Select(nearOne, L(1.0), s + f);
  const L middle = 0.5 * kPio2Hi - (2.0 * s * r - (kPio2Lo - 2.0 * c) - (0.5 * kPio2Hi - 2.0 * f));
  const L large = CopySignOf(Select(nearOne, atOne, middle), x);
  return Select(ax < 0.5, small, large);
}

namespace trig_detail {

// tan(x) - x for |x| <= pi/4, with the odd terms split over even and odd
// powers of x^4 for accuracy.
template <typename L>
L TanTail(L x) {
  const L z = x * x;
  const L w = z * z;
  const L r1 =
      1.33333333333201242699e-01 +
      w * (2.18694882948595424599e-02 +
           w * (3.59207910759131235356e-03 +
                w * (5.88041240820264096874e-04 + w * (7.81794442939557092300e-05 + w * -1.85586374855275456654e-05))));
  const L v = z * (5.39682539762260521377e-02 +
                   w * (8.86323982359930005737e-03 +
                        w * (1.45620945432529025516e-03 +
                             w * (2.46463134818469906812e-04 +
                                  w * (7.14072491382608190305e-05 + w * 2.59073051863633712884e-05)))));
  const L s = z * x;
  return z * (s * (r1 + v)) + s * 3.33333333333334091986e-01;
}

}  // namespace trig_detail

// Tangent for |x| < 0.6743 (kTanBig): the series about 0.
template <typename L>
L TangentSmall(L x) {
  return x + trig_detail::TanTail(x);
}

// Tangent of x in [-pi/4, pi/4] (no argument reduction).
template <typename L>
L Tangent(L x) {
  using namespace trig_detail;
  const auto big = Abs(x) >= kTanBig;
  // Near pi/4, tan(x) = tan(pi/4 - y) with y = pi/4 - |x| computed in two parts.
  const L xs = Select(big, (kPio4 - Abs(x)) + kPio4Lo, x);
  const L r = TanTail(xs);
  const L t = xs + r;
  // tan(pi/4 - y) = 1 - 2 (y + r - t^2 / (t + 1)), with t = tan(y).
  const L nearQuarter = 1.0 - 2.0 * (xs + (r - t * t / (t + 1.0)));
  return Select(big, CopySignOf(nearQuarter, x), t);
}

// Tangent(ArcSin(x) / 2): the tangent of half the turn whose sine is x.
template <typename L>
L TangentOfHalfArcSin(L x) {
  // The usual case, a turn of less than 30 degrees (in every lane): only the
  // small-argument branches of ArcSin and of Tangent are taken
  // (|theta / 2| < pi / 12 < kTanBig), and the others raise no flag for these
  // arguments, so they need not be evaluated. (Halving is exact: * 0.5.)
  if (All(Abs(x) < 0.5)) return TangentSmall(ArcSinSmall(x) * 0.5);
  return Tangent(ArcSin(x) * 0.5);
}

}  // namespace ringjump
