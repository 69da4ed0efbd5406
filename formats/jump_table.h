#pragma once
// The jump-analysis table: one CSV row (RFC 4180) per run with the run's
// parameters and what it measured (table_layout.h), for programs (pandas,
// numpy, R, gnuplot). Numbers are written with a point and the fewest digits
// that read back to the same double, whatever the locale; a quantity that
// does not exist (no lift-off) or a parameter that means nothing in the run
// (the ramp's width under the notch law) is an empty field.

#include <string>
#include <vector>

#include "formats/table_layout.h"
#include "model/ring.h"
#include "study/experiment.h"
#include "study/runner.h"

namespace ringjump {

// A finished run, as the tables record it: the run as its reset used it (the
// entries' parameters as the entries give them back) and what it measured.
struct TJumpRow : TRunJob {
  TJumpMetrics Metrics;
};

// The row of a run. A run that folded or was unstable made no jump: its
// measured fields are NaN (empty in the table), but for the load it carried.
TJumpRow JumpRowOf(const TRunOutcome& run);

// Why a run made no jump, for a message: its ring folded, or its step did
// not hold; null for a run that did.
const char* NoJumpReason(const TJumpMetrics& metrics);

// A parameter's or result's cell as a number: a choice as its index, a
// toggle 1 or 0; NaN where it is empty. Not for the columns run and status.
double CellNumber(const TColumn& column, const TJumpRow& row);

// A cell as the table writes it: empty for NaN, a choice by its name (the
// press `mode` by its number, as 1.txt has it).
std::string CellText(const TColumn& column, const TJumpRow& row);

// The jump-analysis columns' names, header line and a row's line (without
// line end), today's layout or another.
std::vector<std::string> JumpTableColumns(const TTableLayout& layout = JumpLayout());
std::string JumpTableHeader(const TTableLayout& layout = JumpLayout());
std::string JumpTableLine(const TJumpRow& row, const TTableLayout& layout = JumpLayout());

// v with a point and the fewest digits that read back to v; empty for NaN.
std::string RoundTripText(double v);

}  // namespace ringjump
