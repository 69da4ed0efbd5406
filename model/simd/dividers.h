#pragma once
// The fast step's division policies besides the divider (model/arith/
// division.h): quotients from reciprocals through fused multiply-adds, with
// the same bits as the divider's (lane_division.h). Each kernel runs with one
// of them; the three give the same results.

#include "lane_division.h"
#include "lanes.h"

namespace ringjump {
namespace {

// Quotients from the reciprocals without the divider; the reciprocals
// themselves by the divider (the estimate's refinement is a chain of six
// fused operations, longer than a division on the way to the bending push).
// The lanes that QuotientOf cannot vouch for are collected; if there are
// any, the caller runs the kernel again with TDivider. With the parameters
// that the fast step accepts (SegLen and NodeMass in [1e-30, 1e30],
// BendCoeff, Dissip, StretchModulus and AreaMoment zero or of a magnitude in
// [1e-30, 1e30])
// every unchecked numerator of the laws is zero or far above 2^-300, and each
// quotient's remainder stays normal: (len - SegLen) differs from zero by an
// ulp of SegLen at least, the tension grows with the length it is divided
// by, cross products of bent joints exceed SegLen^2 / 1000, the curvature
// is at least 1e-3 / SegLen, and (R0 - 1 / kappa) is zero or an ulp of R0 at
// least. Only the strain rate and the difference of rotation rates can come
// arbitrarily close to zero; they are checked. An overflow raises its flag
// as the divider's would, or leaves a NaN that raises invalid: the step then
// goes to its replay, which decides.
template <typename L>
struct TFmaDivider {
  // Whether some lane of some vector is unsafe, in one register (AVX2 has
  // sixteen).
  typename L::FoldedMask unsafe = L::FoldedMask::None();
  L Reciprocal(L b) { return 1.0 / b; }
  L Quotient(L a, L b, L y) { return QuotientOf(a, b, y); }
  L CheckedQuotient(L a, L b, L y) {
    typename L::Mask tiny = L::Mask::None();
    MarkTinyNumerators(a, tiny);
    unsafe = unsafe | tiny.Folded();
    return QuotientOf(a, b, y);
  }
  bool Exact() const { return !Any(unsafe); }
};

// The same with the reciprocals from the CPU's estimate too: while every
// lane is in range, the divider is left with the arcsine series' quotient
// (in model/arith/trig.h, shared with the reference).
template <typename L>
struct TEstimateDivider : TFmaDivider<L> {
  L Reciprocal(L b) {
    typename L::Mask outside = L::Mask::None();
    const L y = ReciprocalOf(b, outside);
    this->unsafe = this->unsafe | outside.Folded();
    return y;
  }
};

}  // namespace
}  // namespace ringjump
