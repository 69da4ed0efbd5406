#pragma once
// What the plots show, independent of where it came from: a run of the
// measurement, a results table read back, a time series or a study read back.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/jump_table.h"
#include "model/physics/energy.h"
#include "study/experiment.h"
#include "study/plan.h"
#include "study/run_series.h"
#include "study/study.h"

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

// One run of a study: where it sits among the varied parameters, and what
// its row holds.
struct TStudyRun {
  std::size_t Run = 0;         // its index in the plan
  std::vector<double> At;      // the varied parameters' values, in the order of the axes
  std::vector<double> Values;  // the numeric columns' values, in their order; NaN where empty
  TRunStatus Status = TRunStatus::Ok;
};

// A study's table with the plan of its record: the parameters it varied and
// every numeric column of its runs.
struct TStudyData {
  std::vector<TAxis> Axes;           // as the plan has them, the first slowest
  std::size_t Expected = 0;          // runs the table is to have: the plan's, or its shard's
  std::vector<std::string> Columns;  // the numeric columns' names, in the table's order
  std::vector<TStudyRun> Runs;       // in the table's order

  // The position of a numeric column, if the table has it.
  std::optional<std::size_t> ColumnIndex(const std::string& name) const;
};

}  // namespace ringjump
