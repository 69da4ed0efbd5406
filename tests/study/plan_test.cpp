// Study plans: values from their texts, the runs in plan order, and the
// plans that cannot run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "study/plan.h"
#include "study/sweep_plan.h"
#include "text/number_text.h"

namespace ringjump {
namespace {

// The values of a text, each as the general format writes it.
std::vector<std::string> Texts(TParam p, const std::string& text, const std::string& sep = ".") {
  std::vector<std::string> out;
  for (double v : ParseValues(p, text, sep)) out.push_back(FormatGeneral(v, "."));
  return out;
}

struct ValuesCase {
  TParam parameter;
  const char* text;
  const char* sep;
  std::vector<std::string> values;
};

void PrintTo(const ValuesCase& c, std::ostream* os) { *os << InfoOf(c.parameter).Name << "=" << c.text; }

class PlanValues : public testing::TestWithParam<ValuesCase> {};

TEST_P(PlanValues, ReadAsWritten) {
  const ValuesCase& c = GetParam();
  EXPECT_EQ(Texts(c.parameter, c.text, c.sep), c.values);
}

using P = TParam;
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanValues,
    testing::Values(ValuesCase{P::Bend, "0.05,0.1,0.2", ".", {"0.05", "0.1", "0.2"}},
                    ValuesCase{
                        P::Bend, " 0,05 ; 0,1 ", ",", {"0.05", "0.1"}},  // a comma locale separates by semicolons
                    // from + i step, the end taken when reached within rounding
                    ValuesCase{P::Length, "0.42:0.32:-0.05", ".", {"0.42", "0.37", "0.32"}},
                    ValuesCase{P::Length, "0.3:0.6:0.1", ".", {"0.3", "0.4", "0.5", "0.6"}},
                    ValuesCase{P::Length, "0.3:0.55:0.1", ".", {"0.3", "0.4", "0.5"}},
                    ValuesCase{P::Length, "0.5:0.5:0.1", ".", {"0.5"}},
                    // N spaced evenly in the logarithm, the ends as given
                    ValuesCase{P::Dissip, "100:10000:log:3", ".", {"100", "1000", "10000"}},
                    ValuesCase{P::Dissip, "5000:100:log:2", ".", {"5000", "100"}},
                    ValuesCase{P::Nodes, "20:80:20", ".", {"20", "40", "60", "80"}},
                    ValuesCase{P::Mode, "load,disforce,0,1", ".", {"0", "1", "0", "1"}},
                    ValuesCase{P::Load, "on,off,true,false,1,0", ".", {"1", "0", "1", "0", "1", "0"}}));

// Ten a decade from the first value, up to the last (within rounding). The
// powers come from the C library, so they are held to an ulp or so, not to
// the bit: the record keeps the values a study ran.
TEST(PlanValues, TenADecade) {
  // One decade holds ten steps and so eleven values. From 100 to 5000 is 16.99 steps, so the last
  // value is k = 16, about 3981, and not 5000 itself; that makes 17 values. A falling range
  // divides by the same factor.
  for (const auto& [text, count, first, direction] :
       {std::tuple{"100:1000:log10", 11, 100.0, 1.0}, std::tuple{"100:5000:log10", 17, 100.0, 1.0},
        std::tuple{"1000:100:log10", 11, 1000.0, -1.0}}) {
    const std::vector<double> v = ParseValues(P::Dissip, text, ".");
    // Ends the test on a wrong count, before front() could be called on an empty vector.
    ASSERT_EQ(v.size(), static_cast<std::size_t>(count)) << text;
    for (std::size_t k = 0; k < v.size(); ++k) {
      const double expected = first * std::pow(10.0, direction * static_cast<double>(k) / 10);
      EXPECT_NEAR(v[k], expected, expected * 1e-15) << text << " " << k;
    }
    // The first value is taken as given and not computed, so it is compared exactly.
    EXPECT_EQ(v.front(), first);
  }
}

TEST(PlanValues, SweepIsTheMeasurementsOwnLengths) {
  // The word stands for the list that SweepLengths makes from a default plan, compared double for
  // double, so a study can repeat the lengths of a sweep.
  EXPECT_EQ(ParseValues(P::Length, "sweep", "."), SweepLengths(TSweepPlan{}));
}

struct BadCase {
  const char* assignment;
  const char* message;  // a part of the error
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.assignment; }

class BadPlans : public testing::TestWithParam<BadCase> {};

TEST_P(BadPlans, NameTheParameterBeforeAnythingRuns) {
  TStudyPlan plan;
  try {
    // The error has to come from adding the axis, before the plan is asked for a run. An exception
    // of another type is not caught below and fails the test as well.
    AddAxis(plan, GetParam().assignment, ".");
    FAIL() << "no error";
  } catch (const PlanError& e) {
    // Only a part of the message is compared, so the wording around it can change without touching
    // the table.
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPlans,
    testing::Values(
        BadCase{"stiffness=1,2", "'stiffness' is no parameter of a study"},
        BadCase{"settle=on,off", "every press runs under the settling damping"}, BadCase{"bend", "is not NAME=VALUES"},
        BadCase{"bend=", "bend: no values"}, BadCase{"bend=0.1,,0.2", "an empty value"},
        BadCase{"bend=0.1,x", "'x' is not a valid"}, BadCase{"length=0.5,0,1", "length: 0 is not above 0 m"},
        BadCase{"length=0.3:0.6:-0.1", "towards its last"}, BadCase{"length=0.3:0.6:0", "towards"},
        BadCase{"nodes=20,41", "not an even whole number"}, BadCase{"nodes=20.5", "even whole"},
        BadCase{"dt=1e-9", "dt: 1E-9 s is not from 5E-8 to 5E-6 s"}, BadCase{"dissip=0:100:log10", "above 0"},
        BadCase{"dissip=1:100:log:0", "not a count"}, BadCase{"dissip=1:100:log", "needs its count"},
        BadCase{"dissip=1:2:3:4", "is not FROM:TO:STEP"}, BadCase{"mode=load:disforce:1", "names"},
        BadCase{"mode=push", "'push' is not load, disforce, 0 or 1"},
        BadCase{"mode=2", "'2' is not load, disforce, 0 or 1"}, BadCase{"load=maybe", "'maybe' is not on or off"},
        BadCase{"bend=sweep", "only the length"}, BadCase{"bend=1:2000000:1", "more than 1000000"}));

TEST(Plan, RunsAreTheProductInOrderTheLastAxisFastest) {
  TStudyPlan plan;
  AddAxis(plan, "length=0.5,0.4", ".");
  AddAxis(plan, "mode=load,disforce", ".");
  AddAxis(plan, "bend=0.1,0.2,0.3", ".");
  // Fixed parameters apply to all runs and do not multiply their number.
  FixParameter(plan, "nodes=20", ".");
  FixParameter(plan, "load=on", ".");
  // 2 lengths, 2 modes and 3 bends make 12 runs. Run 5 is 0 * 6 + 1 * 3 + 2: the first length, the
  // second mode, the third bend. Run 6 is where the length moves on and the faster axes start
  // again.
  ASSERT_EQ(plan.Runs(), 12u);
  const TRunJob first = plan.Run(0), sixth = plan.Run(5), seventh = plan.Run(6), last = plan.Run(11);
  EXPECT_EQ(first.Params.RingLength, 0.5);
  EXPECT_EQ(first.Params.Press, TPress::Load);
  EXPECT_EQ(first.Params.BendCoeff, 0.1);
  EXPECT_EQ(sixth.Params.Press, TPress::DisForce);
  EXPECT_EQ(sixth.Params.BendCoeff, 0.3);
  EXPECT_EQ(seventh.Params.RingLength, 0.4);
  EXPECT_EQ(seventh.Params.BendCoeff, 0.1);
  EXPECT_EQ(last.Params.RingLength, 0.4);
  EXPECT_EQ(last.Params.Press, TPress::DisForce);
  EXPECT_EQ(last.Params.BendCoeff, 0.3);
  // Fixed, and the measurement's where neither varied nor fixed.
  EXPECT_EQ(last.Resolution.Nodes, 20);
  EXPECT_EQ(last.Resolution.TimeStep, kDefaultTimeStep);
  EXPECT_EQ(last.Params.Dissip, kMeasurementParameters.Dissip);
  EXPECT_EQ(last.Params.LoadMass, kMeasurementParameters.LoadMass);
  // The load toggle hangs the run's load from the start; the DisForce is off.
  EXPECT_EQ(last.AttachedLoad, kMeasurementParameters.LoadMass);
  EXPECT_FALSE(last.DisForceOn);
}

TEST(Plan, WithoutAxesItIsOneRunOfTheFixedValues) {
  TStudyPlan plan;
  FixParameter(plan, "length=0.32", ".");
  // With no axis the product is empty and counts as 1, not 0.
  ASSERT_EQ(plan.Runs(), 1u);
  // Comparing the whole parameter set shows that what is not fixed equals what a default sweep
  // uses at this length.
  EXPECT_EQ(plan.Run(0).Params, ParametersAt(TSweepPlan{}, 0.32));
}

TEST(Plan, AParameterIsVariedOrFixedOnce) {
  // Varying and fixing the same parameter is tried in both orders, because either call may be the
  // one that finds the clash.
  const struct {
    std::vector<std::pair<bool, const char*>> steps;  // (vary?, assignment)
    const char* message;
  } cases[] = {{{{true, "bend=0.1,0.2"}, {true, "bend=0.3"}}, "bend: varied twice"},
               {{{true, "bend=0.1,0.2"}, {false, "bend=0.3"}}, "bend: both varied and fixed"},
               {{{false, "bend=0.3"}, {true, "bend=0.1,0.2"}}, "bend: both varied and fixed"},
               {{{false, "bend=0.3"}, {false, "bend=0.4"}}, "bend: fixed twice"},
               {{{false, "bend=0.3,0.4"}}, "a fixed parameter takes one value"}};
  for (const auto& c : cases) {
    // A fresh plan for each case, so that steps of an earlier case cannot cause the error.
    TStudyPlan plan;
    try {
      for (const auto& [vary, assignment] : c.steps)
        vary ? AddAxis(plan, assignment, ".") : FixParameter(plan, assignment, ".");
      // Unlike FAIL, this does not return, so the remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const PlanError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Plan, MoreThanAMillionRunsIsRefused) {
  TStudyPlan plan;
  AddAxis(plan, "bend=1:1000:1", ".");
  AddAxis(plan, "dissip=1:1000:1", ".");  // exactly a million
  // 1000 * 1000 runs reach the limit exactly, and the limit itself is allowed.
  EXPECT_EQ(plan.Runs(), MaxStudyRuns);
  // Two more values would double the product to 2000000; the axis is refused when it is added, not
  // when the runs are asked for.
  EXPECT_THROW(AddAxis(plan, "weight=1,2", "."), PlanError);
}

TEST(Plan, EqualWhenItRunsTheSameRuns) {
  TStudyPlan a, b;
  AddAxis(a, "bend=0.1,0.2", ".");
  AddAxis(b, "bend=0.1,0.2", ".");
  // Plans compare by the runs they produce, not by how they were written, so giving a default
  // explicitly makes no difference.
  FixParameter(b, "weight=500", ".");  // the default, given
  EXPECT_TRUE(a == b);
  FixParameter(a, "dissip=400", ".");
  EXPECT_FALSE(a == b);
  TStudyPlan c;
  // The same values in another order give the same runs at other positions, and that makes the
  // plans unequal.
  AddAxis(c, "bend=0.2,0.1", ".");
  EXPECT_FALSE(c == b);
}

}  // namespace
}  // namespace ringjump
