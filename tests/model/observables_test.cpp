// Height, centre velocity and apex estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "fixtures.h"
#include "model/physics/observables.h"

namespace ringjump {
namespace {

using test::DefaultRing;

void ComputeAll(TModel& m) {
  ComputeHeight(m);
  ComputeCenterVel(m);
  ComputeApexEstimate(m);
}

TEST(Observables, RestingRingIsAtHeightZero) {
  TModel m = DefaultRing();
  ComputeAll(m);
  EXPECT_NEAR(m.Height, 0.0, 1e-17);
  EXPECT_EQ(m.CenterVel, 0.0);
  EXPECT_EQ(m.ApexEstimate, m.Height);
}

TEST(Observables, EndNodesWeighHalf) {
  struct Case {
    int node;
    double share;  // of a rise d of that node alone, in Height
  };
  for (const Case c : {Case{0, 1.0 / 40}, Case{20, 1.0 / 40}, Case{5, 1.0 / 20}, Case{19, 1.0 / 20}}) {
    TModel m = DefaultRing();
    ComputeHeight(m);
    const double h0 = m.Height;
    m.Pos[c.node].Y += 0.04;
    m.Vel[c.node].Y = 0.4;
    ComputeHeight(m);
    ComputeCenterVel(m);
    EXPECT_NEAR(m.Height - h0, 0.04 * c.share, 1e-15) << c.node;
    EXPECT_NEAR(m.CenterVel, 0.4 * c.share, 1e-15) << c.node;
  }
}

TEST(Observables, UniformShiftAndVelocityAreReportedAsSuch) {
  TModel m = DefaultRing();
  for (int i = 0; i <= 20; ++i) {
    m.Pos[i].Y += 0.125;
    m.Vel[i].Y = -1.5;
  }
  ComputeAll(m);
  EXPECT_NEAR(m.Height, 0.125, 1e-15);
  EXPECT_EQ(m.CenterVel, -1.5);
}

TEST(Observables, ApexAddsDragLimitedRiseWhateverTheDirection) {
  TModel m = DefaultRing();
  m.Height = 0.01;
  const double k = m.DragCoeff;
  for (double v : {0.5, 2.0, 6.0}) {
    m.CenterVel = v;
    ComputeApexEstimate(m);
    const double up = m.ApexEstimate;
    EXPECT_NEAR(up, 0.01 + std::log(1 + k * v * v / 9.81) / (2 * k), 1e-14);
    EXPECT_LT(up - 0.01, v * v / (2 * 9.81));  // drag only lowers the rise
    m.CenterVel = -v;
    ComputeApexEstimate(m);
    EXPECT_EQ(m.ApexEstimate, up);
  }
}

TEST(Observables, ApexUsesStoredHeightAndVelocity) {
  TModel m = DefaultRing();
  m.Height = 0.3;
  m.CenterVel = 0;
  m.Pos[3].Y += 1;  // not looked at
  ComputeApexEstimate(m);
  EXPECT_EQ(m.ApexEstimate, 0.3);
}

// A ring that folded over: crossed, turned inside out, or turned over.
TEST(Observables, RingFoldedOnlyWhenItCrossesTurnsInsideOutOrOver) {
  const TModel reset = DefaultRing();
  const int last = reset.NodeCount - 5;
  struct Case {
    const char* name;
    std::function<void(TModel&)> change;
    bool folded;
  };
  const Case cases[] = {
      {"as reset", [](TModel&) {}, false},
      {"squashed to an oval",
       [](TModel& m) {
         for (int i = 0; i <= m.NodeCount - 5; ++i) m.Pos[i].Y *= 0.3;
       },
       false},
      // Node 5 pulled across the axis: its segments cross their mirror images.
      {"a node across the axis", [](TModel& m) { m.Pos[5].X = -0.5 * m.Pos[5].X; }, true},
      // The half ring on the other side of the axis: the ring runs the other way.
      {"inside out",
       [](TModel& m) {
         for (int i = 0; i <= m.NodeCount - 5; ++i) m.Pos[i].X = -m.Pos[i].X;
       },
       true},
      // Upside down: the top node below the bottom node.
      {"turned over",
       [last](TModel& m) {
         for (int i = 0; i <= last; ++i) m.Pos[i].Y = 1 - m.Pos[i].Y;
         for (int i = 0; i <= last; ++i) m.Pos[i].X = -m.Pos[i].X;
       },
       true},
  };
  for (const Case& c : cases) {
    TModel m = reset;
    c.change(m);
    UpdateMirrorSlots(m);
    EXPECT_EQ(RingFolded(m), c.folded) << c.name;
  }
}

}  // namespace
}  // namespace ringjump
