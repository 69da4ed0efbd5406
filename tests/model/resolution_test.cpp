// Rings of other node counts and time steps: the geometry, the invariants
// that hold for 40 nodes, and the default kept to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "fixtures.h"
#include "model/physics/observables.h"
#include "model/ring.h"
#include "model/step/stages.h"

namespace ringjump {
namespace {

TModel RingWith(int nodes, double dt = kDefaultTimeStep, TParameters p = test::kWindowDefaults) {
  TModel m;
  m.Resolution = {nodes, dt};
  ResetModel(m, p);
  return m;
}

class Resolution : public testing::TestWithParam<int> {};

TEST_P(Resolution, ResetGeometryFollowsTheNodeCount) {
  const int nodes = GetParam();
  const TModel m = RingWith(nodes);
  const int n = m.NodeCount;
  ASSERT_EQ(n, nodes / 2 + 5);
  EXPECT_EQ(m.NodeMass, m.RingMass / nodes);
  EXPECT_NEAR(m.SegLen, 2 * m.Radius * std::sin(Pi / nodes), m.SegLen * test::kRel);
  const TVec2 centre{0, m.Radius + HalfThickness};
  for (int i = 0; i <= n - 5; ++i) {
    const double angle = i * 2 * Pi / nodes;
    EXPECT_NEAR(m.Pos[i].X, m.Radius * std::sin(angle), 1e-15) << i;
    EXPECT_NEAR(m.Pos[i].Y, centre.Y + m.Radius * std::cos(angle), 1e-15) << i;
  }
  auto segment = [&](int a, int b) { return VecLength(VecSub(m.Pos[b], m.Pos[a])); };
  for (int i = 0; i <= n - 5; ++i) EXPECT_NEAR(segment(i, i + 1), m.SegLen, m.SegLen * test::kRel) << i;
  EXPECT_NEAR(segment(n - 1, 0), m.SegLen, m.SegLen * test::kRel);
  // Mirror slots n-4 .. n-1 hold nodes n-6, n-7, 2 and 1 mirrored.
  const int source[4] = {n - 6, n - 7, 2, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(m.Pos[n - 4 + k].X, -m.Pos[source[k]].X) << k;
    EXPECT_EQ(m.Pos[n - 4 + k].Y, m.Pos[source[k]].Y) << k;
  }
}

TEST_P(Resolution, ResetRingIsInEquilibriumAndFreeRingFallsWithGravity) {
  TModel m = RingWith(GetParam());
  const int last = m.NodeCount - 5;
  laws::SetGravity(laws::TModelNodes<double>(m));
  UpdateMirrorSlots(m);
  laws::RunForcePasses<double>(m);
  const double push = m.BendCoeff / m.SegLen / m.NodeMass;  // scale of one bending push
  for (int i = 0; i <= last; ++i) {
    EXPECT_NEAR(m.Acc[i].X, 0.0, push * 1e-10) << i;
    EXPECT_NEAR(m.Acc[i].Y, -Gravity, push * 1e-10) << i;
  }

  // Deformed and moving, in the air: the internal forces still sum to zero.
  for (int i = 0; i <= last; ++i) {
    m.Pos[i].Y += 0.5 + 0.004 * std::sin(3.0 * i);
    m.Pos[i].X *= 1.0 + 0.03 * std::cos(2.0 * i);
    m.Vel[i] = {0.1 * std::sin(1.0 * i), 0.2 * std::cos(5.0 * i)};
  }
  m.Pos[0].X = m.Pos[last].X = m.Vel[0].X = m.Vel[last].X = 0;
  StepModel(m);
  double sum = m.Acc[0].Y + m.Acc[last].Y, scale = 0;
  for (int i = 1; i < last; ++i) sum += 2 * m.Acc[i].Y;
  for (int i = 0; i <= last; ++i) scale = std::fmax(scale, std::fabs(m.Acc[i].Y));
  EXPECT_NEAR(sum / GetParam(), -Gravity, scale * 1e-12);
}

TEST_P(Resolution, EndNodesWeighOneNodeOfTheWholeRing) {
  const int nodes = GetParam();
  TModel m = RingWith(nodes);
  ComputeHeight(m);
  const double h0 = m.Height;
  const double d = 0.01;
  m.Pos[0].Y += d;
  ComputeHeight(m);
  EXPECT_NEAR(m.Height - h0, d / nodes, 1e-15);
  m.Pos[3].Y += d;
  ComputeHeight(m);
  EXPECT_NEAR(m.Height - h0, d / nodes + 2 * d / nodes, 1e-15);
}

TEST_P(Resolution, LoadedRingKeepsItsConstraints) {
  // The sweep's longest ring: finer resolutions of short or soft, strongly
  // damped rings are unstable at 1 us (the guide's convergence page).
  TModel m = RingWith(GetParam(), kDefaultTimeStep, TParameters{1.195, 0.12, 0.14, 500});
  const int last = m.NodeCount - 5;
  ToggleLoad(m);
  ToggleStartPosForce(m);
  for (int k = 0; k < 5000; ++k) {
    StepModel(m);
    ASSERT_EQ(m.Pos[0].X, 0.0);
    ASSERT_EQ(m.Pos[last].X, 0.0);
    ASSERT_GE(m.Pos[0].Y, TopFloorLevel);
    for (int i = 1; i <= last; ++i) ASSERT_GE(m.Pos[i].Y, HalfThickness) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Nodes, Resolution, testing::Values(12, 40, 80, 160, 400));

TEST(Resolution, DefaultIsFortyNodesAndOneMicrosecond) {
  const TModel m = RingWith(kDefaultNodes, kDefaultTimeStep);
  EXPECT_EQ(m.NodeCount, kNodeSlots);
  EXPECT_EQ(m.AngleStep, Pi / 20);
  EXPECT_EQ(m.HalfTimeStepSq, 5e-13);
  EXPECT_EQ(m.SettleCoeff, SettleCoeffAt40Nodes);
  EXPECT_EQ(StepsFor(m, BatchDuration), 500);
}

TEST(Resolution, DurationsStayInSimulatedTime) {
  struct Case {
    double dt;
    int batch;  // steps of a 0.5 ms window tick
  } cases[] = {{1e-6, 500}, {5e-7, 1000}, {2e-6, 250}, {5e-8, 10000}, {5e-6, 100}, {3e-6, 167}};
  for (const Case& c : cases) {
    TModel m = RingWith(40, c.dt);
    EXPECT_EQ(StepsFor(m, BatchDuration), c.batch) << c.dt;
    EXPECT_EQ(m.HalfTimeStepSq, c.dt * c.dt / 2);
    const double t0 = m.SimTime;
    StepBatch(m);
    EXPECT_NEAR(m.SimTime - t0, c.batch * c.dt, 1e-15) << c.dt;
  }
}

TEST(Resolution, SettlingDampingKeepsItsTotalOverTheRing) {
  for (int nodes : {12, 40, 80, 400}) {
    const TModel m = RingWith(nodes);
    EXPECT_NEAR(m.SettleCoeff * nodes, SettleCoeffAt40Nodes * 40, 1e-15) << nodes;
  }
}

TEST(Resolution, OutOfRangeIsRefusedBeforeAnythingChanges) {
  for (TResolution r : {TResolution{11, 1e-6}, TResolution{41, 1e-6}, TResolution{402, 1e-6}, TResolution{10, 1e-6},
                        TResolution{40, 1e-9}, TResolution{40, 1e-5}, TResolution{40, std::nan("")}}) {
    TModel m = test::DefaultRing();
    const TModel before = m;
    m.Resolution = r;
    EXPECT_THROW(ResetModel(m, test::kSweepLong), std::invalid_argument) << r.Nodes << " " << r.TimeStep;
    m.Resolution = before.Resolution;
    test::ExpectSameState(m, before);
  }
}

}  // namespace
}  // namespace ringjump
