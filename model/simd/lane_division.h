#pragma once
// Quotients and reciprocals without the divider, correctly rounded: the very
// bits that IEEE division gives, from multiplies and fused multiply-adds.
//
// - Reciprocal: the CPU's estimate of 1/b refined by a polynomial in
//   e = 1 - b y0 to within an ulp, then one Newton step with fused
//   multiply-adds, y' = y + y (1 - b y), which rounds to RN(1/b) for every b
//   whose significand is not all ones (Markstein).
// - Quotient: with y = RN(1/b), q = RN(a y), the remainder a - b q (exact,
//   by a fused multiply-add) and q' = RN(q + r y) give RN(a / b) (Markstein).
//
// The theorems need lanes free of overflow and underflow. The reciprocal
// marks in a mask the lanes it cannot vouch for (out of range, all-ones
// significands, zero, infinity, NaN); the quotient leaves the bounds to its
// callers, with a mark for numerators that nothing keeps from zero; the
// caller divides the marked lanes with the divider. Fused multiply-adds
// appear here and nowhere else in the step: the project is compiled without
// contraction, and only here does a theorem make their result exactly the
// divider's.
//
// For AVX2 (compiled with -mfma) and AVX-512F; SSE2 has no fused multiply-add,
// and its compilation sees none of this but the declarations.

#include <cstdint>

#include "lanes.h"

namespace ringjump {
namespace {

namespace division_detail {

inline constexpr std::int64_t kMagnitude = INT64_MAX;               // all but the sign bit
inline constexpr std::int64_t kSignificand = 0x000fffffffffffffLL;  // the 52 stored bits
// Bits of 2^e (for |e| < 1023), and of the largest double below 2^(e + 1).
constexpr std::int64_t PowerBits(int e) { return static_cast<std::int64_t>(1023 + e) << 52; }
constexpr std::int64_t BinadeTopBits(int e) { return PowerBits(e) | kSignificand; }

// Divisors a reciprocal is computed for: 2^-kRange <= |b| < 2^(kRange + 1).
// AVX-512's estimate takes any double; AVX2's goes through a float, whose
// normal range ends at 2^+-126.
template <int W>
inline constexpr int kRange = W == 8 ? 500 : 120;

// Numerators that a caller checks: below 2^-kTinyExponent (but not zero),
// a chain of quotients may come near the underflow where the remainder
// loses bits.
inline constexpr int kTinyExponent = 300;

}  // namespace division_detail

// The lane routines, one hardware vector at a time.
template <int W>
struct TVectorDivision;

#if defined(__AVX512F__)
template <>
struct TVectorDivision<8> {
  using V = TVectorOf<8>::D;
  using M = __mmask8;
  // x in every 64-bit lane.
  static __m512i Broadcast(std::int64_t x) { return _mm512_set1_epi64(x); }

  // 1 - b y0 made small, then y0 (1 + e + e^2 + e^3): the estimate's 2^-14
  // becomes 2^-56, within an ulp; the last step rounds correctly.
  static V Reciprocal(V bv) {
    const __m512d b = (__m512d)bv, one = _mm512_set1_pd(1.0);
    const __m512d y0 = _mm512_maskz_rcp14_pd(0xff, b);  // (masked: see Sqrt in lanes.h)
    const __m512d e = _mm512_fnmadd_pd(b, y0, one);
    const __m512d p = _mm512_fmadd_pd(_mm512_fmadd_pd(e, e, e), e, e);
    const __m512d y = _mm512_fmadd_pd(y0, p, y0);
    return (V)_mm512_fmadd_pd(y, _mm512_fnmadd_pd(b, y, one), y);
  }
  // a / b from y = RN(1/b): q = a y, then q - (b q - a) y.
  static V Quotient(V av, V bv, V yv) {
    const __m512d a = (__m512d)av, b = (__m512d)bv, y = (__m512d)yv;
    const __m512d q = _mm512_mul_pd(a, y);
    // (The remainder's sign turned, so that a zero a gives a / b's zero.)
    return (V)_mm512_fnmadd_pd(_mm512_fmsub_pd(b, q, a), y, q);
  }
  // Divisors the reciprocal cannot vouch for.
  static M ReciprocalUnsafe(V bv) {
    using namespace division_detail;
    const __m512i bits = _mm512_castpd_si512((__m512d)bv);
    const __m512i magnitude = _mm512_and_epi64(bits, Broadcast(kMagnitude));
    const M inRange = _mm512_cmp_epu64_mask(_mm512_sub_epi64(magnitude, Broadcast(PowerBits(-kRange<8>))),
                                            Broadcast(BinadeTopBits(kRange<8>) - PowerBits(-kRange<8>)), _MM_CMPINT_LE);
    const M allOnes = _mm512_cmpeq_epi64_mask(_mm512_and_epi64(bits, Broadcast(kSignificand)), Broadcast(kSignificand));
    return static_cast<M>(~inRange | allOnes);
  }
  // Numerators too small, but not zero.
  static M Tiny(V av) {
    using namespace division_detail;
    const __m512i magnitude = _mm512_and_epi64(_mm512_castpd_si512((__m512d)av), Broadcast(kMagnitude));
    return _mm512_cmp_epu64_mask(_mm512_sub_epi64(magnitude, Broadcast(1)), Broadcast(PowerBits(-kTinyExponent) - 1),
                                 _MM_CMPINT_LT);
  }
};
#endif

#if defined(__FMA__)
template <>
struct TVectorDivision<4> {
  using V = TVectorOf<4>::D;
  using M = TVectorOf<4>::M;
  // x in every 64-bit lane.
  static __m256i Broadcast(std::int64_t x) { return _mm256_set1_epi64x(x); }

