// The energy budget: closed forms, a rigid ring in free fall, the bending
// law's stored energy, and the drift of an undamped ring.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "model/arith/fault.h"
#include "model/physics/energy.h"
#include "model/physics/observables.h"
#include "model/ring.h"

namespace ringjump {
namespace {

TEST(Energy, UniformlyStretchedRingStoresTheClosedForm) {
  for (int nodes : {40, 80}) {
    TModel m;
    m.Resolution.Nodes = nodes;
    ResetModel(m, test::kWindowDefaults);
    const double strain = 0.01;
    const double centre = m.Radius + HalfThickness;
    for (int i = 0; i <= m.NodeCount - 5; ++i) {
      m.Pos[i].X *= 1 + strain;
      m.Pos[i].Y = centre + (m.Pos[i].Y - centre) * (1 + strain);
    }
    const double stiffness = Thickness * Thickness * 1718800.0 / m.SegLen;  // E A / SegLen
    const double expected = nodes * 0.5 * stiffness * (strain * m.SegLen) * (strain * m.SegLen);
    EXPECT_NEAR(ComputeEnergies(m).Stretch, expected, expected * 1e-9) << nodes;
  }
}

TEST(Energy, RigidRingInFreeFallTradesHeightForSpeed) {
  TModel m = test::DefaultRing();
  for (int i = 0; i <= 20; ++i) m.Pos[i].Y += 1.0;
  const TEnergies start = ComputeEnergies(m);
  const int steps = 100000;
  for (int k = 0; k < steps; ++k) StepModel(m);
  const TEnergies e = ComputeEnergies(m);
  // Every node moves alike: all kinetic energy is the centre's.
  EXPECT_NEAR(e.KineticTotal, e.KineticCom, e.KineticCom * 1e-9);
  EXPECT_NEAR(e.KineticCom, 0.5 * m.RingMass * std::pow(Gravity * m.SimTime, 2), e.KineticCom * 1e-9);
  // The step moves a node by v dt + 1.5 a dt^2, so under constant g the
  // sum loses exactly M g^2 dt t; beyond that it is kept to rounding.
  const double drift = -m.RingMass * Gravity * Gravity * m.TimeStep * m.SimTime;
  EXPECT_NEAR((e.KineticTotal + e.Gravity) - (start.KineticTotal + start.Gravity), drift, e.KineticCom * 1e-9);
  EXPECT_NEAR(e.Stretch, start.Stretch, 1e-15);
  EXPECT_NEAR(e.Bending, start.Bending, start.Bending * 1e-12);
}

// A state the step still takes can have energies beyond a double: a fault of
// the run with its kind, never an infinity in a table.
TEST(Energy, BeyondADoubleIsAnOverflowFault) {
  struct Case {
    const char* what;
    void (*spoil)(TModel&);
  };
  const Case cases[] = {{"speed", [](TModel& m) { m.Vel[3].X = 1e160; }},
                        {"stretch", [](TModel& m) { m.Pos[3].X = 1e160; }}};
  for (const Case& c : cases) {
    TModel m = test::DefaultRing();
    c.spoil(m);
    try {
      ComputeEnergies(m);
      ADD_FAILURE() << c.what << ": no fault";
    } catch (const ArithmeticError& e) {
      EXPECT_EQ(FpFaultOf(e.what()), TFpFault::Overflow) << c.what;
    }
  }
}

// The bending law's moment at turn phi: BendCoeff |R0 k - 1| with the
// curvature k = 2 tan(phi / 2) / SegLen of the law, zero in its dead zone,
// held beyond its clamp.
double Moment(const TModel& m, double phi) {
  if (std::fabs(std::sin(phi)) <= 0.001) return 0.0;
  const double clamp = std::asin(0.9999);
  const double p = std::copysign(std::fmin(std::fabs(phi), clamp), phi);
  const double k = 2 * std::tan(p / 2) / m.SegLen;
  return m.BendCoeff * std::fabs(NaturalBendRadius * k - 1);
}

TEST(Energy, JointStoresTheLawsMomentIntegratedOverItsTurn) {
  const TModel m = test::DefaultRing();
  // Both senses, inside the dead zone, across the counter-clockwise zero of
  // the moment (tan(phi / 2) = SegLen / (2 R0), about 0.04 rad), and past the clamp.
  for (double turn : {0.0005, -0.0005, 0.03, 0.1, -0.1, 0.157, -0.157, 1.0, -1.0, 1.6, -1.6}) {
    // Simpson's rule on a fine grid from straight to the turn.
    const int n = 200000;
    const double h = turn / n;
    double sum = Moment(m, 0) + Moment(m, turn);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * Moment(m, i * h);
    const double expected = std::fabs(sum * h / 3);
    EXPECT_NEAR(JointBendingEnergy(m, turn), expected, 1e-6 * m.BendCoeff + 1e-6 * expected) << turn;
  }
}

// Documented in the guide (docs/resolution.md): an undamped, deformed ring in the air loses
// about 7 % of its internal energy over 0.2 s at 40 nodes and 1 us.
TEST(Energy, UndampedRingDriftsWithinTheDocumentedBound) {
  TModel m;
  ResetModel(m, TParameters{0.255, 0.12, 0.00165, 0});
  const double centre = m.Radius + HalfThickness;
  for (int i = 0; i <= 20; ++i) {
    m.Pos[i].X *= 1.05;
    m.Pos[i].Y = centre + (m.Pos[i].Y - centre) * 0.95 + 1.0;
  }
  const auto total = [&] {
    const TEnergies e = ComputeEnergies(m);
    return e.KineticTotal + PotentialEnergy(e);
  };
  const double start = total();
  const double internal = start - ComputeEnergies(m).Gravity;
  double worst = 0;
  for (int k = 1; k <= 200000; ++k) {
    StepModel(m);
    if (k % 1000 == 0) worst = std::fmax(worst, std::fabs(total() - start));
  }
  EXPECT_LT(worst, 0.08 * internal);
  EXPECT_GT(worst, 0.0);  // the law is no potential: a zero would mean the bookkeeping reads nothing
}

}  // namespace
}  // namespace ringjump
