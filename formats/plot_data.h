#pragma once
// What the plots show, independent of where it came from: a run of the
// measurement, a results table read back, or a time series read back.

#include <vector>

#include "formats/jump_table.h"
#include "model/physics/energy.h"
#include "study/experiment.h"
#include "study/run_series.h"

namespace ringjump {

// One run of a sweep as the sweep plot shows it; NaN where the run has no value.
struct TSweepPoint {
  double Length;        // m
  double ApexEstimate;  // m
  double ApexSim;       // m
  double LiftoffVel;    // m/s
};

TSweepPoint SweepPointOf(const TJumpRow& row);

// A time series by columns, one entry per sample.
struct TTimeSeries {
  bool SinceRelease = false;        // Time counts from the release (negative before it), else from the start
  std::vector<double> Time;         // s
  std::vector<double> Height;       // m
  std::vector<double> Vel;          // m/s
  std::vector<double> Est;          // m
  std::vector<TEnergies> Energies;  // J; empty when not recorded
  std::vector<TRunPhase> Phases;    // empty when not recorded
};

// The recorded points of a run, timed from the release.
TTimeSeries SeriesOf(const std::vector<TSeriesPoint>& points);

}  // namespace ringjump
