// The bending law near a straight joint: the notch law's dead zone, one
// curvature at every node count, and the ramp law's moment that fades to
// zero over its band.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "model/arith/division.h"
#include "model/ring.h"
#include "model/step/stages.h"

namespace ringjump {
namespace {

TModel RingWith(int nodes, TBendLaw law = TBendLaw::Notch, double width = 1.0, TParameters p = test::kSweepLong) {
  TModel m;
  m.Resolution = {nodes, kDefaultTimeStep, law, width};
  ResetModel(m, p);
  return m;
}

// The curvature the law reads from a turn of sine s on a segment of the ring.
double CurvatureOfSine(const TModel& m, double s) { return 2 * std::tan(std::asin(s) / 2) / m.SegLen; }

TEST(DeadZone, IsTheFortyNodeRingsCurvatureAtEveryNodeCount) {
  const TModel forty = RingWith(40);
  EXPECT_EQ(forty.StraightDivisor, 1000.0);  // the literal bound, to the bit
  const double curvature = CurvatureOfSine(forty, 1 / forty.StraightDivisor);
  EXPECT_NEAR(DeadZoneCurvature(forty.Radius), curvature, curvature * test::kRel);
  for (int nodes : {12, 20, 80, 160, 320, 400}) {
    const TModel m = RingWith(nodes);
    EXPECT_NEAR(CurvatureOfSine(m, 1 / m.StraightDivisor), curvature, curvature * 1e-9) << nodes;
  }
}

// The push (m/s^2, signed along the joint's first push direction) that the
// law gives joint (0, 1, 2) of straight edges of length SegLen turned by
// curvature k.
double PushAt(const TModel& m, double k) {
  const double turn = 2 * std::atan(k * m.SegLen / 2);
  const TVec2 a{0, 0}, b{m.SegLen, 0}, c{m.SegLen + m.SegLen * std::cos(turn), m.SegLen * std::sin(turn)};
  TDivider<double> d;
  const TVec2 still{0, 0};
  const laws::TEdge<double> e1 = laws::EdgeOf(a, b, still, still, d), e2 = laws::EdgeOf(b, c, still, still, d);
  const laws::TJointPushes<double> q = laws::BendPushes(e1, e2, laws::LawParams<double>(m), d);
  return -q.First.Y;  // e1 along +x: the push on a is perpendicular to it
}

TEST(RampLaw, FadesToZeroOverItsBandAndIsTheNotchLawBeyond) {
  for (double width : {0.5, 1.0, 4.0}) {
    const TModel notch = RingWith(40), ramp = RingWith(40, TBendLaw::Ramp, width);
    const double band = width * DeadZoneCurvature(ramp.Radius);
    struct Case {
      double k;       // 1/m
      double weight;  // of the notch law's push, or NaN where the notch law has none
    };
    const double none = std::nan("");
    const Case cases[] = {{0, none},         {0.25 * band, none}, {-0.5 * band, none}, {0.99 * band, none},
                          {1.5 * band, 1.0}, {-3 * band, 1.0},    {20.0, 1.0},         {-20.0, 1.0}};
    for (const Case& c : cases) {
      const double pushRamp = PushAt(ramp, c.k);
      // The notch law's push is B |R0 k - 1| / SegLen / NodeMass in sign(k).
      const double full =
          std::copysign(std::fabs(ramp.BendCoeff * (NaturalBendRadius * c.k - 1)) / ramp.SegLen / ramp.NodeMass, c.k);
      const double expected = std::isnan(c.weight) ? full * std::fabs(c.k) / band : full;
      EXPECT_NEAR(pushRamp, c.k == 0 ? 0.0 : expected, std::fabs(full) * 1e-9) << "width " << width << " k " << c.k;
      // Beyond both the band and the dead zone the two laws agree.
      if (!std::isnan(c.weight) && std::fabs(c.k) > DeadZoneCurvature(notch.Radius)) {
        EXPECT_NEAR(pushRamp, PushAt(notch, c.k), std::fabs(full) * 1e-9) << c.k;
      }
    }
  }
}

TEST(RampLaw, IsContinuousThroughTheStraightJointWhereTheNotchJumps) {
  const TModel notch = RingWith(40), ramp = RingWith(40, TBendLaw::Ramp);
  const double edge = DeadZoneCurvature(notch.Radius) * 1.0001, full = notch.BendCoeff / notch.SegLen / notch.NodeMass;
  // Just outside the dead zone the notch law pushes with about its whole
  // pre-moment, in opposite senses on either side.
  EXPECT_NEAR(PushAt(notch, edge) - PushAt(notch, -edge), 2 * full, 0.01 * full);
  EXPECT_EQ(PushAt(notch, 0.999 * edge / 1.0001), 0.0);
  const double tiny = DeadZoneCurvature(ramp.Radius) * 1e-6;
  EXPECT_LT(std::fabs(PushAt(ramp, tiny) - PushAt(ramp, -tiny)), 1e-5 * full);
}

}  // namespace
}  // namespace ringjump
