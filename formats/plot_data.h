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

// How far a run of a table got: a jump to its apex, or where it stopped.
enum class TJumpOutcome {
  Jump,       // lifted off and reached its apex
  NoApex,     // lifted off, but no apex was found
  NoLiftoff,  // still on the floor 1 s after the release
  NoJump,     // folded or unstable: nothing it measured means a jump
};

// The columns a table plot shows unless asked for others.
const std::vector<std::string>& DefaultSweepColumns();

// One run of a table as the table plot shows it.
struct TSweepPoint {
  double Length = 0;           // m
  std::vector<double> Values;  // the plot's columns, in its order; NaN where the run has no value
  TJumpOutcome Outcome = TJumpOutcome::Jump;
};

// A run's point with the values of `columns` (names of the jump table's columns).
TSweepPoint SweepPointOf(const TJumpRow& row, const std::vector<std::string>& columns = DefaultSweepColumns());

// The outcome of a row from its measured values: the pressed height is
// empty when the run made no jump, the take-off speed when it never lifted
// off, the simulated apex when it found none.
TJumpOutcome OutcomeOf(double pressedHeight, double liftoffVel, double apexSim);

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

// Measurements of one result column, drawn beside the model's values:
// each with the value of the parameter the plot has across, and its sigma
// where the file gives one.
struct TMeasuredPoints {
  std::string Column;          // the result column they measure, as apex_sim_m
  std::vector<double> Across;  // in the parameter's unit
  std::vector<double> Value;   // in the column's unit
  std::vector<double> Sigma;   // empty without sigmas
};

// A fit's table drawn: the measurements, the model at the best point over
// a fine grid of the one varied parameter, and the residuals.
struct TFitPlotData {
  TParam Across = TParam::Length;
  TMeasuredPoints Measured;
  std::vector<double> CurveAcross, Curve;  // the model over the grid; NaN where a run gave no value
  std::vector<double> Residual;            // per measurement: normalised by sigma when given, else in the unit
  bool Normalised = false;
  std::string Best;  // "bend 0.14 +- 0.001 N m, dissip 500 +- 3 Pa s": the best point as the report says it
};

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
  bool Points = false;               // the plan's runs are given or sampled points, not axes
  std::size_t Expected = 0;          // runs the table is to have: the plan's, or its shard's
  std::vector<std::string> Columns;  // the numeric columns' names, in the table's order
  std::vector<TStudyRun> Runs;       // in the table's order

  // The position of a numeric column, if the table has it.
  std::optional<std::size_t> ColumnIndex(const std::string& name) const;
};

}  // namespace ringjump
