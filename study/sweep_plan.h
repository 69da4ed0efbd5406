#pragma once
// The measurement sweep's plan: the ring lengths it runs, and each run's
// parameters.

#include <cstddef>
#include <vector>

#include "model/physics/parameters.h"

namespace ringjump {

struct TSweepPlan {
  double From = kMeasurementParameters.RingLength;  // m, first length
  double To = 0.3;                                  // m, runs continue while the length is at least this
  double Step = 0.025;                              // m, subtracted after every run
  TParameters Params = kMeasurementParameters;      // of every run, but for its RingLength
};

// The most runs a sweep may have.
inline constexpr std::size_t MaxSweepRuns = 100000;

// Lengths from From down by running subtraction of Step (the rounding
// accumulates, as the measurement has always computed them), while the
// length is at least To; the first is always run. A To on the grid of From
// and Step is reached even where the rounding leaves the running length a
// hair below it. Stops after MaxSweepRuns + 1 lengths: that many mean the
// plan does not end.
std::vector<double> SweepLengths(const TSweepPlan& plan);

// The parameters of the run of `length`.
TParameters ParametersAt(const TSweepPlan& plan, double length);

}  // namespace ringjump
