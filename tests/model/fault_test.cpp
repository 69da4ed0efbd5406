// Arithmetic faults raise errors; the model stays usable afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures.h"
#include "model/fpcheck.h"
#include "model/observables.h"
#include "model/step.h"

namespace ringjump {
namespace {

struct FaultCase {
  const char* name;
  std::function<void(TModel&)> setup;  // on a default ring
  std::function<void(TModel&)> action;
  const char* message;  // nullptr: any of the three faults
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, RaiseNamedErrorAndLeaveTheModelUsable) {
  TModel m = test::DefaultRing();
  GetParam().setup(m);
  const double t0 = m.SimTime;
  try {
    GetParam().action(m);
    FAIL() << "no error";
  } catch (const ArithmeticError& e) {
    if (GetParam().message) {
      EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
  }
  EXPECT_EQ(m.SimTime, t0);  // a failing step does not advance the clock

  // A fresh reset with sound values works again, with no stale fault flag.
  m.AttachedLoad = 0;
  ResetModel(m, test::kWindowDefaults);
  EXPECT_NO_THROW(StepBatch(m));
  EXPECT_NO_THROW(ComputeHeight(m));
  EXPECT_NO_THROW(ComputeCenterVel(m));
  EXPECT_NO_THROW(ComputeApexEstimate(m));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Faults,
    testing::Values(
        FaultCase{"ZeroLength", [](TModel& m) { ResetModel(m, TParameters{0, 0.12, 0.00165, 3900}); },
                  [](TModel& m) { StepModel(m); }, "Invalid floating point operation"},
        FaultCase{"LoadCancellingNodeMass", [](TModel& m) { m.AttachedLoad = -m.NodeMass; },
                  [](TModel& m) { StepModel(m); }, nullptr},
        FaultCase{"CoincidentNodes", [](TModel& m) { m.Pos[6] = m.Pos[5]; }, [](TModel& m) { StepModel(m); },
                  nullptr},
        FaultCase{"FarFlungNode", [](TModel& m) { m.Pos[7] = {1e200, 1e200}; }, [](TModel& m) { StepModel(m); },
                  nullptr},
        FaultCase{"ApexAfterZeroLengthReset", [](TModel& m) { ResetModel(m, TParameters{0, 0.12, 0.00165, 3900}); },
                  [](TModel& m) {
                    ComputeHeight(m);
                    ComputeCenterVel(m);
                    ComputeApexEstimate(m);
                  },
                  "Invalid floating point operation"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(Faults, EachFlagIsNamed) {
  volatile double big = 1e300, zero = 0.0, one = 1.0;
  const struct {
    std::function<void()> work;
    const char* message;
  } cases[] = {{[&] { big = big * big; }, "Floating point overflow"},
               {[&] { one = one / zero; }, "Floating point division by zero"},
               {[&] { one = zero / zero; }, "Invalid floating point operation"}};
  for (const auto& c : cases) {
    try {
      FpChecked(c.work);
      ADD_FAILURE() << c.message;
    } catch (const ArithmeticError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(Faults, UnderflowAndInexactPass) {
  TModel m = test::DefaultRing();
  m.Vel[4] = {1e-310, 0};  // subnormal arithmetic underflows
  EXPECT_NO_THROW(StepModel(m));
  EXPECT_NO_THROW(FpChecked([] {
    volatile double tiny = 1e-308;
    volatile double r = tiny / 1e10;
    (void)r;
  }));
}

}  // namespace
}  // namespace ringjump
