// Parameters, derived quantities and the initial ring.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "fixtures.h"
#include "model/physics/reset.h"
#include "model/ring.h"

namespace ringjump {
namespace {

using test::kRel;

void ExpectRel(double actual, double expected) { EXPECT_NEAR(actual, expected, std::fabs(expected) * kRel); }

TEST(Reset, DefaultEntriesGiveTheDocumentedQuantities) {
  const TModel m = test::DefaultRing();
  EXPECT_EQ(m.NodeCount, 25);
  EXPECT_NEAR(m.Radius, 0.04058451049, 1e-11);
  ExpectRel(m.RingMass, 0.010935065);
  ExpectRel(m.NodeMass, 0.000273376625);
  EXPECT_NEAR(m.DragCoeff, 0.06251202229, 1e-11);
  EXPECT_NEAR(m.SegLen, 0.006368447987, 1e-12);
  EXPECT_EQ(m.AreaMoment, 1.1164525052083334e-10);
  EXPECT_EQ(m.Pos[0].X, 0.0);
  EXPECT_NEAR(m.Pos[0].Y, 0.08419402098, 1e-11);
  EXPECT_NEAR(m.Pos[10].X, 0.04058451049, 1e-11);
  EXPECT_NEAR(m.Pos[10].Y, 0.04360951049, 1e-11);
  EXPECT_NEAR(m.Pos[20].X, 0.0, 1e-17);  // sin(pi) is zero only up to rounding
  EXPECT_EQ(m.Pos[20].Y, 0.003025);
}

class ResetShape : public testing::TestWithParam<TParameters> {};

TEST_P(ResetShape, RingIsAStretchFreeCircleAtRest) {
  TModel m;
  ResetModel(m, GetParam());
  auto segment = [&](int a, int b) { return VecLength(VecSub(m.Pos[b], m.Pos[a])); };
  for (int i = 0; i <= 20; ++i) EXPECT_NEAR(segment(i, i + 1), m.SegLen, m.SegLen * 1e-12) << "segment " << i;
  EXPECT_NEAR(segment(24, 0), m.SegLen, m.SegLen * 1e-12);
  for (int i = 0; i <= 20; ++i) {
    EXPECT_NEAR(VecLength(VecSub(m.Pos[i], {0, m.Radius + HalfThickness})), m.Radius, m.Radius * 1e-12);
  }
  for (const TVec2& v : m.Vel) EXPECT_TRUE(v.X == 0 && v.Y == 0);
  const int source[4] = {19, 18, 2, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(m.Pos[21 + k].X, -m.Pos[source[k]].X);
    EXPECT_EQ(m.Pos[21 + k].Y, m.Pos[source[k]].Y);
  }
}

INSTANTIATE_TEST_SUITE_P(ParameterSets, ResetShape,
                         testing::Values(test::kWindowDefaults, test::kSweepLong, test::kSweepShort,
                                         TParameters{3.0, -1, -0.5, 0}));

TEST(Reset, ResetsClockAndSettlingButKeepsLoadDisForceAndObservables) {
  TModel m = test::DefaultRing();
  ToggleLoad(m);
  ToggleDisForce(m);
  ToggleStartPosForce(m);
  for (int k = 0; k < 10; ++k) StepModel(m);
  m.Height = 1;
  m.CenterVel = 2;
  m.ApexEstimate = 3;
  ResetModel(m, TParameters{0.3, 0.5, 0.00165, 3900});
  EXPECT_EQ(m.SimTime, 0.0);
  EXPECT_FALSE(m.StartPosForceOn);
  EXPECT_TRUE(m.DisForceOn);
  EXPECT_EQ(m.AttachedLoad, 0.12);  // the mass it was attached with, not the new 0.5
  EXPECT_EQ(m.LoadMass, 0.5);
  EXPECT_EQ(m.Height, 1);
  EXPECT_EQ(m.CenterVel, 2);
  EXPECT_EQ(m.ApexEstimate, 3);
}

TEST(Reset, TwoResetsInARowLeaveTheSameState) {
  TModel a = test::DefaultRing();
  for (int k = 0; k < 50; ++k) StepModel(a);
  ResetModel(a, test::kSweepLong);
  TModel b;
  ResetModel(b, test::kSweepLong);
  // Acc of the mirror slots is the step's scratch; compare the rest.
  for (int i = 21; i < 25; ++i) a.Acc[i] = b.Acc[i];
  test::ExpectSameState(a, b);
}

TEST(Reset, ZeroLengthCompletesWithAllNodesAtTheContactPoint) {
  TModel m;
  ResetModel(m, TParameters{0, 0.12, 0.00165, 3900});
  for (int i = 0; i <= 20; ++i) {
    EXPECT_EQ(m.Pos[i].X, 0.0);
    EXPECT_EQ(m.Pos[i].Y, HalfThickness);
  }
  EXPECT_EQ(m.SegLen, 0.0);
  EXPECT_EQ(m.DragCoeff, 0.0);
  EXPECT_EQ(m.RingMass, 0.000464);
  ExpectRel(m.NodeMass, 0.0000116);
}

TEST(Reset, AsksForTheFourParametersInOrderStoringEachFirst) {
  TModel m;
  std::vector<TParameter> asked;
  ResetModel(m, [&](TParameter p) {
    asked.push_back(p);
    // Each value must already be stored when the next is asked for.
    if (p == TParameter::LoadMass) {
      EXPECT_EQ(m.RingLength, 0.5);
    }
    if (p == TParameter::BendCoeff) {
      EXPECT_EQ(m.LoadMass, 1.5);
    }
    if (p == TParameter::Dissip) {
      EXPECT_EQ(m.BendCoeff, 2.5);
    }
    return 0.5 + static_cast<double>(asked.size() - 1);
  });
  EXPECT_EQ(asked, (std::vector<TParameter>{TParameter::RingLength, TParameter::LoadMass, TParameter::BendCoeff,
                                            TParameter::Dissip}));
  EXPECT_EQ(m.Dissip, 3.5);
}

// A reader that fails at one parameter and returns `value` for the others.
TReadParameter FailingAt(TParameter failing, double value) {
  return [failing, value](TParameter p) -> double {
    if (p == failing) throw std::runtime_error("bad entry");
    return value;
  };
}

TEST(Reset, FailureKeepsEarlierParametersAndLeavesTheRestUntouched) {
  TModel m = test::DefaultRing();
  ToggleStartPosForce(m);
  for (int k = 0; k < 20; ++k) StepModel(m);
  const TModel before = m;
  EXPECT_THROW(ResetModel(m, FailingAt(TParameter::BendCoeff, 0.7)), std::runtime_error);
  EXPECT_EQ(m.RingLength, 0.7);
  EXPECT_EQ(m.LoadMass, 0.7);
  EXPECT_EQ(m.BendCoeff, before.BendCoeff);
  EXPECT_EQ(m.Dissip, before.Dissip);
  EXPECT_EQ(m.Radius, before.Radius);
  EXPECT_EQ(m.NodeMass, before.NodeMass);
  EXPECT_EQ(m.SegLen, before.SegLen);
  EXPECT_EQ(m.SimTime, before.SimTime);
  EXPECT_FALSE(m.StartPosForceOn);
  EXPECT_TRUE(test::SameBits(m.Pos, before.Pos));
  EXPECT_TRUE(test::SameBits(m.Vel, before.Vel));
  EXPECT_TRUE(test::SameBits(m.Acc, before.Acc));
}

TEST(Reset, FailedFirstResetLeavesSizedZeroArraysAndTheInitialParameters) {
  TModel m;
  EXPECT_THROW(ResetModel(m, FailingAt(TParameter::RingLength, 1)), std::runtime_error);
  EXPECT_EQ(m.NodeCount, 25);
  EXPECT_EQ(m.BendCoeff, 0.001675);
  EXPECT_EQ(m.Dissip, 5000.0);
  EXPECT_EQ(m.Radius, 0.0);
  EXPECT_EQ(m.NodeMass, 0.0);
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(m.Pos[i].X == 0 && m.Pos[i].Y == 0 && m.Vel[i].Y == 0 && m.Acc[i].Y == 0);
}

}  // namespace
}  // namespace ringjump
