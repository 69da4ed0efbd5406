// Sampled designs and the sensitivity estimators: the strata of a Latin
// hypercube, the same points for a seed, Saltelli's design in its run order,
// the indices of a function whose indices are known, and the plans that
// cannot be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "study/design.h"
#include "study/plan.h"
#include "study/sensitivity.h"
#include "text/number_text.h"

namespace ringjump {
namespace {

TDesign Design(TDesignKind kind, std::size_t count, std::vector<TRange> ranges,
               std::optional<std::uint64_t> seed = std::nullopt) {
  TDesign d;
  d.Kind = kind;
  d.Count = count;
  d.Seed = seed;
  d.Ranges = std::move(ranges);
  return d;
}

std::string Shortest(double v) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

const std::vector<TRange> kBendDissip = {{TParam::Bend, 0.1, 0.18}, {TParam::Dissip, 300, 800}};

TEST(Design, LatinHypercubeHasOnePointInEachStratumOfEachRange) {
  for (const std::uint64_t seed : {0, 7, 12345}) {
    const auto points = DesignPoints(Design(TDesignKind::Lhs, 64, kBendDissip, seed));
    ASSERT_EQ(points.size(), 64U);
    for (std::size_t i = 0; i < kBendDissip.size(); ++i) {
      const TRange& r = kBendDissip[i];
      std::set<long> strata;
      for (const auto& p : points) {
        ASSERT_GE(p[i], r.Lo);
        ASSERT_LT(p[i], r.Hi);
        strata.insert(static_cast<long>(std::floor((p[i] - r.Lo) / (r.Hi - r.Lo) * 64)));
      }
      EXPECT_EQ(strata.size(), 64U) << "seed " << seed << ", range " << i;
    }
  }
}

TEST(Design, LogRangesAreStratifiedInTheLogarithm) {
  const TRange r{TParam::Dissip, 100, 10000, true};
  const auto points = DesignPoints(Design(TDesignKind::Lhs, 10, {r}, 3));
  std::set<long> decades;
  for (const auto& p : points) decades.insert(static_cast<long>(std::floor(std::log10(p[0] / 100) / 2 * 10)));
  EXPECT_EQ(decades.size(), 10U);
}

// The generators are fixed: a change of engine, distribution or order of
// draws would change every design made so far, so the first values are
// pinned here.
TEST(Design, TheSamePointsForTheSameSeed) {
  const auto a = UnitPoints(TDesignKind::Lhs, 4, 2, 7), b = UnitPoints(TDesignKind::Lhs, 4, 2, 7);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, UnitPoints(TDesignKind::Lhs, 4, 2, 8));
  const auto sobol = UnitPoints(TDesignKind::Sobol, 4, 3, std::nullopt);
  const std::vector<std::vector<double>> expected = {
      {0.5, 0.5, 0.5}, {0.75, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.375, 0.375, 0.625}};
  EXPECT_EQ(sobol, expected);
  std::vector<std::string> texts;
  for (const auto& p : a)
    for (double u : p) texts.push_back(Shortest(u));
  const std::vector<std::string> pinned = {"0.4729782941781191", "0.6889362586850242", "0.03531789080094671",
                                           "0.3990471951946083", "0.5137732896259858", "0.09936136360393348",
                                           "0.9581307451328614", "0.8271321791568684"};
  EXPECT_EQ(texts, pinned);
}

TEST(Design, SaltelliRunsAreAThenBThenAWithEachColumnOfB) {
  const auto points = DesignPoints(Design(TDesignKind::Saltelli, 3, kBendDissip));
  ASSERT_EQ(points.size(), 3U * 4);
  for (std::size_t j = 0; j < 3; ++j) {
    const auto& a = points[j * 4];
    const auto& b = points[j * 4 + 1];
    EXPECT_EQ(points[j * 4 + 2], (std::vector<double>{b[0], a[1]}));
    EXPECT_EQ(points[j * 4 + 3], (std::vector<double>{a[0], b[1]}));
    // (The sequence's first point is the cube's centre in every dimension, so A_0 is B_0.)
    if (j > 0) {
      EXPECT_NE(a, b);
    }
  }
}

TEST(Design, EntryValuesAreTheDigitsARunReads) {
  for (const auto& p : DesignPoints(Design(TDesignKind::Sobol, 20, kBendDissip))) {
    EXPECT_EQ(p[0], ThroughEntry(p[0]));
    EXPECT_EQ(p[1], ThroughEntry(p[1]));
  }
}

struct BadDesign {
  const char* why;
  TDesign design;
  const char* message;
};

TEST(Design, RefusesWhatCannotBeMade) {
  const TRange nodes{TParam::Nodes, 12, 80};
  const std::vector<BadDesign> cases = {
      {"no count", Design(TDesignKind::Lhs, 0, kBendDissip, 1), "from 1 to"},
      {"no range", Design(TDesignKind::Lhs, 4, {}, 1), "at least one range"},
      {"a range twice", Design(TDesignKind::Sobol, 4, {kBendDissip[0], kBendDissip[0]}), "bend: has two ranges"},
      {"a whole parameter", Design(TDesignKind::Sobol, 4, {nodes}), "only a real parameter"},
      {"a hypercube without seed", Design(TDesignKind::Lhs, 4, kBendDissip), "needs a seed"},
      {"a sequence with a seed", Design(TDesignKind::Sobol, 4, kBendDissip, 3), "takes no seed"},
      {"a range out of bounds", Design(TDesignKind::Sobol, 4, {{TParam::Dissip, -1, 5}}), "dissip: -1 is not"},
      {"too many runs", Design(TDesignKind::Saltelli, 300000, kBendDissip), "more than 1000000 runs"},
  };
  for (const BadDesign& c : cases) {
    try {
      DesignPoints(c.design);
      ADD_FAILURE() << c.why << ": made";
    } catch (const PlanError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.why << ": " << e.what();
    }
  }
}

TEST(Design, ParsesSamplesAndRanges) {
  EXPECT_EQ(ParseSample("lhs:64").Count, 64U);
  EXPECT_EQ(ParseSample(" sobol:8 ").Kind, TDesignKind::Sobol);
  const TRange log = ParseRange("dissip=100:5000:log", ".");
  EXPECT_EQ(log, (TRange{TParam::Dissip, 100, 5000, true}));
  EXPECT_EQ(ParseRange("bend=0,1:0,18", ","), (TRange{TParam::Bend, 0.1, 0.18, false}));
  for (const char* bad : {"lhs", "lhs:", "lhs:0", "lhs:2.5", "grid:4", "sobol:1e9"})
    EXPECT_THROW(ParseSample(bad), PlanError) << bad;
  for (const char* bad : {"bend", "bend=0.2:0.1", "bend=0.1", "bend=0.1:0.2:0.3", "dissip=0:5:log", "nodes=12:40",
                          "mode=0:1", "size=1:2", "bend=a:0.2"})
    EXPECT_THROW(ParseRange(bad, "."), PlanError) << bad;
}

TEST(PlanPoints, RunsThePointsInOrderWithTheRestFixed) {
  TStudyPlan plan;
  FixParameter(plan, TParam::Length, 0.5);
  AddPoints(plan, {TParam::Bend, TParam::Weight}, {{0.1, 2}, {0.2, 1}, {0.15, 3}});
  ASSERT_EQ(plan.Runs(), 3U);
  EXPECT_TRUE(plan.Varies(TParam::Bend));
  EXPECT_EQ(plan.ValuesOf(1)[IndexOf(TParam::Bend)], 0.2);
  EXPECT_EQ(plan.ValuesOf(2)[IndexOf(TParam::Weight)], 3);
  EXPECT_EQ(plan.ValuesOf(2)[IndexOf(TParam::Length)], 0.5);
  TStudyPlan other = plan;
  EXPECT_EQ(plan, other);
  other.Points[2][0] = 0.16;
  EXPECT_FALSE(plan == other);
  EXPECT_THROW(AddAxis(plan, TParam::Dissip, {1, 2}), PlanError);
}

TEST(PlanPoints, RefusesPointsThatCannotRun) {
  const auto refused = [](std::vector<TParam> params, std::vector<std::vector<double>> points, const char* message) {
    TStudyPlan plan;
    FixParameter(plan, TParam::Length, 0.5);
    try {
      AddPoints(plan, std::move(params), std::move(points));
      ADD_FAILURE() << message << ": taken";
    } catch (const PlanError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  };
  refused({TParam::Bend}, {}, "no points");
  refused({TParam::Bend, TParam::Bend}, {{0.1, 0.1}}, "bend: given twice");
  refused({TParam::Length}, {{0.4}}, "length: both given by the points and fixed");
  refused({TParam::Bend}, {{0.1}, {0.1, 2}}, "point 2 has 2 values, not 1");
  refused({TParam::Nodes}, {{40}, {41}}, "point 2: nodes: 41 is not");
}

// The Ishigami function, whose indices are known in closed form.
double Ishigami(double x1, double x2, double x3) {
  return std::sin(x1) + 7 * std::sin(x2) * std::sin(x2) + 0.1 * std::pow(x3, 4) * std::sin(x1);
}

std::vector<double> IshigamiRuns(std::size_t n) {
  const double pi = std::numbers::pi;
  // Any real parameters serve as the three ranges: only the unit points matter.
  const std::vector<TRange> unit = {
      {TParam::StretchModulus, 1, 2}, {TParam::PressTime, 1, 2}, {TParam::DisForceDepth, 0, 1}};
  std::vector<double> f;
  for (const auto& u : DesignPoints(Design(TDesignKind::Saltelli, n, unit))) {
    // Back to [0, 1) from each range, then to [-pi, pi).
    const double x1 = -pi + 2 * pi * (u[0] - 1), x2 = -pi + 2 * pi * (u[1] - 1), x3 = -pi + 2 * pi * u[2];
    f.push_back(Ishigami(x1, x2, x3));
  }
  return f;
}

TEST(Sensitivity, IshigamiIndicesAreTheKnownOnes) {
  const TSensitivity s = SaltelliIndices(IshigamiRuns(4096), 3);
  ASSERT_EQ(s.Status, TSensitivityStatus::Ok);
  EXPECT_EQ(s.Samples, 4096U);
  EXPECT_EQ(s.LeftOut, 0U);
  const double first[] = {0.314, 0.442, 0.0}, total[] = {0.558, 0.442, 0.244};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(s.Indices[i].First, first[i], 0.02) << "S" << i + 1;
    EXPECT_NEAR(s.Indices[i].Total, total[i], 0.02) << "ST" << i + 1;
    EXPECT_LE(s.Indices[i].FirstLo, s.Indices[i].First);
    EXPECT_GE(s.Indices[i].FirstHi, s.Indices[i].First);
    EXPECT_LE(s.Indices[i].TotalLo, s.Indices[i].Total);
    EXPECT_GE(s.Indices[i].TotalHi, s.Indices[i].Total);
    EXPECT_LT(s.Indices[i].TotalHi - s.Indices[i].TotalLo, 0.1);
  }
}

TEST(Sensitivity, SamplesWithoutAValueAreLeftOutWholeAndCounted) {
  std::vector<double> f = IshigamiRuns(200);
  const TSensitivity all = SaltelliIndices(f, 3);
  // Three samples lose one run each: they leave, and 1.5 % is within the 5 % allowed.
  f[5 * 0 + 1] = std::nan("");
  f[5 * 10 + 3] = INFINITY;
  f[5 * 199 + 4] = std::nan("");
  const TSensitivity some = SaltelliIndices(f, 3);
  EXPECT_EQ(some.LeftOut, 3U);
  EXPECT_EQ(some.Status, TSensitivityStatus::Ok);
  EXPECT_TRUE(std::isfinite(some.Indices[0].First));
  EXPECT_NE(some.Indices[0].First, all.Indices[0].First);
  // Beyond the share allowed the indices are still given, marked unreliable.
  for (std::size_t j = 20; j < 40; ++j) f[5 * j] = std::nan("");
  EXPECT_EQ(SaltelliIndices(f, 3).Status, TSensitivityStatus::Unreliable);
  EXPECT_EQ(SaltelliIndices(f, 3, {.MaxLeftOut = 0.2}).Status, TSensitivityStatus::Ok);
}

TEST(Sensitivity, AnOutputThatDoesNotVaryHasNoIndices) {
  const std::vector<double> flat(std::size_t{5} * 10, 1.25);
  const TSensitivity s = SaltelliIndices(flat, 3);
  EXPECT_EQ(s.Status, TSensitivityStatus::NoVariance);
  EXPECT_TRUE(std::isnan(s.Indices[0].First));
  std::vector<double> none(std::size_t{5} * 10, std::nan(""));
  EXPECT_EQ(SaltelliIndices(none, 3).Status, TSensitivityStatus::TooFewSamples);
  EXPECT_EQ(SaltelliIndices(none, 3).LeftOut, 10U);
  EXPECT_THROW(SaltelliIndices(flat, 4), std::invalid_argument);
}

// A parameter the output does not read has both indices exactly 0.
TEST(Sensitivity, AParameterWithoutEffectHasNoIndex) {
  std::vector<double> f = IshigamiRuns(64);
  // Make the output ignore x3: its AB_3 run equals A.
  for (std::size_t j = 0; j < 64; ++j) f[j * 5 + 4] = f[j * 5];
  const TSensitivity s = SaltelliIndices(f, 3);
  EXPECT_EQ(s.Indices[2].First, 0.0);
  EXPECT_EQ(s.Indices[2].Total, 0.0);
  EXPECT_EQ(s.Indices[2].TotalHi, 0.0);
}

}  // namespace
}  // namespace ringjump
