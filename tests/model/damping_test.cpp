// Stretch-rate and bending-rate damping.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "laws_on_model.h"

namespace ringjump {
namespace {

using test::BendDamping;
using test::BlankRing;
using test::StretchDamping;

TEST(Damping, RigidMotionIsNotDamped) {
  TModel m = BlankRing();
  for (int i = 0; i < kNodeSlots; ++i) {
    m.Pos[i].Y += 0.002 * (i % 3);  // deformed, but moving as one
    m.Vel[i] = {1.3, -2.0};
  }
  for (int i = 0; i <= 20; ++i) StretchDamping(m, i, i + 1);
  for (int i = 0; i <= 20; ++i) BendDamping(m, i, i + 1, i + 2);
  for (const TVec2& a : m.Acc) EXPECT_TRUE(a.X == 0 && a.Y == 0);
}

// Segment a = (0, 0), b = (S, 0) with b moving at (vx, vy).
TModel Segment(double vx, double vy, double dissip) {
  TModel m = BlankRing(TParameters{0.255, 0.12, 0.00165, dissip});
  m.Pos[0] = {0, 0};
  m.Pos[1] = {m.SegLen, 0};
  m.Vel[0] = {0, 0};
  m.Vel[1] = {vx, vy};
  StretchDamping(m, 0, 1);
  return m;
}

TEST(StretchDamping, ResistsLengtheningInProportionToRate) {
  struct Case {
    double vx, vy, dissip, sign;
  };
  // Lengthening pulls a towards b; sideways motion is not damped; a negative
  // coefficient feeds the motion; zero adds nothing.
  const Case cases[] = {{0.4, 0, 3900, 1}, {-0.4, 0, 3900, -1}, {0, 0.4, 3900, 0}, {0.4, 0, -3900, -1}, {0.4, 0, 0, 0}};
  for (const Case& c : cases) {
    const TModel m = Segment(c.vx, c.vy, c.dissip);
    const double expected = c.sign * 0.4 / m.SegLen * Thickness * Thickness * std::fabs(c.dissip) / m.NodeMass;
    EXPECT_NEAR(m.Acc[0].X, expected, std::fabs(expected) * 1e-14) << c.vx << ' ' << c.vy << ' ' << c.dissip;
    EXPECT_EQ(m.Acc[1].X, -m.Acc[0].X);
    EXPECT_EQ(m.Acc[0].Y, 0.0);
  }
}

// Straight joint a = (-S, 0), b = (0, 0), c = (S, 0) with c moving up at v.
TModel Hinge(double v, double dissip) {
  TModel m = BlankRing(TParameters{0.255, 0.12, 0.00165, dissip});
  m.Pos[0] = {-m.SegLen, 0};
  m.Pos[1] = {0, 0};
  m.Pos[2] = {m.SegLen, 0};
  for (int i = 0; i < 3; ++i) m.Vel[i] = {0, 0};
  m.Vel[2] = {0, v};
  BendDamping(m, 0, 1, 2);
  return m;
}

TEST(BendDamping, HingeFixtureSlowsTheBending) {
  for (double dissip : {3900.0, -3900.0}) {  // built from |M|: the sign of Dissip does not matter
    const TModel m = Hinge(0.25, dissip);
    const double f = std::fabs(dissip) * m.AreaMoment * 0.25 / (m.SegLen * m.SegLen * m.SegLen) / m.NodeMass;
    EXPECT_NEAR(m.Acc[0].Y, -f, f * 1e-13);
    EXPECT_NEAR(m.Acc[1].Y, 2 * f, f * 1e-13);
    EXPECT_NEAR(m.Acc[2].Y, -f, f * 1e-13);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.Acc[i].X, 0.0);
  }
  const TModel none = Hinge(0.25, 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(none.Acc[i].X == 0 && none.Acc[i].Y == 0);
}

}  // namespace
}  // namespace ringjump
