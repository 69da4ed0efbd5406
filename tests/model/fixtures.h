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

// Every field of the state equal: the node arrays and the doubles bit for
// bit, each named where it differs, and then every other field (and any
// field added later) by the structs' own ==, with those set aside.
inline void ExpectSameState(const TModel& a, const TModel& b) {
  EXPECT_TRUE(SameBits(a.Pos, b.Pos));
  EXPECT_TRUE(SameBits(a.Vel, b.Vel));
  EXPECT_TRUE(SameBits(a.Acc, b.Acc));
  static constexpr struct {
    const char* name;
    double TModel::*field;
  } kDoubles[] = {
      {"RingLength", &TModel::RingLength},
      {"LoadMass", &TModel::LoadMass},
      {"BendCoeff", &TModel::BendCoeff},
      {"Dissip", &TModel::Dissip},
      {"StretchModulus", &TModel::StretchModulus},
      {"DisForceFraction", &TModel::DisForceFraction},
      {"DisForceScale", &TModel::DisForceScale},
      {"PressTime", &TModel::PressTime},
      {"Radius", &TModel::Radius},
      {"RingMass", &TModel::RingMass},
      {"NodeMass", &TModel::NodeMass},
      {"SegLen", &TModel::SegLen},
      {"AreaMoment", &TModel::AreaMoment},
      {"DragCoeff", &TModel::DragCoeff},
      {"StraightDivisor", &TModel::StraightDivisor},
      {"RampInvBand", &TModel::RampInvBand},
      {"TimeStep", &TModel::TimeStep},
      {"HalfTimeStepSq", &TModel::HalfTimeStepSq},
      {"AngleStep", &TModel::AngleStep},
      {"SettleCoeff", &TModel::SettleCoeff},
      {"RampWidth", &TModel::RampWidth},
      {"SimTime", &TModel::SimTime},
      {"AttachedLoad", &TModel::AttachedLoad},
      {"Height", &TModel::Height},
      {"CenterVel", &TModel::CenterVel},
      {"ApexEstimate", &TModel::ApexEstimate},
  };
  TModel restA = a, restB = b;
  for (const auto& d : kDoubles) {
    EXPECT_TRUE(SameBits(a.*d.field, b.*d.field)) << d.name << ": " << a.*d.field << " vs " << b.*d.field;
    restA.*d.field = restB.*d.field = 0.0;
  }
  EXPECT_TRUE(SameBits(a.Resolution.TimeStep, b.Resolution.TimeStep));
  EXPECT_TRUE(SameBits(a.Resolution.RampWidth, b.Resolution.RampWidth));
  restA.Resolution.TimeStep = restB.Resolution.TimeStep = restA.Resolution.RampWidth = restB.Resolution.RampWidth = 0.0;
  restA.Pos = restB.Pos = restA.Vel = restB.Vel = restA.Acc = restB.Acc = TNodeArray{};
  EXPECT_TRUE(restA == restB) << "some field other than the node arrays and the doubles above";
}

}  // namespace ringjump::test
