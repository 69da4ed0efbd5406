#pragma once
// The jump-analysis table: one CSV row (RFC 4180) per run with the run's
// parameters and what it measured, for programs (pandas, numpy, R,
// gnuplot). Numbers are written with a point and the fewest digits that read
// back to the same double, whatever the locale; a quantity that does not
// exist (no lift-off) is an empty field.

#include <string>
#include <vector>

#include "model/ring.h"
#include "study/experiment.h"

namespace ringjump {

// A finished run, as the table records it.
struct TJumpRow {
  TParameters Params;      // as the run's reset used them, and its press
  TResolution Resolution;  // of the run's ring
  TJumpMetrics Metrics;
};

// The row of a run whose model `m` was reset for it (the parameters as the
// reset used them). A run that folded or was unstable made no jump: its
// measured fields are NaN (empty in the table).
TJumpRow JumpRowOf(const TModel& m, const TJumpMetrics& metrics);

// Why a run made no jump, for a message: its ring folded, or its step did
// not hold; null for a run that did.
const char* NoJumpReason(const TJumpMetrics& metrics);

// The column names, in order.
const std::vector<std::string>& JumpTableColumns();

// A row's values in column order; NaN where a quantity does not exist.
std::vector<double> JumpTableValues(const TJumpRow& row);

// The header line and a row's line, without line end.
std::string JumpTableHeader();
std::string JumpTableLine(const TJumpRow& row);

// v with a point and the fewest digits that read back to v; empty for NaN.
std::string RoundTripText(double v);

}  // namespace ringjump
