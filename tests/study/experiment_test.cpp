// One jump experiment: press, release and the lift-off test.
#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "../model/fixtures.h"
#include "study/experiment.h"

namespace ringjump {
namespace {

// Runs whole jumps through PressAndRelease on a model that ResetModel or a fixture has prepared,
// and checks how the run ended, the state left in the model and the metrics. The caller can watch
// a run through hooks: Sample receives the phase and the times, and Poll ends the run by returning
// true. The press comes first, then the release up to lift-off, then, when metrics are asked for
// and Flight is left on, the flight to the apex. LiftedOff, the test for leaving the floor, is
// also checked alone at its exact threshold.
TEST(LiftOff, BottomNodeMustClearItsContactHeightBy3mm) {
  TModel m = test::DefaultRing();
  EXPECT_FALSE(LiftedOff(m));  // standing on the floor
  m.Pos[20].Y = HalfThickness + LiftOffClearance;
  EXPECT_FALSE(LiftedOff(m));
  // The next double above the threshold is enough, so the comparison is strict: a node exactly at
  // the threshold still counts as standing.
  m.Pos[20].Y = std::nextafter(m.Pos[20].Y, 1.0);
  EXPECT_TRUE(LiftedOff(m));
}

struct JumpCase {
  double length;
  double apexLow, apexHigh;  // m
};

// GoogleTest finds this by argument lookup and names the length in a failure instead of dumping
// the bytes of the struct.
void PrintTo(const JumpCase& c, std::ostream* os) { *os << "length " << c.length; }

class Jump : public testing::TestWithParam<JumpCase> {};

TEST_P(Jump, SweepRingsLaunchShortlyAfterRelease) {
  TModel m;
  const TParameters run{
      .RingLength = GetParam().length, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce};
  ResetModel(m, run);
  EXPECT_EQ(PressAndRelease(m, run), TRunEnd::LiftedOff);
  // Lift-off comes after the ring has sprung up, not in the first batch.
  EXPECT_GT(m.SimTime, 0.005);
  EXPECT_LT(m.SimTime, 0.060);
  EXPECT_GT(m.CenterVel, 0.0);
  EXPECT_GT(m.ApexEstimate, GetParam().apexLow);
  EXPECT_LT(m.ApexEstimate, GetParam().apexHigh);
  EXPECT_FALSE(m.DisForceOn);
  EXPECT_FALSE(m.StartPosForceOn);
}

// Observing a run measures it without changing it: the same end state bit
// for bit, and metrics that agree with that state.
TEST_P(Jump, MetricsObserveTheRunWithoutChangingIt) {
  const TParameters run{
      .RingLength = GetParam().length, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce};
  TModel plain, observed;
  ResetModel(plain, run);
  observed = plain;
  ASSERT_EQ(PressAndRelease(plain, run), TRunEnd::LiftedOff);

  TJumpMetrics x;
  std::vector<TRunPhase> phases;
  double lastTime = -1;
  bool timesRise = true;
  TRunHooks hooks;
  hooks.SampleEvery = 1000;
  double pressEnd = 0;
  hooks.Sample = [&](TRunPhase phase, const TModel& s, double sinceStart, double sinceRelease) {
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    timesRise = timesRise && sinceStart > lastTime;
    lastTime = sinceStart;
    if (phase == TRunPhase::Press) pressEnd = s.SimTime - sinceRelease;
  };
  ASSERT_EQ(PressAndRelease(observed, run, hooks, &x), TRunEnd::LiftedOff);
  test::ExpectSameState(observed, plain);

  EXPECT_EQ(x.LoadAttached, 0.0);
  EXPECT_EQ(x.LiftoffTime, plain.SimTime);
  EXPECT_EQ(x.LiftoffVel, plain.CenterVel);
  EXPECT_EQ(x.ApexEstimate, plain.ApexEstimate);
  EXPECT_LT(x.MinHeight, 0.0);
  EXPECT_LE(x.MinHeight, x.PressedHeight);
  // The estimate brakes with air drag that the model does not have.
  EXPECT_GE(x.ApexSim, x.ApexEstimate);
  EXPECT_LT(x.ApexSim, x.ApexEstimate * 1.2);
  EXPECT_GT(x.ApexTime, x.LiftoffTime);
  EXPECT_LE(x.KeComLiftoff, x.KeTotalLiftoff);
  EXPECT_GT(x.StoredEnergy, x.KeTotalLiftoff);
  EXPECT_GT(x.Efficiency, 0.3);
  EXPECT_LT(x.Efficiency, 1.0);
  EXPECT_EQ(phases, (std::vector<TRunPhase>{TRunPhase::Press, TRunPhase::Release, TRunPhase::Flight}));
  EXPECT_TRUE(timesRise);
  EXPECT_EQ(pressEnd, PressPhaseEnd(plain));
  EXPECT_NEAR(pressEnd, 1.5001, 1e-9);
  EXPECT_NEAR(lastTime, pressEnd + x.ApexTime, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Jump, testing::Values(JumpCase{1.195, 0.13, 0.17}, JumpCase{0.32, 1.2, 1.35}));

TEST(Jump, RingThatNeverLeavesTheFloorTimesOut) {
  // A load press with no load: nothing presses the ring, so it never jumps.
  TModel m;
  const TParameters run{.RingLength = 0.5, .LoadMass = 0, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::Load};
  ResetModel(m, run);
  int polls = 0;
  EXPECT_EQ(PressAndRelease(m, run, [&](const TModel&) { return ++polls < 0; }), TRunEnd::TimedOut);
  EXPECT_GT(m.SimTime, LiftOffTimeout);
  EXPECT_LT(m.SimTime, LiftOffTimeout + 0.0002);
  EXPECT_GT(polls, 15000);
}

TEST(Jump, NoLiftOffLeavesTheFlightEmpty) {
  TModel m;
  const TParameters run{.RingLength = 0.5, .LoadMass = 0, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::Load};
  ResetModel(m, run);
  TJumpMetrics x;
  EXPECT_EQ(PressAndRelease(m, run, TRunHooks{}, &x), TRunEnd::TimedOut);
  for (double v : {x.LiftoffTime, x.LiftoffVel, x.ApexEstimate, x.ApexSim, x.ApexTime, x.KeComLiftoff, x.KeTotalLiftoff,
                   x.Efficiency})
    EXPECT_TRUE(std::isnan(v));
  EXPECT_FALSE(std::isnan(x.StoredEnergy));
}

TEST(Jump, LoadLeftOnBeforeTheRunIsReported) {
  TModel m;
  const TParameters run{
      .RingLength = 1.195, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce};
  ResetModel(m, TParameters{run.RingLength, 0.05, run.BendCoeff, run.Dissip});
  ToggleLoad(m);
  TJumpMetrics x;
  TRunHooks hooks;
  hooks.Flight = false;
  PressAndRelease(m, run, hooks, &x);
  EXPECT_EQ(x.LoadAttached, 0.05);
  EXPECT_TRUE(std::isnan(x.ApexSim));  // not followed
}

TEST(Jump, LoadModePressesWithTheWeightAndTakesItOff) {
  TModel m = test::DefaultRing();
  const TParameters run{
      .RingLength = 0.255, .LoadMass = 0.12, .BendCoeff = 0.00165, .Dissip = 3900, .Press = TPress::Load};
  bool sawLoad = false;
  const TRunEnd end = PressAndRelease(m, run, [&](const TModel& s) {
    sawLoad = sawLoad || s.AttachedLoad == 0.12;
    return false;
  });
  EXPECT_TRUE(sawLoad);
  EXPECT_EQ(m.AttachedLoad, 0.0);
  EXPECT_FALSE(m.DisForceOn);
  EXPECT_NE(end, TRunEnd::Cancelled);
}

TEST(Jump, PollCanAbandonTheRun) {
  TModel m = test::DefaultRing();
  EXPECT_EQ(
      PressAndRelease(
          m,
          TParameters{.RingLength = 0.5, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce},
          [](const TModel& s) { return s.SimTime > 0.01; }),
      TRunEnd::Cancelled);
  EXPECT_LT(m.SimTime, 0.0102);
}

// The flight to the apex, up to seconds long, answers the poll as promptly
// as the press and the release.
TEST(Jump, PollCanAbandonTheFlight) {
  TModel m;
  const TParameters run{
      .RingLength = 0.32, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce};
  ResetModel(m, run);
  TRunPhase phase = TRunPhase::Press;
  int flightSteps = 0;
  TRunHooks hooks;
  hooks.SampleEvery = 1;
  hooks.Sample = [&](TRunPhase p, const TModel&, double, double) {
    phase = p;
    flightSteps += p == TRunPhase::Flight;
  };
  hooks.Poll = [&](const TModel&) { return phase == TRunPhase::Flight; };
  TJumpMetrics x;
  EXPECT_EQ(PressAndRelease(m, run, hooks, &x), TRunEnd::Cancelled);
  EXPECT_GT(flightSteps, 0);
  EXPECT_LE(flightSteps, StepsFor(m, RunBatchDuration));
}

}  // namespace
}  // namespace ringjump

namespace ringjump {
namespace {

// The press ends at the first test past its time; one that ends at rest
// ends once the ring is at rest, or at that time at the latest, and a run
// says whether its ring was at rest as it was released.
TEST(Jump, ThePressEndsAtItsTimeOrAtRest) {
  struct Case {
    const char* name;
    double length, pressTime;  // m, s
    TPressEnd end;
    double earliest, latest;  // s, of the press
    double atRest;
  };
  const Case cases[] = {
      {"a short ring settles well before 1.5 s", 0.32, 1.5, TPressEnd::Time, 1.5, 1.5002, 1},
      {"and is released as soon as it is at rest", 0.32, 5, TPressEnd::Rest, 0.5, 1.5, 1},
      {"a long ring still rings after 1.5 s", 1.195, 1.5, TPressEnd::Time, 1.5, 1.5002, 0},
      {"and longer than a press of 0.3 s", 1.195, 0.3, TPressEnd::Rest, 0.3, 0.3002, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TParameters run{.RingLength = c.length, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500};
    run.PressTime = c.pressTime;
    run.PressEnd = c.end;
    TModel m;
    ResetModel(m, run);
    TRunHooks hooks;
    hooks.Flight = false;
    // The samples of the press know the release's time only from a press of fixed time.
    hooks.SampleEvery = 1000;
    bool sinceReleaseKnown = true;
    hooks.Sample = [&](TRunPhase phase, const TModel&, double, double sinceRelease) {
      if (phase == TRunPhase::Press) sinceReleaseKnown = !std::isnan(sinceRelease);
    };
    TJumpMetrics x;
    EXPECT_EQ(PressAndRelease(m, run, hooks, &x), TRunEnd::LiftedOff);
    EXPECT_GT(x.PressDuration, c.earliest);
    EXPECT_LE(x.PressDuration, c.latest);
    EXPECT_EQ(x.AtRest, c.atRest);
    EXPECT_GT(x.PressKinetic, 0);
    EXPECT_EQ(sinceReleaseKnown, c.end == TPressEnd::Time);
    if (c.end == TPressEnd::Time) {
      TModel probe = m;
      probe.PressTime = c.pressTime;
      EXPECT_EQ(x.PressDuration, PressPhaseEnd(probe));
    }
  }
}

}  // namespace
}  // namespace ringjump
