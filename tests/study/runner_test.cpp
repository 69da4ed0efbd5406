// The sweep engine: runs on worker threads handed back in sweep order,
// stopping and abandoning.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "../model/fixtures.h"
#include "model/ring_batch.h"
#include "study/runner.h"
#include "study/sweep_plan.h"

namespace ringjump {
namespace {

using namespace std::chrono_literals;

// Measures a list of runs on worker threads and compares what comes back with MeasureRun called
// directly. Start launches the workers and returns an error text, empty on success. Next waits up
// to the given time and hands back the next outcome in the order of the jobs, or nothing if it is
// not ready. StopStarting lets runs in progress finish, Abandon cuts them short, and both still
// yield an outcome for each job.
TMeasureOptions Quick() {
  TMeasureOptions o;
  o.Flight = false;
  return o;
}

const std::vector<TParameters> kRuns = {
    {.RingLength = 0.345, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce},
    {.RingLength = 0.32, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce},
    {.RingLength = 0.37, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce}};

TEST(SweepRunner, HandsBackEveryRunInOrderAsASerialRunWouldEndIt) {
  TSweepRunner runner(JobsAt(kRuns, {}), Quick());
  ASSERT_EQ(runner.Start(2), "");
  EXPECT_EQ(runner.Workers(), 2u);
  const std::atomic<bool> never = false;
  for (const TParameters& run : kRuns) {
    std::optional<TRunOutcome> r;
    while (!(r = runner.Next(100ms))) {
    }
    EXPECT_EQ(r->Job.Params.RingLength, run.RingLength);
    EXPECT_EQ(r->End, TRunEnd::LiftedOff);
    const TRunOutcome serial = MeasureRun({run, {}}, Quick(), never);
    EXPECT_TRUE(test::SameBits(r->Model.Pos, serial.Model.Pos));
    EXPECT_EQ(r->Metrics.ApexEstimate, serial.Metrics.ApexEstimate);
  }
  EXPECT_FALSE(runner.Next(0ms));
}

TEST(SweepRunner, StopStartingLetsTheRunningFinishAndCancelsTheRest) {
  // More runs than two workers' batches hold: each worker takes a batch's
  // worth at once, and the rest wait. Batched runs start longest first of
  // those the two batches' lanes hold (RunCost); runs that record their
  // series start in sweep order.
  std::vector<TParameters> runs;
  while (runs.size() < 4u * TRingBatch::PreferredLanes() + 1) runs.insert(runs.end(), kRuns.begin(), kRuns.end());
  for (const bool batched : {true, false}) {
    SCOPED_TRACE(batched ? "batched" : "recording series");
    TMeasureOptions options = Quick();
    if (!batched) options.SeriesEvery = 1000;
    TSweepRunner runner(JobsAt(runs, {}), options);
    runner.Start(2);
    std::this_thread::sleep_for(50ms);  // both workers have taken their runs, which take some 0.5 s
    runner.StopStarting();
    std::vector<TRunEnd> ends;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      std::optional<TRunOutcome> r;
      while (!(r = runner.Next(50ms))) {
      }
      ends.push_back(r->End);
    }
    // The runs under way finish; the others are cancelled. Those that
    // finish are the first in sweep order, or among the first that fill
    // both batches.
    const auto finished = std::count(ends.begin(), ends.end(), TRunEnd::LiftedOff);
    EXPECT_GE(finished, 2);
    const auto lanes = 2 * static_cast<std::size_t>(TRingBatch::PreferredLanes());
    EXPECT_LE(finished, batched ? static_cast<std::ptrdiff_t>(lanes) : 2);
    EXPECT_EQ(std::count(ends.begin(), ends.end(), TRunEnd::Cancelled),
              static_cast<std::ptrdiff_t>(runs.size()) - finished);
    const std::size_t ahead = batched ? static_cast<std::size_t>(finished) + lanes : finished;
    EXPECT_EQ(std::count(ends.begin(), ends.begin() + std::min(ahead, runs.size()), TRunEnd::LiftedOff), finished);
  }
}

TEST(SweepRunner, AbandonEndsRunsInProgressPromptly) {
  TSweepRunner runner(JobsAt(kRuns, {}), Quick());
  runner.Start(2);
  std::this_thread::sleep_for(50ms);
  const auto start = std::chrono::steady_clock::now();
  runner.Abandon();
  // The third job, which two workers had not yet reached, also comes back as cancelled.
  for (int k = 0; k < 3; ++k) {
    std::optional<TRunOutcome> r;
    while (!(r = runner.Next(50ms))) {
    }
    EXPECT_EQ(r->End, TRunEnd::Cancelled);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(SweepRunner, AFaultIsReportedWithItsTimeAndPhase) {
  const std::atomic<bool> never = false;
  // 41 nodes is odd, which stops the run before any arithmetic, so there is a text but no fault
  // kind.
  const TRunOutcome odd = MeasureRun({kRuns[0], {41, 1e-6}}, Quick(), never);
  EXPECT_NE(odd.Fault, "");
  EXPECT_FALSE(odd.FaultKind);  // no arithmetic fault: the ring cannot be built
  // A ring of length 0 fails in its first calculations, hence a fault in the press at time 0.
  const TRunOutcome zero = MeasureRun({ParametersAt(TSweepPlan{}, 0.0), {}}, Quick(), never);
  EXPECT_EQ(zero.Fault, "Invalid floating point operation");
  EXPECT_EQ(zero.FaultKind, TFpFault::Invalid);
  EXPECT_TRUE(zero.FaultInPress);
  EXPECT_EQ(zero.FaultTime, 0.0);
}

}  // namespace
}  // namespace ringjump
