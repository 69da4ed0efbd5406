#pragma once
// Arithmetic faults as errors: a division by zero, an invalid operation
// (0/0, sqrt or asin out of range) or an overflow raises ArithmeticError.
// Underflow and inexact results pass. The floating-point status flags are
// cleared before a unit of work and tested once after it, which costs a few
// nanoseconds instead of a test after every operation.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace ringjump {

class ArithmeticError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The three faults, named by the error's text.
enum class TFpFault { Invalid, DivByZero, Overflow };

// Throws ArithmeticError for the fault: "Invalid floating point operation",
// "Floating point division by zero" or "Floating point overflow".
[[noreturn]] void ThrowFpFault(TFpFault fault);

// v, when it is a finite number. A quantity derived from a state the step
// accepted (an energy, say) can still leave a double's range: that is a
// fault of the run like the step's own, overflow for an infinity and an
// invalid operation for a NaN.
double RequireFinite(double v);

// The fault an ArithmeticError's text names; empty for any other text.
std::optional<TFpFault> FpFaultOf(std::string_view text);

// Clears the fault flags of the calling thread.
void ClearFpFaults();

// Throws ArithmeticError naming the fault if a flag has been raised since
// the last ClearFpFaults on this thread; clears the flags before throwing.
// When several flags are up, invalid is named before division by zero and
// overflow (which of them came first is not known here).
void RaiseIfFpFault();

// Whether a fault flag has been raised since the last ClearFpFaults; clears
// the flags.
bool TakeFpFault();

// v rounded to the nearest 64-bit integer, ties to even. A NaN or a value
// out of the integer's range is an invalid operation, raised as such.
std::int64_t RoundToInt64(double v);

// Runs work with the fault flags cleared before and tested after.
template <typename F>
auto FpChecked(F&& work) {
  ClearFpFaults();
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
    RaiseIfFpFault();
  } else {
    auto result = work();
    RaiseIfFpFault();
    return result;
  }
}

}  // namespace ringjump
