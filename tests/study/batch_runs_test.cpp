// Runs measured on batches of rings by workers that share one queue, against
// each run measured alone: the same outcome, field for field and bit for
// bit, whatever the phase the other lanes are in and whichever worker steps
// a run, for runs that fault, fail to reset or need a ring of another size;
// and the queue's order and the lanes it keeps full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <vector>

#include "../model/fixtures.h"
#include "study/batch_runs.h"
#include "study/results.h"
#include "study/sweep_plan.h"

namespace ringjump {
namespace {

bool Same(double a, double b) { return test::SameBits(a, b) || (std::isnan(a) && std::isnan(b)); }

void ExpectSameOutcome(const TRunOutcome& a, const TRunOutcome& b) {
  EXPECT_EQ(a.End, b.End);
  EXPECT_EQ(a.Fault, b.Fault);
  EXPECT_EQ(a.FaultKind, b.FaultKind);
  EXPECT_TRUE(Same(a.FaultTime, b.FaultTime));
  EXPECT_EQ(a.FaultInPress, b.FaultInPress);
  const TJumpMetrics &x = a.Metrics, &y = b.Metrics;
  for (const TResultInfo& r : Results()) EXPECT_TRUE(Same(x.*r.Field, y.*r.Field)) << r.Column;
  EXPECT_EQ(x.Folded, y.Folded);
  EXPECT_EQ(x.Unstable, y.Unstable);
  test::ExpectSameState(a.Model, b.Model);
}

// A mixed set: rings of four node counts and both bend laws beside the
// 40-node ones, runs that fault, fail to reset or take their own time step,
// toggles left on, other strips and presses. Coarse time steps and short
// presses keep the runs short.
std::vector<TRunJob> MixedJobs() {
  const TResolution coarse{40, 4e-6};
  const TParameters base{.RingLength = 0.345,
                         .LoadMass = 500,
                         .BendCoeff = 0.14,
                         .Dissip = 500,
                         .Press = TPress::DisForce,
                         .PressTime = 0.3};
  std::vector<TRunJob> jobs;
  for (double length : {0.345, 0.32, 0.37, 0.4})
    for (TPress press : {TPress::DisForce, TPress::Load}) {
      TParameters p = base;
      p.RingLength = length;
      p.Press = press;
      jobs.push_back({p, coarse});
    }
  jobs.push_back({ParametersAt(TSweepPlan{}, 0.0), coarse});  // faults in its first step
  for (const std::int32_t nodes : {12, 14, 80, 12, 80}) jobs.push_back({base, {nodes, 4e-6}});  // other sizes
  jobs.push_back({base, {40, 4e-6, TBendLaw::Ramp, 2}});                                        // another law
  jobs.push_back({base, {41, 4e-6}});                                                           // no ring at all
  jobs.push_back({base, {80, 2e-6}});  // faults later, at 80 nodes
  TParameters own = base;
  own.RingLength = 0.35;
  jobs.push_back({own, {40, 5e-6}});  // its own time step
  TParameters left = base;
  left.RingLength = 0.33;
  left.Press = TPress::Load;
  jobs.push_back({left, coarse, true, 300, true});  // toggles left on
  // Another strip, DisForce and press beside the others' lanes; a press that
  // ends at rest, at its own time.
  TParameters other = base;
  other.RingLength = 0.36;
  other.StretchModulus = 3e6;
  other.DisForceFraction = 0.2;
  other.DisForceScale = 3;
  other.PressTime = 0.8;
  jobs.push_back({other, coarse});
  TParameters rest = base;
  rest.RingLength = 0.34;
  rest.PressEnd = TPressEnd::Rest;
  rest.PressTime = 2;
  jobs.push_back({rest, coarse});
  return jobs;
}

TEST(BatchedRuns, EachOutcomeAsMeasuredAlone) {
  const std::vector<TRunJob> jobs = MixedJobs();
  const std::atomic<bool> never = false;
  std::map<bool, std::vector<TRunOutcome>> alone;
  for (const bool flight : {false, true}) {
    TMeasureOptions options;
    options.Flight = flight;
    for (const TRunJob& job : jobs) alone[flight].push_back(MeasureRun(job, options, never));
  }
  // Fewer lanes than runs (SSE2's batch of four), and more; one worker, and
  // several that hand runs under way to each other.
  struct TCase {
    const char* Way;
    bool Flight;
    std::size_t Workers;
  };
  for (const TCase& c : {TCase{"sse2", false, 1}, TCase{"", true, 1}, TCase{"sse2", true, 3}, TCase{"", false, 4}}) {
    SCOPED_TRACE(testing::Message() << (*c.Way ? c.Way : "widest") << (c.Flight ? " with flight, " : ", ") << c.Workers
                                    << " workers");
    TMeasureOptions options;
    options.Flight = c.Flight;
    std::mutex mutex;
    std::map<std::size_t, TRunOutcome> outcomes;
    const TShareCounts counts = MeasureBatched(
        jobs, 4, options, never,
        [&](std::size_t i, TRunOutcome o) {
          std::lock_guard lock(mutex);
          EXPECT_TRUE(outcomes.emplace(i, std::move(o)).second) << "run " << i << " twice";
        },
        c.Way, c.Workers);
    ASSERT_EQ(outcomes.size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "run " << i);
      ExpectSameOutcome(outcomes.at(i), alone[c.Flight][i]);
    }
    // While runs wait to start, every ring that can join its worker's batch
    // is in it.
    EXPECT_EQ(counts.AloneWhileQueued, 0);
    EXPECT_GT(counts.LaneSteps, 0);
    if (c.Workers == 1) {
      EXPECT_EQ(counts.Handoffs, 0);
    }
  }
}

TEST(BatchedRuns, RunsStartLongestFirst) {
  // A share for seven workers of one lane each looks seven runs ahead; with
  // one of them at work, each run ends before the next starts, so the runs
  // end in the order they start. The shorter ring flies longer, more nodes
  // and a finer time step cost more; equal costs keep their order.
  const TParameters p{.RingLength = 0.6,
                      .LoadMass = 500,
                      .BendCoeff = 0.14,
                      .Dissip = 500,
                      .Press = TPress::DisForce,
                      .PressTime = 0.05};
  TParameters shorter = p;
  shorter.RingLength = 0.4;
  TParameters longPress = p;
  longPress.PressTime = 0.2;
  const std::vector<TRunJob> jobs = {{p, {40, 4e-6}}, {shorter, {40, 4e-6}},   {p, {60, 4e-6}},      {p, {40, 4e-6}},
                                     {p, {40, 2e-6}}, {longPress, {40, 4e-6}}, {shorter, {12, 4e-6}}};
  std::vector<std::size_t> ended;
  const std::atomic<bool> never = false;
  TRunShare share(
      jobs, TMeasureOptions{}, never, [&](std::size_t i, const TRunOutcome&) { ended.push_back(i); }, jobs.size(), 1);
  share.Work(0);
  EXPECT_EQ(ended, (std::vector<std::size_t>{4, 2, 5, 1, 0, 3, 6}));
}

TEST(BatchedRuns, RunCostRanksRunsAsTheirSteps) {
  // The steps a run takes (its press, then the release to the apex) against
  // the cost the queue orders it by: over ring lengths and bends, the
  // estimate never puts a run clearly shorter ahead of a longer one.
  const std::atomic<bool> never = false;
  std::vector<std::pair<double, double>> costAndTime;
  for (const double length : {0.32, 0.5, 0.8, 1.195})
    for (const double bend : {0.1, 0.18}) {
      const TRunJob job{
          {.RingLength = length, .LoadMass = 500, .BendCoeff = bend, .Dissip = 500, .Press = TPress::DisForce},
          {40, 4e-6}};
      const TRunOutcome o = MeasureRun(job, TMeasureOptions{}, never);
      ASSERT_EQ(o.End, TRunEnd::LiftedOff);
      costAndTime.emplace_back(RunCost(job, true), o.Metrics.PressDuration + o.Metrics.ApexTime);
    }
  for (const auto& [costA, timeA] : costAndTime)
    for (const auto& [costB, timeB] : costAndTime)
      if (costA > costB) {
        EXPECT_GT(timeA, timeB - 0.05) << costA << " " << costB;
      }
}

TEST(BatchedRuns, AStopCancelsEveryLane) {
  const std::vector<TRunJob> jobs(
      3,
      TRunJob{{.RingLength = 0.345, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce}, {}});
  const std::atomic<bool> stop = true;
  std::vector<TRunEnd> ends;
  MeasureBatched(jobs, 2, TMeasureOptions{}, stop, [&](std::size_t, const TRunOutcome& o) { ends.push_back(o.End); });
  EXPECT_EQ(ends, std::vector<TRunEnd>(3, TRunEnd::Cancelled));
}

}  // namespace
}  // namespace ringjump
