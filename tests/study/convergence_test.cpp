// Richardson extrapolation of results at three resolutions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "study/convergence.h"

namespace ringjump {
namespace {

// Feeds RichardsonEstimate step sizes with a result for each and reads back a TRichardson. Exact
// power laws must return their own limit and order: 1 + 0.3 h gives 1.6, 1.3 and 1.15 at the
// finest steps, changes that halve, so the order is 1 and the limit 1.15 - 0.15 = 1. Series that
// give no estimate must clear Valid and put the cause in Reason.
TEST(Richardson, RecoversTheLimitAndOrderOfAPowerLaw) {
  struct Case {
    double limit, c, p;
  } cases[] = {{1.0, 0.3, 1.0}, {2.5, -0.7, 2.0}, {-1.0, 0.05, 1.5}};
  for (const Case& k : cases) {
    const std::vector<double> h = {4e-6, 2e-6, 1e-6, 5e-7};
    std::vector<double> f;
    f.reserve(h.size());
    for (double x : h) f.push_back(k.limit + k.c * std::pow(x * 1e6, k.p));
    const TRichardson r = RichardsonEstimate(h, f);
    ASSERT_TRUE(r.Valid) << r.Reason;
    EXPECT_NEAR(r.Order, k.p, 1e-9);
    EXPECT_NEAR(r.Converged, k.limit, 1e-12);
  }
}

TEST(Richardson, SaysWhyThereIsNoEstimate) {
  const std::vector<double> h = {4, 2, 1};
  struct Case {
    std::vector<double> h, f;
    const char* reason;
  } cases[] = {{h, {1.0, 1.2, 1.1}, "not monotone"},
               {h, {1.0, 1.1, 1.3}, "the changes do not shrink"},
               {h, {1.0, NAN, 1.1}, "a result is missing"},
               {{4, 2, 0.5}, {1.0, 1.1, 1.12}, "the three finest resolutions are not refined by one ratio"},
               {{2, 1}, {1.0, 1.1}, "needs three resolutions"}};
  // Changes of +0.2 then -0.1 turn back, and 0.1 then 0.2 grow.
  for (const Case& c : cases) {
    const TRichardson r = RichardsonEstimate(c.h, c.f);
    EXPECT_FALSE(r.Valid);
    EXPECT_EQ(r.Reason, c.reason);
  }
  // Equal results on the two finest: converged there.
  const TRichardson flat = RichardsonEstimate(h, std::vector<double>{1.0, 1.1, 1.1});
  EXPECT_TRUE(flat.Valid);
  EXPECT_EQ(flat.Converged, 1.1);
  // ... also when they differ only by rounding (a sum of steps).
  const TRichardson rounded = RichardsonEstimate(h, std::vector<double>{0.0596, 0.059700000000039, 0.0597});
  // The last change is -3.9e-14 after one of +1e-4, so a strict sign test would call this series
  // not monotone.
  EXPECT_TRUE(rounded.Valid);
  EXPECT_EQ(rounded.Converged, 0.0597);
}

}  // namespace
}  // namespace ringjump
