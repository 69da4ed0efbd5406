// The time step: external actions, constraints, the clock and the toggles.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "model/physics/observables.h"
#include "model/physics/passes.h"
#include "model/ring.h"
#include "model/step/stages.h"

namespace ringjump {
namespace {

using test::DefaultRing;

// A model's nodes and values, as the stages take them.
struct TStageArgs {
  laws::TModelNodes<double> Nodes;
  laws::TLawParams<double> Law;
  laws::TStageValues<double> Values;
};
TStageArgs StageArgs(TModel& m) {
  return {laws::TModelNodes<double>(m), laws::LawParams<double>(m), laws::StageValues<double>(m)};
}

struct Toggles {
  bool load, settle, disForce;
};

void PrintTo(const Toggles& t, std::ostream* os) {
  *os << "load " << t.load << " settle " << t.settle << " disforce " << t.disForce;
}

class StepInvariants : public testing::TestWithParam<Toggles> {};

TEST_P(StepInvariants, ConstraintsHoldAfterEveryStep) {
  TModel m = DefaultRing();
  if (GetParam().load) ToggleLoad(m);
  if (GetParam().settle) ToggleStartPosForce(m);
  if (GetParam().disForce) ToggleDisForce(m);
  for (int k = 0; k < 20000; ++k) {
    StepModel(m);
    ASSERT_EQ(m.Pos[0].X, 0.0);
    ASSERT_EQ(m.Vel[0].X, 0.0);
    ASSERT_EQ(m.Pos[20].X, 0.0);
    ASSERT_EQ(m.Vel[20].X, 0.0);
    ASSERT_GE(m.Pos[0].Y, TopFloorLevel);
    for (int i = 1; i <= 20; ++i) ASSERT_GE(m.Pos[i].Y, HalfThickness) << "node " << i << " step " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Toggles, StepInvariants,
                         testing::Values(Toggles{false, false, false}, Toggles{true, false, false},
                                         Toggles{true, true, false}, Toggles{false, true, true},
                                         Toggles{true, true, true}));

TEST(Step, FreeRingFallsWithGravityWhateverItsShape) {
  // Internal forces of the whole ring sum to zero: the trapezoid-weighted mean
  // acceleration of the half ring is -g, however the ring is deformed.
  TModel m = DefaultRing();
  for (int i = 0; i <= 20; ++i) {
    m.Pos[i].Y += 0.5 + 0.004 * std::sin(3.0 * i);
    m.Pos[i].X *= 1.0 + 0.03 * std::cos(2.0 * i);
    m.Vel[i] = {0.1 * std::sin(1.0 * i), 0.2 * std::cos(5.0 * i)};
  }
  m.Pos[0].X = m.Pos[20].X = m.Vel[0].X = m.Vel[20].X = 0;
  StepModel(m);
  double sum = 0;
  for (int i = 1; i <= 19; ++i) sum += 2 * m.Acc[i].Y;
  sum += m.Acc[0].Y + m.Acc[20].Y;
  double scale = 0;
  for (int i = 0; i <= 20; ++i) scale = std::fmax(scale, std::fabs(m.Acc[i].Y));
  EXPECT_GT(scale, 1000.0);  // the deformation does produce large internal forces
  EXPECT_NEAR(sum / 40, -Gravity, scale * 1e-12);
}

TEST(Step, LoadCombinesNodeAndLoadMass) {
  for (double load : {0.0, 0.12, 2.5}) {
    TModel m = DefaultRing();
    m.AttachedLoad = load;
    const double a = 17.0;
    m.Acc[0].Y = a;
    const TStageArgs s = StageArgs(m);
    laws::ApplyLoad(s.Nodes, s.Law, s.Values);
    const double expected = (m.NodeMass * a - 9.81 * load) / (m.NodeMass + load);
    EXPECT_NEAR(m.Acc[0].Y, expected, std::fabs(expected) * 1e-13) << load;
    EXPECT_EQ(m.Acc[0].X, 0.0);
  }
}

TEST(Step, DisForceDrivesTopNodeTowardsTwoThirdsOfTheDiameterWhileOn) {
  struct Case {
    double offset, change;  // node 0 above (+1) or below (-1) the target, and the sign of the change
    bool on;
  };
  for (const Case c : {Case{0.001, -1, true}, Case{-0.001, 1, true}, Case{0, 0, true}, Case{0.001, 0, false}}) {
    TModel m = DefaultRing();
    m.DisForceOn = c.on;
    const double target = 2 * m.Radius * (1 - 0.3333);
    m.Pos[0].Y = target + c.offset;
    m.Acc[0].Y = 3.0;
    const TStageArgs s = StageArgs(m);
    laws::ApplyDisForce(s.Nodes, s.Law, s.Values);
    EXPECT_NEAR(m.Acc[0].Y - 3.0, c.change * 5 / (m.RingLength * m.NodeMass), 1e-6) << c.offset << " " << c.on;
  }
}

// The DisForce's target and size are the ring's own parameters: half the
// diameter and 2 N m / RingLength here.
TEST(Step, DisForceTakesItsDepthAndScaleFromTheRing) {
  TParameters p = test::kWindowDefaults;
  p.DisForceFraction = 0.5;
  p.DisForceScale = 2;
  TModel m;
  ResetModel(m, p);
  m.DisForceOn = true;
  for (const double offset : {0.001, -0.001}) {
    m.Pos[0].Y = m.Radius + offset;  // 2 Radius (1 - 0.5)
    m.Acc[0].Y = 3.0;
    const TStageArgs s = StageArgs(m);
    laws::ApplyDisForce(s.Nodes, s.Law, s.Values);
    EXPECT_NEAR(m.Acc[0].Y - 3.0, (offset > 0 ? -2 : 2) / (m.RingLength * m.NodeMass), 1e-6) << offset;
  }
}

TEST(Step, SettlingDampingOpposesVelocityWhileOn) {
  for (const bool on : {true, false}) {
    TModel m = DefaultRing();
    m.StartPosForceOn = on;
    m.Vel[7] = {2.0, -4.0};
    const TStageArgs s = StageArgs(m);
    laws::SettleNodes(s.Nodes, s.Law, s.Values, 20);
    EXPECT_NEAR(m.Acc[7].X, on ? -0.01 / m.NodeMass : 0.0, 1e-9) << on;
    EXPECT_NEAR(m.Acc[7].Y, on ? 0.02 / m.NodeMass : 0.0, 1e-9) << on;
    EXPECT_EQ(m.Acc[8].X, 0.0);
  }
}

TEST(Step, IntegrationMovesByVdtPlusOneAndAHalfADtSquared) {
  TModel m = DefaultRing();
  m.Vel[5] = {0.5, 0};
  m.Acc[5] = {2e4, 0};
  const double x0 = m.Pos[5].X;
  const TStageArgs s = StageArgs(m);
  laws::Integrate(s.Nodes, s.Values);
  EXPECT_NEAR(m.Pos[5].X - x0, 0.5e-6 + 1.5 * 2e4 * 1e-12, 1e-15);
  EXPECT_EQ(m.Vel[5].X, 2e4 * 1e-6 + 0.5);
}

TEST(Constraints, FloorStopsNodesWithoutBounceOrFriction) {
  TModel m = DefaultRing();
  m.Pos[5] = {0.02, HalfThickness - 1e-4};
  m.Vel[5] = {0.3, 1.0};  // moving up, but still below the floor
  m.Pos[0].Y = 0.001;
  m.Vel[0] = {0.2, -3.0};
  m.Pos[20] = {0.004, 0.001};
  m.Vel[20] = {0.1, -1.0};
  laws::ApplyConstraints(laws::TModelNodes<double>(m));
  EXPECT_EQ(m.Pos[5].Y, HalfThickness);
  EXPECT_EQ(m.Vel[5].Y, 0.0);
  EXPECT_EQ(m.Pos[5].X, 0.02);
  EXPECT_EQ(m.Vel[5].X, 0.3);
  EXPECT_EQ(m.Pos[0].Y, TopFloorLevel);
  EXPECT_EQ(m.Vel[0].Y, 0.0);
  EXPECT_EQ(m.Pos[0].X, 0.0);
  EXPECT_EQ(m.Vel[0].X, 0.0);
  EXPECT_EQ(m.Pos[20].X, 0.0);
  EXPECT_EQ(m.Vel[20].X, 0.0);
  EXPECT_EQ(m.Pos[20].Y, HalfThickness);
}

// Heights of nodes 1..20 (index 0 unused), ApplyConstraints, heights after.
std::array<double, 21> Flatten(std::array<double, 21> y) {
  TModel m = DefaultRing();
  for (int i = 1; i <= 20; ++i) m.Pos[i].Y = y[i];
  laws::ApplyConstraints(laws::TModelNodes<double>(m));
  for (int i = 1; i <= 20; ++i) y[i] = m.Pos[i].Y;
  return y;
}

TEST(Constraints, FlatteningCascadesFromTheMiddleDownwards) {
  std::array<double, 21> y{};
  for (int i = 1; i <= 20; ++i) y[i] = HalfThickness;
  y[10] = 0.009;
  y[11] = 0.005;  // below one Thickness
  y[12] = 0.007;
  y[13] = 0.006;
  y[14] = 0.0051;
  const auto out = Flatten(y);
  for (int i = 12; i <= 14; ++i) EXPECT_EQ(out[i], 0.005) << i;
  for (int i = 15; i <= 20; ++i) EXPECT_EQ(out[i], HalfThickness) << i;
  EXPECT_EQ(out[10], 0.009);
  EXPECT_EQ(out[11], 0.005);
}

TEST(Constraints, FlatteningLeavesTheUpperPartAndHighNeighboursAlone) {
  std::array<double, 21> y{};
  for (int i = 1; i <= 20; ++i) y[i] = 0.004 + 0.001 * (i % 2);  // zig-zag everywhere
  y[11] = Thickness;                                             // not strictly below: node 12 keeps its height
  y[12] = 0.008;
  y[15] = 0.004;
  y[16] = 0.004;  // equal neighbour: unchanged
  const auto out = Flatten(y);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(out[i], y[i]) << i;
  EXPECT_EQ(out[12], 0.008);
  EXPECT_EQ(out[16], 0.004);
  EXPECT_EQ(out[13], 0.005);  // lower than node 12: kept
  EXPECT_EQ(out[17], 0.004);  // above node 16, which lies within a Thickness of the floor
}

// The fast step sums the slots where the ring closes and the mirror slots
// as the default ring's slots at the same places, and its kernels and the
// batched step every slot between by the regular sum: so every ring's slot
// must take its pushes in that order, counted from where it lies.
TEST(Passes, EverySlotSumsAsTheDefaultRingsSlotAtTheSamePlace) {
  for (int n = kMinNodes / 2 + 5; n <= kMaxSlots; ++n) {
    for (int s = 0; s < n; ++s) {
      const bool regular = s >= laws::kFirstRegularSlot && s <= laws::LastRegularSlot(n);
      const int same = regular ? laws::kFirstRegularSlot : s < laws::kFirstRegularSlot ? s : kNodeSlots - (n - s);
      ASSERT_TRUE(laws::SlotSum(n, s) == laws::SlotSum(kNodeSlots, same)) << n << " slots, slot " << s;
    }
  }
}

TEST(Step, BatchIsFiveHundredStepsAndTheClockIsARunningSum) {
  TModel a = DefaultRing();
  TModel b = DefaultRing();
  ToggleLoad(a);
  ToggleLoad(b);
  StepBatch(a);
  double t = 0;
  for (int k = 0; k < 500; ++k) {
    StepModel(b);
    t = t + 1e-6;
  }
  test::ExpectSameState(a, b);
  EXPECT_EQ(a.SimTime, t);
  EXPECT_NE(a.SimTime, 500 * 1e-6);
}

TEST(Toggles, LoadAttachesTheCurrentMassAndDetaches) {
  TModel m = DefaultRing();
  ToggleLoad(m);
  EXPECT_EQ(m.AttachedLoad, 0.12);
  ToggleLoad(m);
  EXPECT_EQ(m.AttachedLoad, 0.0);
  // A changed Weight takes effect only at the next attachment.
  ToggleLoad(m);
  ResetModel(m, TParameters{0.255, 0.3, 0.00165, 3900});
  EXPECT_EQ(m.AttachedLoad, 0.12);
  ToggleLoad(m);
  EXPECT_EQ(m.AttachedLoad, 0.0);
  ToggleLoad(m);
  EXPECT_EQ(m.AttachedLoad, 0.3);
}

TEST(Toggles, LoadAtOrBelowThresholdNeverDetaches) {
  for (double mass : {0.0, 0.00005, 0.0001}) {
    TModel m;
    ResetModel(m, TParameters{0.255, mass, 0.00165, 3900});
    ToggleLoad(m);
    ToggleLoad(m);
    EXPECT_EQ(m.AttachedLoad, mass);
  }
}

TEST(Toggles, SwitchesFlipAndDoNotMoveTheRing) {
  TModel m = DefaultRing();
  const TModel before = m;
  ToggleStartPosForce(m);
  ToggleDisForce(m);
  EXPECT_TRUE(m.StartPosForceOn);
  EXPECT_TRUE(m.DisForceOn);
  EXPECT_TRUE(test::SameBits(m.Pos, before.Pos));
  ToggleStartPosForce(m);
  ToggleDisForce(m);
  EXPECT_FALSE(m.StartPosForceOn);
  EXPECT_FALSE(m.DisForceOn);
}

}  // namespace
}  // namespace ringjump
