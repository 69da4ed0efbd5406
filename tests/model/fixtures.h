#pragma once
// Shared test fixtures for the ring model: parameter sets, a ring with
// hand-placed nodes, and the tolerances used throughout.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iterator>
#include <ostream>

#include "model/physics/reset.h"
#include "model/physics/state.h"

namespace ringjump::test {

// Relative tolerance for values that differ from a formula only by rounding.
inline constexpr double kRel = 1e-12;
// Absolute tolerance (m/s^2) for accelerations that cancel "beyond rounding";
// the elastic terms are of order 1e4 m/s^2, so 1e-8 is a few ulps of them.
inline constexpr double kAccCancel = 1e-8;

inline constexpr TParameters kWindowDefaults = kWindowParameters;
inline constexpr TParameters kSweepLong = kMeasurementParameters;
inline constexpr TParameters kSweepShort{0.32, 500, 0.14, 500};

}  // namespace ringjump::test

namespace ringjump {
inline void PrintTo(const TParameters& p, std::ostream* os) {
  *os << "length " << p.RingLength << " weight " << p.LoadMass << " bend " << p.BendCoeff << " dissip " << p.Dissip;
}
}  // namespace ringjump

namespace ringjump::test {

// A reset ring with the window's defaults.
inline TModel DefaultRing() {
  TModel m;
  ResetModel(m, kWindowDefaults);
  return m;
}

// A reset ring whose Acc is cleared, for feeding a force law hand-placed nodes.
inline TModel BlankRing(TParameters p = kWindowDefaults) {
  TModel m;
  ResetModel(m, p);
  for (auto& a : m.Acc) a = {0.0, 0.0};
  return m;
}

// Bitwise equality: -0 is not 0, and a NaN is equal only to the same NaN.
inline bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Bitwise equality of two node arrays.
inline bool SameBits(const TNodeArray& a, const TNodeArray& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameBits(a[i].X, b[i].X) || !SameBits(a[i].Y, b[i].Y)) return false;
  return true;
}

// Every field of the state equal, the node arrays bit for bit.
inline void ExpectSameState(const TModel& a, const TModel& b) {
  EXPECT_EQ(a.NodeCount, b.NodeCount);
  EXPECT_EQ(a.Nodes, b.Nodes);
  EXPECT_EQ(a.Resolution.Nodes, b.Resolution.Nodes);
  EXPECT_TRUE(SameBits(a.Pos, b.Pos));
  EXPECT_TRUE(SameBits(a.Vel, b.Vel));
  EXPECT_TRUE(SameBits(a.Acc, b.Acc));
  const double sa[] = {a.RingLength, a.LoadMass,       a.BendCoeff, a.Dissip,      a.Radius,
                       a.RingMass,   a.NodeMass,       a.SegLen,    a.AreaMoment,  a.DragCoeff,
                       a.SimTime,    a.AttachedLoad,   a.Height,    a.CenterVel,   a.ApexEstimate,
                       a.TimeStep,   a.HalfTimeStepSq, a.AngleStep, a.SettleCoeff, a.Resolution.TimeStep};
  const double sb[] = {b.RingLength, b.LoadMass,       b.BendCoeff, b.Dissip,      b.Radius,
                       b.RingMass,   b.NodeMass,       b.SegLen,    b.AreaMoment,  b.DragCoeff,
                       b.SimTime,    b.AttachedLoad,   b.Height,    b.CenterVel,   b.ApexEstimate,
                       b.TimeStep,   b.HalfTimeStepSq, b.AngleStep, b.SettleCoeff, b.Resolution.TimeStep};
  for (std::size_t i = 0; i < std::size(sa); ++i) EXPECT_TRUE(SameBits(sa[i], sb[i])) << "field " << i;
  EXPECT_EQ(a.StartPosForceOn, b.StartPosForceOn);
  EXPECT_EQ(a.DisForceOn, b.DisForceOn);
}

}  // namespace ringjump::test
