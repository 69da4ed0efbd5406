// The sweep's lengths: a running subtraction, and its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "study/sweep_plan.h"
#include "text/number_text.h"

namespace ringjump {
namespace {

TEST(SweepLengths, ThirtySixLengthsByRunningSubtraction) {
  const auto lengths = SweepLengths(TSweepPlan{});
  ASSERT_EQ(lengths.size(), 36u);
  const char* expected[] = {"1.195",
                            "1.17",
                            "1.145",
                            "1.12",
                            "1.095",
                            "1.07",
                            "1.045",
                            "1.02",
                            "0.995000000000001",
                            "0.970000000000001",
                            "0.945000000000001",
                            "0.920000000000001",
                            "0.895000000000001",
                            "0.870000000000001",
                            "0.845000000000001",
                            "0.820000000000001",
                            "0.795",
                            "0.77"};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(FormatGeneral(lengths[i], "."), expected[i]) << i;
  EXPECT_EQ(FormatGeneral(lengths[34], "."), "0.345");
  EXPECT_EQ(FormatGeneral(lengths[35], "."), "0.32");
  TSweepPlan one;
  one.From = 0.2;  // below `to`: the first run still happens
  EXPECT_EQ(SweepLengths(one).size(), 1u);
}

struct LengthsCase {
  double from, to, step;
  std::vector<const char*> lengths;  // all of them, or the first and the last when `count` is set
  std::size_t count = 0;
};

void PrintTo(const LengthsCase& c, std::ostream* os) { *os << c.from << " to " << c.to << " by " << c.step; }

class SweepBounds : public testing::TestWithParam<LengthsCase> {};

TEST_P(SweepBounds, ATypedBoundIsRunDespiteTheRounding) {
  const LengthsCase& c = GetParam();
  TSweepPlan plan;
  plan.From = c.from;
  plan.To = c.to;
  plan.Step = c.step;
  std::vector<std::string> got;
  for (double v : SweepLengths(plan)) got.push_back(FormatGeneral(v, "."));
  if (c.count == 0) {
    EXPECT_EQ(got, std::vector<std::string>(c.lengths.begin(), c.lengths.end()));
  } else {
    ASSERT_EQ(got.size(), c.count);
    EXPECT_EQ(got.front(), c.lengths.front());
    EXPECT_EQ(got.back(), c.lengths.back());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepBounds,
                         testing::Values(
                             // The running subtraction leaves 0.45 and 0.1 a hair below the bound.
                             LengthsCase{0.5, 0.45, 0.025, {"0.5", "0.475", "0.45"}},
                             LengthsCase{0.3, 0.1, 0.1, {"0.3", "0.2", "0.1"}},
                             LengthsCase{0.4521, 0.2641, 0.001, {"0.4521", "0.2641"}, 189},
                             // A bound between two lengths, and one a tiny but real distance below a length.
                             LengthsCase{0.5, 0.46, 0.025, {"0.5", "0.475"}},
                             LengthsCase{0.5, 0.450000001, 0.025, {"0.5", "0.475"}},
                             // The measurement's drift above the grid keeps its 36 runs and the last length.
                             LengthsCase{1.195, 0.3, 0.025, {"1.195", "0.32"}, 36},
                             LengthsCase{10, 0.3, 0.001, {"10", "0.300000000000103"}, 9701},
                             // A bound near zero: a length that is zero but for the rounding is not run.
                             LengthsCase{0.5, 1e-300, 0.025, {"0.5", "0.0249999999999998"}, 20}));

TEST(SweepLengths, StopsAfterTheMostRunsWhenThePlanDoesNotEnd) {
  for (double step : {0.0, -0.025, 1e-20, 1e-7}) {
    TSweepPlan plan;
    plan.Step = step;
    EXPECT_EQ(SweepLengths(plan).size(), MaxSweepRuns + 1) << step;
  }
  TSweepPlan most;
  most.From = 1;
  most.To = 1 - (MaxSweepRuns - 1) * 0.0000001;
  most.Step = 0.0000001;
  EXPECT_EQ(SweepLengths(most).size(), MaxSweepRuns);
}

TEST(SweepPlan, EachRunHasThePlansParametersAtItsLength) {
  const TSweepPlan plan;
  const TParameters p = ParametersAt(plan, 0.5);
  EXPECT_EQ(p.RingLength, 0.5);
  EXPECT_EQ(p.LoadMass, kMeasurementParameters.LoadMass);
  EXPECT_EQ(p.BendCoeff, kMeasurementParameters.BendCoeff);
  EXPECT_EQ(p.Dissip, kMeasurementParameters.Dissip);
  EXPECT_EQ(p.Press, TPress::DisForce);
}

}  // namespace
}  // namespace ringjump