  // The single-precision estimate (2^-11.4 after the conversions) needs
  // one more term: y0 (1 + e + e^2 + e^3 + e^4), as y0 + y0 (e + e^2)(1 + e^2).
  static V Reciprocal(V bv) {
    const __m256d b = (__m256d)bv, one = _mm256_set1_pd(1.0);
    const __m256d y0 = _mm256_cvtps_pd(_mm_rcp_ps(_mm256_cvtpd_ps(b)));
    const __m256d e = _mm256_fnmadd_pd(b, y0, one);
    const __m256d t = _mm256_fmadd_pd(e, e, e);
    const __m256d p = _mm256_fmadd_pd(t, _mm256_mul_pd(e, e), t);
    const __m256d y = _mm256_fmadd_pd(y0, p, y0);
    return (V)_mm256_fmadd_pd(y, _mm256_fnmadd_pd(b, y, one), y);
  }
  // a / b from y = RN(1/b), as above.
  static V Quotient(V av, V bv, V yv) {
    const __m256d a = (__m256d)av, b = (__m256d)bv, y = (__m256d)yv;
    const __m256d q = _mm256_mul_pd(a, y);
    return (V)_mm256_fnmadd_pd(_mm256_fmsub_pd(b, q, a), y, q);
  }
  // Divisors the reciprocal cannot vouch for. (Only signed 64-bit compares
  // here; magnitudes are never negative.)
  static M ReciprocalUnsafe(V bv) {
    using namespace division_detail;
    const __m256i bits = _mm256_castpd_si256((__m256d)bv);
    const __m256i magnitude = _mm256_and_si256(bits, Broadcast(kMagnitude));
    const __m256i inRange = _mm256_and_si256(_mm256_cmpgt_epi64(magnitude, Broadcast(PowerBits(-kRange<4>) - 1)),
                                             _mm256_cmpgt_epi64(Broadcast(BinadeTopBits(kRange<4>) + 1), magnitude));
    const __m256i allOnes =
        _mm256_cmpeq_epi64(_mm256_and_si256(bits, Broadcast(kSignificand)), Broadcast(kSignificand));
    return (M)_mm256_or_si256(_mm256_andnot_si256(inRange, Broadcast(-1)), allOnes);
  }
  // Numerators too small, but not zero.
  static M Tiny(V av) {
    using namespace division_detail;
    const __m256i magnitude = _mm256_and_si256(_mm256_castpd_si256((__m256d)av), Broadcast(kMagnitude));
    return (M)_mm256_and_si256(_mm256_cmpgt_epi64(magnitude, Broadcast(0)),
                               _mm256_cmpgt_epi64(Broadcast(division_detail::PowerBits(-kTinyExponent)), magnitude));
  }
};
#endif

// RN(1/b) in every lane that `unsafe` does not mark; marks the others.
template <int W, int K>
TLanes<W, K> ReciprocalOf(TLanes<W, K> b, TMask<W, K>& unsafe) {
  TLanes<W, K> y;
  for (int k = 0; k < K; ++k) {
    y.v[k] = TVectorDivision<W>::Reciprocal(b.v[k]);
    unsafe.m[k] |= TVectorDivision<W>::ReciprocalUnsafe(b.v[k]);
  }
  return y;
}

// RN(a / b), given y = RN(1/b) and b > 0, in every lane where a is zero
// or at least 2^-969 in magnitude (so that the remainder is exact), y and
// the quotient are normal numbers, and nothing overflows (or an overflow
// raises its flag). Zeros get a / b's sign.
template <int W, int K>
TLanes<W, K> QuotientOf(TLanes<W, K> a, TLanes<W, K> b, TLanes<W, K> y) {
  TLanes<W, K> q;
  for (int k = 0; k < K; ++k) q.v[k] = TVectorDivision<W>::Quotient(a.v[k], b.v[k], y.v[k]);
  return q;
}

// Marks the lanes whose numerator is too small for QuotientOf, with room
// for the callers' chains of quotients: 0 < |a| < 2^-300.
template <int W, int K>
void MarkTinyNumerators(TLanes<W, K> a, TMask<W, K>& unsafe) {
  for (int k = 0; k < K; ++k) unsafe.m[k] |= TVectorDivision<W>::Tiny(a.v[k]);
}

}  // namespace
}  // namespace ringjump
