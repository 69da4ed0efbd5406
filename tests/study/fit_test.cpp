// The fit of the model to measured jumps: problems refused before any run,
// the constants recovered from the model's own jumps, honest intervals,
// rows that cannot tell parameters apart, and runs that fail on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "study/fit.h"
#include "study/parameters.h"
#include "study/runner.h"
#include "study/study.h"

namespace ringjump {
namespace {

// A ring that runs in a tenth of a second and whose apex is smooth in its
// constants: a 1 kg load on a coarse ring pressed for 0.3 s (longer rings and
// heavier loads chatter at the release; see docs/fitting.md).
TRunJob QuickRing(double length) {
  TRunValues v = MeasurementValues();
  v[IndexOf(TParam::Length)] = length;
  v[IndexOf(TParam::Mode)] = ParseValue(TParam::Mode, "load", ".");
  v[IndexOf(TParam::Weight)] = 1.0;
  v[IndexOf(TParam::Nodes)] = 20;
  v[IndexOf(TParam::Dt)] = 4e-6;
  v[IndexOf(TParam::PressTime)] = 0.3;
  return JobOf(v);
}

const std::vector<double> kLengths = {0.30, 0.32, 0.34, 0.36, 0.38};
constexpr double kBend = 0.14, kDissip = 500;

double ApexOf(TRunJob job, double bend, double dissip) {
  InfoOf(TParam::Bend).Set(job, bend);
  InfoOf(TParam::Dissip).Set(job, dissip);
  const std::atomic<bool> stop{false};
  const TRunOutcome run = MeasureRun(job, TMeasureOptions{}, stop);
  return ReportedMetrics(run, *StatusOf(run)).ApexSim;
}

// The rings' jumps at the true constants, as a measurement would give them.
TFitProblem MeasuredProblem(const std::vector<double>& lengths) {
  TFitProblem p;
  for (double length : lengths) {
    p.Rows.push_back(QuickRing(length));
    p.Measured.push_back(ApexOf(p.Rows.back(), kBend, kDissip));
  }
  p.Result = TResult::ApexSim;
  p.Free = {{TParam::Bend, 0.05, 0.3, 0.1}, {TParam::Dissip, 100, 2000, 800}};
  return p;
}

TEST(FitProblem, WhatCannotBeFittedIsRefusedBeforeAnyRun) {
  struct Case {
    const char* what;
    void (*spoil)(TFitProblem&);
    const char* message;
  };
  const Case cases[] = {
      {"no free parameter", [](TFitProblem& p) { p.Free.clear(); }, "no free parameter"},
      {"a whole number",
       [](TFitProblem& p) {
         p.Free[0] = {TParam::Nodes, 20, 40, 30};
       },
       "nodes cannot be free"},
      {"a choice",
       [](TFitProblem& p) {
         p.Free[0] = {TParam::Mode, 0, 1, 0};
       },
       "mode cannot be free"},
      {"free twice",
       [](TFitProblem& p) {
         p.Free[1] = {TParam::Bend, 0.1, 0.2, 0.15};
       },
       "bend is free twice"},
      {"reversed bounds",
       [](TFitProblem& p) {
         p.Free[0] = {TParam::Bend, 0.3, 0.05, 0.1};
       },
       "bend: the bounds"},
      {"empty bounds",
       [](TFitProblem& p) {
         p.Free[0] = {TParam::Bend, 0.1, 0.1, 0.1};
       },
       "bend: the bounds"},
      {"a bound out of range",
       [](TFitProblem& p) {
         p.Free[1] = {TParam::Dissip, -5, 100, 50};
       },
       "dissip: the bound -5"},
      {"a start outside", [](TFitProblem& p) { p.Free[0].Start = 0.4; }, "bend: the start 0.4"},
      {"a flag", [](TFitProblem& p) { p.Result = TResult::AtRest; }, "a flag"},
      {"a time on a grid", [](TFitProblem& p) { p.Result = TResult::LiftoffTime; }, "no slope"},
      {"fewer rows than free", [](TFitProblem& p) { p.Rows.resize(1), p.Measured.resize(1); },
       "1 measured rows cannot pin down 2"},
      {"a measurement that is no number", [](TFitProblem& p) { p.Measured[1] = std::nan(""); }, "row 2"},
      {"sigma zero",
       [](TFitProblem& p) {
         p.Sigma = {1, 1, 0};
       },
       "row 3: sigma 0"},
      {"sigma negative",
       [](TFitProblem& p) {
         p.Sigma = {-1, 1, 1};
       },
       "row 1: sigma -1"},
      {"sigmas fewer than rows", [](TFitProblem& p) { p.Sigma = {1}; }, "differ in number"},
  };
  for (const Case& c : cases) {
    TFitProblem p;
    p.Rows = {QuickRing(0.3), QuickRing(0.32), QuickRing(0.34)};
    p.Measured = {0.3, 0.4, 0.5};
    p.Free = {{TParam::Bend, 0.05, 0.3, 0.1}, {TParam::Dissip, 100, 2000, 800}};
    c.spoil(p);
    try {
      CheckFitProblem(p);
      ADD_FAILURE() << c.what << ": taken";
    } catch (const FitError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(FitProblem, StepsFollowTheResultsRoughness) {
  EXPECT_GT(DifferenceStep(TResult::LiftoffVel), DifferenceStep(TResult::ApexSim));
  EXPECT_GT(DifferenceStep(TResult::ApexSim), 0);
}

// The model's own jumps give back the constants that made them, to the
// digits the search stops at, whatever the number of workers.
TEST(FitRuns, TheModelsOwnJumpsGiveBackItsConstants) {
  const TFitProblem p = MeasuredProblem(kLengths);
  TFitOptions one;
  one.Jobs = 1;
  TFitOptions many;
  many.Jobs = 3;
  const TFitResult a = Fit(p, one), b = Fit(p, many);
  ASSERT_EQ(a.Status, TFitStatus::Converged) << a.Why;
  EXPECT_NEAR(a.Best[0], kBend, kBend * 1e-5);
  EXPECT_NEAR(a.Best[1], kDissip, kDissip * 1e-4);
  EXPECT_LT(a.Chi2, 1e-12);
  EXPECT_EQ(a.Dof, kLengths.size() - 2);
  EXPECT_TRUE(a.Failed.empty());
  // Bit for bit the same search on one worker or three.
  EXPECT_EQ(a.Best, b.Best);
  EXPECT_EQ(a.StdError, b.StdError);
  EXPECT_EQ(a.Iterations, b.Iterations);
  EXPECT_EQ(a.ModelRuns, b.ModelRuns);
  EXPECT_EQ(a.Model, b.Model);
  for (std::size_t r = 0; r < kLengths.size(); ++r) {
    EXPECT_EQ(a.RowStatus[r], "ok");
    EXPECT_NEAR(a.Model[r], p.Measured[r], 1e-9);
  }
}

// With a known noise on the measurements, the 95 % intervals hold the true
// constants in about 95 % of the fits: of 20 noisy measurements, at least 17
// (a binomial 95 % coverage falls below 17 of 20 with 1.6 % chance).
TEST(FitRuns, IntervalsHoldTheTruthAsOftenAsTheySay) {
  const TFitProblem exact = MeasuredProblem(kLengths);
  constexpr double kSigma = 0.005;  // m
  int bendHeld = 0, dissipHeld = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    TFitProblem p = exact;
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> noise(0.0, kSigma);
    for (double& m : p.Measured) m += noise(engine);
    p.Sigma.assign(p.Rows.size(), kSigma);
    p.Free[0].Start = kBend;  // near the truth, as a careful user starts: fewer runs
    p.Free[1].Start = kDissip;
    TFitOptions o;
    o.Jobs = 4;
    const TFitResult r = Fit(p, o);
    ASSERT_TRUE(r.Status == TFitStatus::Converged)
        << "seed " << seed << ": " << FitStatusName(r.Status) << " " << r.Why;
    EXPECT_DOUBLE_EQ(r.IntervalFactor, 1.959963984540054);
    bendHeld += std::fabs(r.Best[0] - kBend) <= r.IntervalFactor * r.StdError[0];
    dissipHeld += std::fabs(r.Best[1] - kDissip) <= r.IntervalFactor * r.StdError[1];
  }
  EXPECT_GE(bendHeld, 17);
  EXPECT_GE(dissipHeld, 17);
}

// Two measurements of one ring cannot tell its stiffness from its damping:
// the fit says so rather than giving two numbers.
TEST(FitRuns, OneRingMeasuredTwiceIsNotIdentifiable) {
  TFitProblem p = MeasuredProblem({0.34, 0.34});
  TFitOptions o;
  o.Jobs = 2;
  const TFitResult r = Fit(p, o);
  EXPECT_EQ(r.Status, TFitStatus::NotIdentifiable);
  EXPECT_FALSE(r.Why.empty());
}

// A search pushed towards a strip so soft that its rings fold meets runs
// that give no apex: they are listed, and the best point is one whose runs
// all ran.
TEST(FitRuns, RunsThatFailOnTheWayAreListed) {
  TFitProblem p = MeasuredProblem({0.30, 0.34});
  p.Measured = {3.0, 4.0};  // far higher than any stable ring jumps
  p.Free = {{TParam::StretchModulus, 1e5, 1e12, 1718800}};
  TFitOptions o;
  o.Jobs = 2;
  o.MaxIterations = 8;
  const TFitResult r = Fit(p, o);
  ASSERT_FALSE(r.Failed.empty());
  for (const TFailedRun& f : r.Failed) {
    EXPECT_FALSE(f.Status.empty());
    EXPECT_NE(f.Status, "ok");
  }
  for (std::size_t row = 0; row < p.Rows.size(); ++row) EXPECT_TRUE(std::isfinite(r.Model[row])) << row;
}

}  // namespace
}  // namespace ringjump
