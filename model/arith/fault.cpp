#include "fault.h"

#include <cmath>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace ringjump {

namespace {

constexpr const char* kInvalidText = "Invalid floating point operation";
constexpr const char* kDivByZeroText = "Floating point division by zero";
constexpr const char* kOverflowText = "Floating point overflow";

}  // namespace

std::optional<TFpFault> FpFaultOf(std::string_view text) {
  if (text == kInvalidText) return TFpFault::Invalid;
  if (text == kDivByZeroText) return TFpFault::DivByZero;
  if (text == kOverflowText) return TFpFault::Overflow;
  return std::nullopt;
}

void ThrowFpFault(TFpFault fault) {
  switch (fault) {
    case TFpFault::Invalid: throw ArithmeticError(kInvalidText);
    case TFpFault::DivByZero: throw ArithmeticError(kDivByZeroText);
    case TFpFault::Overflow: break;
  }
  throw ArithmeticError(kOverflowText);
}

namespace {

// Names the fault; overflow when neither of the other two was raised.
[[noreturn]] void ThrowFault(bool invalid, bool divByZero) {
  // Invalid first: 0/0 raises only invalid, but x/0 raises only div-by-zero.
  ThrowFpFault(invalid ? TFpFault::Invalid : (divByZero ? TFpFault::DivByZero : TFpFault::Overflow));
}

}  // namespace

#if defined(__x86_64__) || defined(_M_X64)

// On x86-64 all double arithmetic runs in SSE registers, whose flags live in
// MXCSR. Reading it takes a few cycles, where feclearexcept also rewrites the
// whole x87 environment (about 100 ns, a fifth of a fast time step). Only the
// three fault flags are cleared, and only when set: inexact and underflow
// are never tested.
namespace {

constexpr unsigned kInvalid = 0x01;    // MXCSR IE
constexpr unsigned kDivByZero = 0x04;  // MXCSR ZE
constexpr unsigned kOverflow = 0x08;   // MXCSR OE
constexpr unsigned kFaults = kInvalid | kDivByZero | kOverflow;

}  // namespace

void ClearFpFaults() {
  const unsigned csr = _mm_getcsr();
  if (csr & kFaults) _mm_setcsr(csr & ~kFaults);
}

void RaiseIfFpFault() {
  const unsigned csr = _mm_getcsr();
  const unsigned raised = csr & kFaults;
  if (raised == 0) return;
  _mm_setcsr(csr & ~kFaults);
  ThrowFault(raised & kInvalid, raised & kDivByZero);
}

bool TakeFpFault() {
  const unsigned csr = _mm_getcsr();
  if ((csr & kFaults) == 0) return false;
  _mm_setcsr(csr & ~kFaults);
  return true;
}

#else

void ClearFpFaults() { std::feclearexcept(FE_ALL_EXCEPT); }

void RaiseIfFpFault() {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  if (raised == 0) return;
  std::feclearexcept(FE_ALL_EXCEPT);
  ThrowFault(raised & FE_INVALID, raised & FE_DIVBYZERO);
}

bool TakeFpFault() {
  if (std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) == 0) return false;
  std::feclearexcept(FE_ALL_EXCEPT);
  return true;
}

#endif

std::int64_t RoundToInt64(double v) {
  const double r = std::nearbyint(v);  // the default rounding mode: ties to even
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(r >= -kTwoTo63 && r < kTwoTo63)) ThrowFpFault(TFpFault::Invalid);
  return static_cast<std::int64_t>(r);
}

double RequireFinite(double v) {
  if (std::isnan(v)) ThrowFpFault(TFpFault::Invalid);
  if (std::isinf(v)) ThrowFpFault(TFpFault::Overflow);
  return v;
}

}  // namespace ringjump
