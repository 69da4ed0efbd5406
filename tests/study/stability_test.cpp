// The guard on resolutions: which it refuses, the step it names, and, found
// by running rings, the margin between its limit and nonsense.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

#include "model/ring.h"
#include "study/guard.h"
#include "study/runner.h"
#include "study/study.h"

namespace ringjump {
namespace {

constexpr TParameters kWindow = kWindowParameters;
TParameters Measurement(double length) {
  TParameters p = kMeasurementParameters;
  p.RingLength = length;
  return p;
}

struct GuardCase {
  const char* name;
  TParameters params;
  TResolution resolution;
  bool refused;
};

TEST(Guard, RefusesResolutionsBeyondTheStableStep) {
  const GuardCase cases[] = {
      // The model's own resolution is never refused; its runs are checked one by one.
      {"default resolution, any damping", {0.255, 0.12, 0.00165, 1e6}, {}, false},
      {"window at 80 nodes, 0.5 us", kWindow, {80, 5e-7}, false},
      {"window at 88 nodes, 1 us (overflows)", kWindow, {88, 1e-6}, true},
      {"window at 40 nodes, 5 us", kWindow, {40, 5e-6}, true},
      {"window at 400 nodes, the smallest step", kWindow, {400, kMinTimeStep}, true},
      {"0.67 m at 160 nodes, 1 us", Measurement(0.67), {160, 1e-6}, false},
      // Does not overflow, but ends its press with 13 % too much energy.
      {"0.67 m at 320 nodes, 1 us", Measurement(0.67), {320, 1e-6}, true},
      {"0.67 m at 320 nodes, 0.5 us", Measurement(0.67), {320, 5e-7}, false},
      // Reports a jump from a ring that blew up (pressed height +3 m).
      {"0.595 m at 200 nodes, 5 us", Measurement(0.595), {200, 5e-6}, true},
      {"1.195 m, ramp law at 40 nodes, 1 us", Measurement(1.195), {40, 1e-6, TBendLaw::Ramp}, false},
      // The ramp's band is far stiffer than the law beyond it.
      {"1.195 m, ramp law at 320 nodes, 1 us", Measurement(1.195), {320, 1e-6, TBendLaw::Ramp}, true},
      {"1.195 m, notch law at 320 nodes, 1 us", Measurement(1.195), {320, 1e-6}, false},
  };
  for (const GuardCase& c : cases) {
    const auto refused = RefusedResolution(c.params, c.resolution, ".");
    EXPECT_EQ(refused.has_value(), c.refused) << c.name << ": " << refused.value_or("");
  }
}

TEST(Guard, NamesAStepItAcceptsAndAStepJustAboveTheLimitIsRefused) {
  for (const auto& [params, nodes] : {std::pair{Measurement(0.67), 320}, std::pair{kWindow, 80},
                                      std::pair{Measurement(0.32), 160}, std::pair{Measurement(0.595), 200}}) {
    const TResolution r{nodes, kMaxTimeStep};
    const auto refused = RefusedResolution(params, r, ".");
    ASSERT_TRUE(refused) << nodes;
    const std::string named = refused->substr(refused->rfind("is ") + 3);
    const double step = std::stod(named);
    EXPECT_FALSE(RefusedResolution(params, {nodes, step}, ".")) << *refused;
    EXPECT_TRUE(RefusedResolution(params, {nodes, StableTimeStep(params, r) * 1.01}, ".")) << *refused;
  }
}

TJumpMetrics RunAt(const TParameters& p, TResolution r) {
  std::atomic<bool> stop{false};
  const TRunOutcome out = MeasureRun({p, r}, TMeasureOptions{}, stop);
  EXPECT_EQ(out.Fault, "");
  return out.Metrics;
}

// The limit's margin, found by running the ring that showed the problem: at
// the limit the jump agrees with one at half of it; at twice the limit the
// stored energy is far off, though nothing overflows.
TEST(StabilityMargin, AtTheLimitTheJumpHoldsAndAtTwiceItItDoesNot) {
  const TParameters p = Measurement(0.67);
  const double limit = StableTimeStep(p, {320, 1e-6});
  const TJumpMetrics fine = RunAt(p, {320, limit / 2}), at = RunAt(p, {320, limit}), twice = RunAt(p, {320, 2 * limit});
  EXPECT_NEAR(at.ApexSim, fine.ApexSim, 0.005 * fine.ApexSim);
  EXPECT_NEAR(at.StoredEnergy, fine.StoredEnergy, 0.01 * fine.StoredEnergy);
  EXPECT_GT(std::fabs(twice.StoredEnergy - fine.StoredEnergy), 0.05 * fine.StoredEnergy);
}

// Whole runs that are no jump of an elastic ring, found by the run's own
// checks at the model's resolution, where the guard does not apply.
TEST(RunsThatMadeNoJump, AreFoldedOrUnstable) {
  struct Case {
    const char* name;
    TRunJob job;
    TRunStatus status;
  };
  TRunJob loadLeftOn{Measurement(0.32), {}};
  loadLeftOn.LoadOn = true;  // the window's load toggle left on before a measurement
  loadLeftOn.AttachedLoad = 500;
  TParameters pumping = Measurement(0.67);
  pumping.Dissip = -2;  // a damping that feeds the ring energy
  const Case cases[] = {
      {"a load left on under the DisForce", loadLeftOn, TRunStatus::Folded},
      {"negative damping", {pumping, {}}, TRunStatus::Unstable},
      {"the measurement's ring", {Measurement(0.67), {}}, TRunStatus::Ok},
      {"the window's ring pressed by its load",
       {{.RingLength = 0.255, .LoadMass = 0.12, .BendCoeff = 0.00165, .Dissip = 3900, .Press = TPress::Load}, {}},
       TRunStatus::Ok},
  };
  std::atomic<bool> stop{false};
  for (const Case& c : cases) {
    const TRunOutcome out = MeasureRun(c.job, TMeasureOptions{}, stop);
    EXPECT_EQ(StatusOf(out), c.status) << c.name;
  }
}

}  // namespace
}  // namespace ringjump
