// Arithmetic faults raise errors; the model stays usable afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures.h"
#include "laws_on_model.h"
#include "model/arith/fault.h"
#include "model/physics/observables.h"
#include "model/ring.h"
#include "model/step/stages.h"

namespace ringjump {
namespace {

using test::StretchForce;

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

INSTANTIATE_TEST_SUITE_P(Cases, Faults,
                         testing::Values(FaultCase{"ZeroLength",
                                                   [](TModel& m) {
                                                     ResetModel(m, TParameters{0, 0.12, 0.00165, 3900});
                                                   },
                                                   [](TModel& m) { StepModel(m); }, "Invalid floating point operation"},
                                         FaultCase{"LoadCancellingNodeMass",
                                                   [](TModel& m) { m.AttachedLoad = -m.NodeMass; },
                                                   [](TModel& m) { StepModel(m); }, "Floating point division by zero"},
                                         // The first faulting operation names the kind, not the flags that
                                         // pile up later in the step.
                                         FaultCase{"CoincidentNodes", [](TModel& m) { m.Pos[6] = m.Pos[5]; },
                                                   [](TModel& m) { StepModel(m); }, "Floating point division by zero"},
                                         FaultCase{"FarFlungNode",
                                                   [](TModel& m) {
                                                     m.Pos[7] = {1e200, 1e200};
                                                   },
                                                   [](TModel& m) { StepModel(m); }, "Floating point overflow"},

                                         FaultCase{"ApexAfterZeroLengthReset",
                                                   [](TModel& m) {
                                                     ResetModel(m, TParameters{0, 0.12, 0.00165, 3900});
                                                   },
                                                   [](TModel& m) {
                                                     ComputeHeight(m);
                                                     ComputeCenterVel(m);
                                                     ComputeApexEstimate(m);
                                                   },
                                                   "Invalid floating point operation"}),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A faulting step stops at its first faulting operation: the force passes
// before it have added into Acc, nothing after it has, and Pos, Vel and the
// clock are as the step found them.
struct PartialStepCase {
  const char* name;
  int node;   // the node moved onto its neighbour or far away
  TVec2 pos;  // where it is put (relative to node - 1 when `onNeighbour`)
  bool onNeighbour;
  int segmentsDone;  // stretch segments (i, i + 1) that completed before the fault
};

void PrintTo(const PartialStepCase& c, std::ostream* os) { *os << c.name; }

class PartialStep : public testing::TestWithParam<PartialStepCase> {};

TEST_P(PartialStep, ArraysHoldWhatTheStepWroteBeforeTheFault) {
  const PartialStepCase& c = GetParam();
  TModel start = test::DefaultRing();
  start.Pos[c.node] = c.onNeighbour ? start.Pos[c.node - 1] : c.pos;

  // What the step writes up to the fault: gravity everywhere, the mirror
  // slots, and the stretch segments before the faulting one.
  TModel expected = start;
  laws::SetGravity(laws::TModelNodes<double>(expected));
  UpdateMirrorSlots(expected);
  for (int i = 0; i < c.segmentsDone; ++i) StretchForce(expected, i, i + 1);

  for (TStepFunction step : {StepModelReference, StepModel}) {
    TModel m = start;
    EXPECT_THROW(step(m), ArithmeticError);
    test::ExpectSameState(m, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PartialStep,
                         testing::Values(PartialStepCase{"CoincidentNodes", 6, {}, true, 5},
                                         PartialStepCase{"FarFlungNode", 7, {1e200, 1e200}, false, 6}),
                         [](const testing::TestParamInfo<PartialStepCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Faults, UnstableRingOverflowsBeforeItMakesNaN) {
  // Its last step raises invalid as well, but an overflow comes first.
  TModel m;
  ResetModel(m, TParameters{0.05, 0.12, 0.00165, 5000});
  try {
    for (int k = 0; k < 1000; ++k) StepModel(m);
    FAIL() << "no error";
  } catch (const ArithmeticError& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
  EXPECT_NEAR(m.SimTime, 0.000142, 1e-9);
}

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
