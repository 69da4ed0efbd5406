// The model against ring theory: the theories' own figures, and the window's
// ring measured at 40 nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "study/validation.h"

namespace ringjump {
namespace {

double Percent(double v, double reference) { return (v - reference) / reference * 100; }

// The thick ring of the measurement: its model-law frequency and compression
// against the thin ring, as the checks by hand found them.
TEST(RingTheory, TheMeasurementsRingIsNoThinRing) {
  struct Case {
    double length, f2BelowThin, deltaAboveThin;  // m, %, %
  };
  for (const Case& c : {Case{0.255, -36, 156}, Case{0.32, -27, 99}}) {
    const TParameters p{.RingLength = c.length, .BendCoeff = 0.14};
    EXPECT_NEAR(Percent(ExtensibleFrequency(p, 2, true), ThinRingFrequency(p, 2)), c.f2BelowThin, 1) << c.length;
    EXPECT_NEAR(Percent(CompressionOf(p, 1, 3), CompressionOf(p, 1, 0)), c.deltaAboveThin, 2) << c.length;
  }
  // A slender ring: the three theories agree.
  const TParameters slender{.RingLength = 0.255, .BendCoeff = 1e-6};
  EXPECT_NEAR(Percent(ExtensibleFrequency(slender, 3, true), ThinRingFrequency(slender, 3)), 0, 0.01);
}

TEST(Validation, RefusesRingsBeyondTheNaturalCurvature) {
  TValidationOptions o;
  o.Params.RingLength = 1.195;
  EXPECT_THROW(Validate(o), std::invalid_argument);
}

TEST(ValidationRuns, TheWindowsRingAtFortyNodes) {
  TValidationOptions o;
  o.Nodes = {40};
  const TValidation v = Validate(o);
  // Hoppe's frequencies, less the discretisation's -2.1, -18, -40 / N^2.
  const double expected[] = {-0.85, -1.94, -3.37};
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(Percent(v.Frequency[k].Measured[0], v.Frequency[k].ThinRing), expected[k], 0.15) << "f" << k + 2;
  // The compression: the thin ring's, plus +16 / N^2 of discretisation and
  // the model law's strain in the turn. Settled on the floor it is some 11 %
  // more: the soft ring's own weight has flattened it.
  EXPECT_NEAR(Percent(v.Compression.Measured[0], v.Compression.ThinRing), 2.86, 0.1);
  EXPECT_NEAR(Percent(v.SettledCompression[0], v.Compression.ThinRing), 11.1, 0.5);
}

// The measurement's thick ring: far from the thin ring, at 40 nodes within
// 1 % of the extensible ring with the model's law, which it converges to.
TEST(ValidationRuns, TheMeasurementsRingFollowsTheModelsLaw) {
  TValidationOptions o;
  o.Params.BendCoeff = 0.14;
  o.Nodes = {40};
  const TValidation v = Validate(o);
  for (const TValidated* q : {&v.Frequency[0], &v.Frequency[1], &v.Frequency[2], &v.Compression}) {
    EXPECT_NEAR(Percent(q->Measured[0], q->ModelLaw), 0, 1);
    EXPECT_GT(std::fabs(Percent(q->Measured[0], q->ThinRing)), 25);
  }
}

}  // namespace
}  // namespace ringjump
