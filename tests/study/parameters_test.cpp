// The parameter table: each row reaches its own field of a run, the names
// and columns are each one parameter's, and the checks say what is wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "study/parameters.h"
#include "study/results.h"

namespace ringjump {
namespace {

// A value of p other than its measurement value, that p can take.
double OtherValue(const TParamInfo& info, double measurement) {
  switch (info.Type) {
    case TParamType::Choice:
    case TParamType::Toggle: return measurement == 0 ? 1.0 : 0.0;
    case TParamType::Whole: return measurement + 2;
    case TParamType::Real: break;
  }
  // Halfway towards the upper end where there is one, else up by a half.
  const double up = std::isfinite(info.Range.Max) ? (measurement + info.Range.Max) / 2 : measurement * 1.5 + 1;
  return up == measurement ? measurement / 2 : up;
}

// Every row sets and reads a field of its own: setting one parameter to
// another value changes that one alone, and reads back exactly.
TEST(ParameterTable, EachRowReachesItsOwnField) {
  const TRunValues base = MeasurementValues();
  for (const TParamInfo& info : Parameters()) {
    TRunValues v = base;
    v[IndexOf(info.Id)] = OtherValue(info, base[IndexOf(info.Id)]);
    ASSERT_TRUE(Allowed(info.Id, v[IndexOf(info.Id)])) << info.Name;
    const TRunValues back = ValuesOf(JobOf(v));
    for (const TParamInfo& other : Parameters())
      EXPECT_EQ(back[IndexOf(other.Id)], v[IndexOf(other.Id)]) << info.Name << " set, " << other.Name << " read";
  }
}

TEST(ParameterTable, NamesAndColumnsAreEachOnesAndNotAResultsColumn) {
  std::set<std::string> names, columns;
  for (const TParamInfo& info : Parameters()) {
    EXPECT_EQ(ParamNamed(info.Name), info.Id) << info.Name;
    EXPECT_TRUE(names.insert(info.Name).second) << info.Name;
    EXPECT_TRUE(columns.insert(info.Column).second) << info.Column;
    EXPECT_FALSE(ResultNamed(info.Column)) << info.Column;
    if (info.Alias) {
      EXPECT_FALSE(ParamNamed(info.Alias)) << info.Alias;  // only the command line reads it
    }
  }
  EXPECT_FALSE(ParamNamed("lenght"));
}

// The named sets are the model's, and a run's values as the window and the
// measurement start from them.
TEST(ParameterTable, NamedSetsAreTheModelsOwn) {
  const TRunJob window = JobOf(WindowValues()), measurement = JobOf(MeasurementValues());
  EXPECT_EQ(window.Params, kWindowParameters);
  EXPECT_EQ(measurement.Params, kMeasurementParameters);
  EXPECT_EQ(window.Resolution, TResolution{});
  EXPECT_FALSE(measurement.LoadOn);
  EXPECT_EQ(measurement.Params.PressTime, 1.5);
  EXPECT_EQ(measurement.Params.StretchModulus, 1718800.0);
  EXPECT_EQ(measurement.Params.DisForceFraction, 0.3333);
  EXPECT_EQ(measurement.Params.DisForceScale, 5.0);
}

// The load toggle hangs the weight as its entry gives it back, also a
// weight of 0, which hangs nothing but is still the toggle on.
TEST(ParameterTable, TheLoadToggleHangsTheWeight) {
  TRunValues v = MeasurementValues();
  v[IndexOf(TParam::Weight)] = 0.1 + 0.2;
  v[IndexOf(TParam::Load)] = 1;
  const TRunJob on = JobOf(v);
  EXPECT_TRUE(on.LoadOn);
  EXPECT_EQ(on.AttachedLoad, 0.3);  // 15 digits, as the entry has it
  v[IndexOf(TParam::Weight)] = 0;
  EXPECT_EQ(ValuesOf(JobOf(v))[IndexOf(TParam::Load)], 1.0);
}

struct CheckCase {
  TParam parameter;
  double value;
  const char* message;  // empty: allowed
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << InfoOf(c.parameter).Name << "=" << c.value; }

class ParameterChecks : public testing::TestWithParam<CheckCase> {};

TEST_P(ParameterChecks, SayWhatIsWrong) {
  const CheckCase& c = GetParam();
  if (*c.message == '\0') {
    EXPECT_NO_THROW(CheckValue(c.parameter, c.value));
    return;
  }
  try {
    CheckValue(c.parameter, c.value);
    FAIL() << "no error";
  } catch (const PlanError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterChecks,
    testing::Values(CheckCase{TParam::Length, 0, "length: 0 is not above 0 m"},
                    CheckCase{TParam::Dt, 1e-9, "dt: 1E-9 s is not from 5E-8 to 5E-6 s"},
                    CheckCase{TParam::Nodes, 41, "nodes: 41 is not an even whole number from 12 to 400"},
                    CheckCase{TParam::Mode, 2, "mode: 2 is not 0 (load) or 1 (disforce)"},
                    CheckCase{TParam::Load, 0.5, "load: 0.5 is not 1 (on) or 0 (off)"},
                    CheckCase{TParam::Bend, INFINITY, "bend: Inf is not a finite number"},
                    CheckCase{TParam::BendLaw, 2, "bend_law: 2 is not 0 (notch) or 1 (ramp)"},
                    CheckCase{TParam::RampWidth, 0, "ramp_width: 0 is not above 0 and at most 100"},
                    CheckCase{TParam::RampWidth, 100, ""},
                    CheckCase{TParam::StretchModulus, -1, "stretch_modulus: -1 is not above 0 Pa"},
                    CheckCase{TParam::PressTime, 0, "press_time: 0 is not above 0 and at most 100 s"},
                    CheckCase{TParam::PressTime, 100, ""}, CheckCase{TParam::PressEnd, 1, ""},
                    CheckCase{TParam::DisForceDepth, 1.5, "disforce_depth: 1.5 is not from 0 to 1"},
                    CheckCase{TParam::DisForceDepth, 1, ""},
                    CheckCase{TParam::DisForceScale, -0.1, "disforce_scale: -0.1 is not at least 0 N m"},
                    CheckCase{TParam::DisForceScale, 0, ""}));

TEST(ParameterTable, TextsOfChoicesAndToggles) {
  EXPECT_EQ(ParseValue(TParam::PressEnd, "rest", "."), 1.0);
  EXPECT_EQ(ParseValue(TParam::BendLaw, "notch", "."), 0.0);
  EXPECT_EQ(ParseValue(TParam::Mode, "1", "."), 1.0);  // the press by its place: 0 load, 1 the DisForce
  EXPECT_EQ(ParseValue(TParam::Mode, "0", "."), 0.0);
  // Any other number would pass for the DisForce unseen.
  EXPECT_THROW(ParseValue(TParam::Mode, "7", "."), PlanError);
  EXPECT_THROW(ParseValue(TParam::Mode, "0.5", "."), PlanError);
  EXPECT_THROW(ParseValue(TParam::BendLaw, "1", "."), PlanError);
  EXPECT_THROW(ParseValue(TParam::PressEnd, "never", "."), PlanError);
  EXPECT_EQ(ParseValue(TParam::PressTime, "2,5", ","), 2.5);
  EXPECT_EQ(ValueText(TParam::PressEnd, 1), "rest");
  EXPECT_EQ(ValueText(TParam::Load, 0), "off");
  EXPECT_EQ(ValueText(TParam::PressTime, 2.5, ","), "2,5");
  // The ramp's width means something only with the ramp law.
  TRunValues v = MeasurementValues();
  EXPECT_FALSE(Applies(TParam::RampWidth, v));
  v[IndexOf(TParam::BendLaw)] = 1;
  EXPECT_TRUE(Applies(TParam::RampWidth, v));
}

}  // namespace
}  // namespace ringjump
