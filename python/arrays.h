#pragma once
// Results as numpy structured arrays and dicts, with the field names of the
// headless program's tables.

#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "formats/jump_table.h"
#include "formats/study_table.h"
#include "study/run_series.h"

namespace ringjump::python {

// One row of Ring.trace: the observables after a step.
struct TTracePoint {
  double time;    // s, SimTime
  double height;  // m
  double vel;     // m/s, CenterVel
  double est;     // m, ApexEstimate
};

// Ring.trace's rows: fields time, height, vel, est.
pybind11::array TraceArray(const std::vector<TTracePoint>& rows);

// The jump-analysis table: one field per column of today's layout, float64
// but the whole numbers (int64), the toggles (bool) and the choices written
// by name (str); a quantity that does not exist is NaN. With `statuses` (one
// per row) a last field `status`, a string as in the study table.
pybind11::array TableArray(const std::vector<TJumpRow>& rows, const std::vector<TRunStatus>* statuses = nullptr);

// One row of that table as a dict of the same names and values.
pybind11::dict TableDict(const TJumpRow& row);

// An experiment's time series: the fields of the time-series table, the
// phase as a string ("press", "release", "flight"), the rest float64.
pybind11::array SeriesArray(const std::vector<TSeriesPoint>& points);

// One row of a study's table, as the module keeps it until the array is made.
struct TStudyRowValues {
  std::int64_t Run = 0;
  TJumpRow Row;
  TRunStatus Status = TRunStatus::Ok;
};

// The study table: the fields of StudyTableColumns, typed as TableArray's,
// run int64 and status a string.
pybind11::array StudyArray(const std::vector<TStudyRowValues>& rows);

}  // namespace ringjump::python
