#pragma once
// How the laws divide. Every quotient of a law goes through a division
// policy D, so one law serves the reference step (which divides) and the
// fast step's kernels (which may multiply by reciprocals, simd/dividers.h)
// with the same bits:
//
//   Reciprocal(b)            1 / b
//   Quotient(a, b, y)        a / b, where y is 1 / b as Reciprocal gave it
//                            (or as the caller stored it); a policy that
//                            divides does not read y
//   CheckedQuotient(a, b, y) the same for a numerator that nothing keeps
//                            away from zero (a policy that multiplies must
//                            check it)

namespace ringjump {

// Every quotient by the divider: the plain IEEE operation, for any lane type.
template <typename L>
struct TDivider {
  L Reciprocal(L b) { return 1.0 / b; }
  L Quotient(L a, L b, L) { return a / b; }
  L CheckedQuotient(L a, L b, L) { return a / b; }
  // Whether every lane's quotients are those of the divider: always.
  bool Exact() const { return true; }
};

}  // namespace ringjump
