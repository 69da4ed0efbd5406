// Runs measured on a shared batch of rings against each run measured alone:
// the same outcome, field for field and bit for bit, whatever the phase the
// other lanes are in, for runs that fault, fail to reset or need a ring of
// another size.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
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

TEST(BatchedRuns, EachOutcomeAsMeasuredAlone) {
  // Coarse time steps keep the runs short.
  const TResolution coarse{40, 4e-6};
  std::vector<TRunJob> jobs;
  for (double length : {0.345, 0.32, 0.37, 0.4})
    for (TPress press : {TPress::DisForce, TPress::Load})
      jobs.push_back(
          {{.RingLength = length, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = press}, coarse});
  jobs.push_back({ParametersAt(TSweepPlan{}, 0.0), coarse});  // faults in its first step
  jobs.push_back({{.RingLength = 0.345, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce},
                  {80, 4e-6}});  // another size: alone
  jobs.push_back({{.RingLength = 0.345, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce},
                  {41, 4e-6}});  // no ring at all
  jobs.push_back({{.RingLength = 0.35, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce},
                  {40, 5e-6}});  // its own time step
  jobs.push_back({{.RingLength = 0.33, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::Load},
                  coarse,
                  true,
                  300,
                  true});  // toggles left on
  // Another strip, DisForce and press beside the others' lanes; a press that
  // ends at rest, at its own time.
  TParameters other{.RingLength = 0.36, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500};
  other.StretchModulus = 3e6;
  other.DisForceFraction = 0.2;
  other.DisForceScale = 3;
  other.PressTime = 0.8;
  jobs.push_back({other, coarse});
  TParameters rest{.RingLength = 0.34, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500};
  rest.PressEnd = TPressEnd::Rest;
  rest.PressTime = 2;
  jobs.push_back({rest, coarse});
  const std::atomic<bool> never = false;
  // Fewer lanes than runs (SSE2's batch of four), and more.
  for (const auto& [way, flight] : {std::pair{"sse2", false}, std::pair{"", true}}) {
    TMeasureOptions options;
    options.Flight = flight;
    std::size_t next = 0;
    std::map<std::size_t, TRunOutcome> outcomes;
    MeasureBatched(
        4,
        [&]() -> std::optional<std::pair<std::size_t, const TRunJob*>> {
          if (next == jobs.size()) return std::nullopt;
          const std::size_t i = next++;
          return std::make_pair(i, &jobs[i]);
        },
        options, never, [&](std::size_t i, TRunOutcome o) { outcomes.emplace(i, std::move(o)); }, way);
    ASSERT_EQ(outcomes.size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "run " << i << (flight ? " with flight" : ""));
      ExpectSameOutcome(outcomes.at(i), MeasureRun(jobs[i], options, never));
    }
  }
}

TEST(BatchedRuns, AStopCancelsEveryLane) {
  std::vector<TRunJob> jobs(
      3,
      TRunJob{{.RingLength = 0.345, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce}, {}});
  const std::atomic<bool> stop = true;
  std::size_t next = 0;
  std::vector<TRunEnd> ends;
  MeasureBatched(
      2,
      [&]() -> std::optional<std::pair<std::size_t, const TRunJob*>> {
        if (next == jobs.size()) return std::nullopt;
        const std::size_t i = next++;
        return std::make_pair(i, &jobs[i]);
      },
      TMeasureOptions{}, stop, [&](std::size_t, const TRunOutcome& o) { ends.push_back(o.End); });
  EXPECT_EQ(ends, std::vector<TRunEnd>(3, TRunEnd::Cancelled));
}

}  // namespace
}  // namespace ringjump
