// Stretch and bending laws.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "laws_on_model.h"
#include "model/arith/trig.h"
#include "model/ring.h"

namespace ringjump {
namespace {

using test::BendForce;
using test::BlankRing;
using test::StretchForce;

TEST(InternalForces, ReleasedRingIsInEquilibrium) {
  // Every segment has the rest length and every joint the same curvature,
  // so the pushes at each node cancel although every BendForce call pushes.
  TModel m = BlankRing();
  laws::RunForcePasses<double>(m);
  const double push = m.BendCoeff / m.SegLen / m.NodeMass;  // scale of one bending push
  for (int i = 0; i <= 20; ++i) {
    EXPECT_NEAR(m.Acc[i].X, 0.0, push * 1e-10) << i;
    EXPECT_NEAR(m.Acc[i].Y, 0.0, push * 1e-10) << i;
  }
  TModel one = BlankRing();
  BendForce(one, 4, 5, 6);
  EXPECT_GT(VecLength(one.Acc[4]), push);
}

TEST(StretchForce, RestLengthSegmentAddsNothing) {
  TModel m = BlankRing();
  m.Pos[0] = {0, 0};
  m.Pos[1] = {m.SegLen, 0};
  StretchForce(m, 0, 1);
  EXPECT_TRUE(m.Acc[0].X == 0 && m.Acc[0].Y == 0 && m.Acc[1].X == 0 && m.Acc[1].Y == 0);
}

// The strip's modulus is the ring's: 1718800 N/m^2 as the window has it,
// and any other a run sets.
TEST(StretchForce, DoubleLengthPullsWithFullModulusEitherOrder) {
  for (const double modulus : {1718800.0, 5e6})
    for (bool reversed : {false, true}) {
      TParameters p = test::kWindowDefaults;
      p.StretchModulus = modulus;
      TModel m = BlankRing(p);
      m.Pos[0] = {0, 0};
      m.Pos[1] = {2 * m.SegLen, 0};
      if (reversed)
        StretchForce(m, 1, 0);
      else
        StretchForce(m, 0, 1);
      const double expected = Thickness * Thickness * modulus / m.NodeMass;
      EXPECT_NEAR(m.Acc[0].X, expected, expected * 1e-14) << reversed;
      EXPECT_EQ(m.Acc[0].Y, 0.0);
      EXPECT_EQ(m.Acc[1].X, -m.Acc[0].X);
    }
}

// Places a joint a = (-S, 0), b = (0, 0), c = (cx, cy) (in units of S).
TModel Joint(double cx, double cy, TParameters p = test::kWindowDefaults) {
  TModel m = BlankRing(p);
  m.Pos[0] = {-m.SegLen, 0};
  m.Pos[1] = {0, 0};
  m.Pos[2] = {cx * m.SegLen, cy * m.SegLen};
  return m;
}

TEST(BendForce, QuarterTurnFixture) {
  // C = S^2/2: theta = pi/6, kappa = 2 tan(pi/12) / S, counter-clockwise.
  TModel m = Joint(0, 0.5);
  BendForce(m, 0, 1, 2);
  const double kappa = 2 * std::tan(Pi / 12) / m.SegLen;
  const double f = m.BendCoeff * std::fabs(NaturalBendRadius * kappa - 1) / m.SegLen / m.NodeMass;
  EXPECT_EQ(m.Acc[0].X, 0.0);
  EXPECT_NEAR(m.Acc[0].Y, -f, f * 1e-12);
  EXPECT_NEAR(m.Acc[2].X, f, f * 1e-12);
  EXPECT_EQ(m.Acc[2].Y, 0.0);
  EXPECT_NEAR(m.Acc[1].X, -f, f * 1e-12);
  EXPECT_NEAR(m.Acc[1].Y, f, f * 1e-12);
}

TEST(BendForce, PushesOfOneCallSumToZeroAndReversalChangesMagnitude) {
  const double turns[][2] = {{0.9, -0.3}, {0.7, 0.6}, {1.0, -0.05}, {0.2, 0.98}};
  for (const auto& t : turns) {
    TModel m = Joint(t[0], t[1]);
    BendForce(m, 0, 1, 2);
    const TVec2 sum = VecAdd(VecAdd(m.Acc[0], m.Acc[1]), m.Acc[2]);
    const double scale = VecLength(m.Acc[1]);
    EXPECT_GT(scale, 0.0);
    EXPECT_NEAR(sum.X, 0.0, scale * 1e-13);
    EXPECT_NEAR(sum.Y, 0.0, scale * 1e-13);
    TModel r = Joint(t[0], t[1]);
    BendForce(r, 2, 1, 0);
    // The law depends on the sense of the turn: (c, b, a) flips kappa.
    EXPECT_NE(VecLength(r.Acc[0]), VecLength(m.Acc[0]));
  }
}

TEST(BendForce, StraightJointThresholdIsInclusive) {
  // A power-of-two SegLen makes C = S * h equal S*S/1000 exactly.
  for (double sign : {1.0, -1.0}) {
    TModel m = BlankRing();
    m.SegLen = 1.0 / 128;
    const double h = sign * m.SegLen / 1000;
    m.Pos[0] = {-m.SegLen, 0};
    m.Pos[1] = {0, 0};
    m.Pos[2] = {m.SegLen, h};
    ASSERT_EQ(std::fabs(VecCross(VecSub(m.Pos[1], m.Pos[0]), VecSub(m.Pos[2], m.Pos[1]))), m.SegLen * m.SegLen / 1000);
    BendForce(m, 0, 1, 2);
    EXPECT_TRUE(m.Acc[0].Y == 0 && m.Acc[1].Y == 0 && m.Acc[2].Y == 0);

    // Just above the bound the full push sets in at once, in either sense.
    m.Pos[2].Y = std::nextafter(h, 2 * h);
    BendForce(m, 0, 1, 2);
    const double full = m.BendCoeff / m.SegLen / m.NodeMass;
    EXPECT_NEAR(std::fabs(m.Acc[0].Y), full, full * 0.03) << sign;  // |R0 k - 1| is near 1
  }
  TModel collinear = Joint(1, 0);
  BendForce(collinear, 0, 1, 2);
  EXPECT_TRUE(collinear.Acc[0].Y == 0 && collinear.Acc[2].Y == 0);
}

TEST(BendForce, ClampsSharpTurnsButNotTheBoundItself) {
  auto pushOnA = [](double cy) {
    TModel m = Joint(0, cy);
    BendForce(m, 0, 1, 2);
    return m.Acc[0].Y;
  };
  EXPECT_EQ(pushOnA(1.5), pushOnA(2.0));  // both taken as arcsin(0.9999)
  EXPECT_NE(pushOnA(1.0), pushOnA(1.5));  // |C| = S^2 exactly is used as is
  EXPECT_EQ(ArcSin(1.0), Pi / 2);
}

TEST(BendForce, NegativeCoefficientPushesLikeItsMagnitude) {
  TParameters p = test::kWindowDefaults;
  TModel pos = Joint(0.8, -0.4, p);
  p.BendCoeff = -p.BendCoeff;
  TModel neg = Joint(0.8, -0.4, p);
  BendForce(pos, 0, 1, 2);
  BendForce(neg, 0, 1, 2);
  EXPECT_TRUE(test::SameBits(pos.Acc, neg.Acc));
}

TEST(Trig, AgreesWithTheLibraryWithinTwoUlps) {
  // Each is within an ulp of the exact value, as the library's are.
  for (double x = -1.0; x <= 1.0; x += 0.0009765625) {
    EXPECT_LE(std::fabs(ArcSin(x) - std::asin(x)), std::fabs(std::asin(x)) * 4.5e-16) << x;
  }
  for (double x = -Pi / 4; x <= Pi / 4; x += 0.0009765625) {
    EXPECT_LE(std::fabs(Tangent(x) - std::tan(x)), std::fabs(std::tan(x)) * 4.5e-16) << x;
  }
}

}  // namespace
}  // namespace ringjump
