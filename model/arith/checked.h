#pragma once
// A double whose every operation is checked: the first operation that
// divides a finite non-zero value by zero, makes a NaN from numbers, or
// overflows to an infinity from finite values throws ArithmeticError naming
// that kind, before its result is stored anywhere. Only the replay of a
// faulting time step uses it, so the error names the step's first faulting
// operation and the arrays hold what the step wrote before it.
//
// The faults are told from the operands and the result, exactly as IEEE 754
// raises its flags for these operations (quiet NaN operands raise nothing,
// the ordered comparisons <, <=, >, >= raise invalid on a NaN).

#include <bit>
#include <cmath>
#include <cstdint>

#include "fault.h"

namespace ringjump {

class TChecked {
 public:
  TChecked() = default;
  TChecked(double v) : v_(v) {}  // implicit, so constants mix in as with doubles
  explicit operator double() const { return v_; }

  friend TChecked operator+(TChecked a, TChecked b) { return Arith(a.v_ + b.v_, a.v_, b.v_); }
  friend TChecked operator-(TChecked a, TChecked b) { return Arith(a.v_ - b.v_, a.v_, b.v_); }
  friend TChecked operator*(TChecked a, TChecked b) { return Arith(a.v_ * b.v_, a.v_, b.v_); }
  friend TChecked operator/(TChecked a, TChecked b) {
    const double r = a.v_ / b.v_;
    if (std::isfinite(r)) return r;
    if (std::isnan(r)) {
      if (!std::isnan(a.v_) && !std::isnan(b.v_)) ThrowFpFault(TFpFault::Invalid);  // 0/0, inf/inf
    } else if (std::isfinite(a.v_)) {
      ThrowFpFault(b.v_ == 0.0 ? TFpFault::DivByZero : TFpFault::Overflow);
    }
    return r;
  }
  friend TChecked operator-(TChecked a) { return -a.v_; }

  friend bool operator<(TChecked a, TChecked b) { return Ordered(a, b), a.v_ < b.v_; }
  friend bool operator<=(TChecked a, TChecked b) { return Ordered(a, b), a.v_ <= b.v_; }
  friend bool operator>(TChecked a, TChecked b) { return Ordered(a, b), a.v_ > b.v_; }
  friend bool operator>=(TChecked a, TChecked b) { return Ordered(a, b), a.v_ >= b.v_; }
  friend bool operator==(TChecked a, TChecked b) { return a.v_ == b.v_; }

  // The lane helpers of lane.h.
  friend TChecked Sqrt(TChecked a) {
    if (a.v_ < 0.0) ThrowFpFault(TFpFault::Invalid);
    return std::sqrt(a.v_);
  }
  friend TChecked Abs(TChecked a) { return std::fabs(a.v_); }
  friend TChecked Select(bool mask, TChecked a, TChecked b) { return mask ? a : b; }
  friend TChecked ClearLow32(TChecked a) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a.v_) & 0xffffffff00000000ULL);
  }
  friend TChecked CopySignOf(TChecked magnitude, TChecked sign) { return std::copysign(magnitude.v_, sign.v_); }

 private:
  // +, - and *: a NaN made from numbers (inf - inf, 0 * inf) is invalid; an
  // infinity made from finite values an overflow.
  static TChecked Arith(double r, double a, double b) {
    if (std::isfinite(r)) return r;
    if (std::isnan(r)) {
      if (!std::isnan(a) && !std::isnan(b)) ThrowFpFault(TFpFault::Invalid);
    } else if (std::isfinite(a) && std::isfinite(b)) {
      ThrowFpFault(TFpFault::Overflow);
    }
    return r;
  }
  static void Ordered(TChecked a, TChecked b) {
    if (std::isnan(a.v_) || std::isnan(b.v_)) ThrowFpFault(TFpFault::Invalid);
  }

  double v_;
};

}  // namespace ringjump
