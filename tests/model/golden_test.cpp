// Pins the result of a long loaded run to the last bit: any change in the
// order of operations anywhere in the step shows here.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "model/physics/observables.h"
#include "model/ring.h"

namespace ringjump {
namespace {

TEST(Golden, LoadedRingAfter100000Steps) {
  TModel m = test::DefaultRing();
  ToggleLoad(m);
  for (int k = 0; k < 100000; ++k) StepModel(m);
  ComputeHeight(m);
  ComputeCenterVel(m);
  ComputeApexEstimate(m);
  EXPECT_EQ(m.SimTime, 0x1.999999999afefp-4);     // the running sum of 1e-6, not 0.1
  EXPECT_EQ(m.Height, -0x1.4ebee58b26ef8p-6);     // -0.020431255496631245 m
  EXPECT_EQ(m.CenterVel, -0x1.01850f8078603p-2);  // -0.2514841482316969 m/s
  EXPECT_EQ(m.ApexEstimate, -0x1.19f1736fdba6ep-6);
}

}  // namespace
}  // namespace ringjump
