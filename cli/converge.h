#pragma once
// The converge command: one measurement run per combination of node count
// and time step, the results side by side, and Richardson estimates of the
// converged values and of the default resolution's error.

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/jump_table.h"
#include "study/experiment.h"

namespace ringjump::cli {

struct TConvergeOptions {
  TParameters Params = kMeasurementParameters;  // RingLength is required
  std::vector<int> Nodes{20, 40, 80, 160};
  std::vector<double> TimeSteps{2e-6, 1e-6, 5e-7};  // s
  unsigned Jobs = 1;
};

// The result of one combination.
struct TConvergeResult {
  TResolution Resolution;
  TJumpMetrics Metrics;
  TJumpRow Row;       // the run's row of the jump-analysis table
  std::string Fault;  // the run's error, if it failed
};

// Runs every combination, in the order nodes x time steps; `stop` abandons
// them. Failed runs carry their fault; throws std::runtime_error only when
// no thread can be started.
std::vector<TConvergeResult> RunConvergence(const TConvergeOptions& options, const std::atomic<bool>& stop);

// The printed report: a table (tab-separated, the user's decimal separator)
// and the Richardson estimates.
std::string ConvergenceReport(const TConvergeOptions& options, const std::vector<TConvergeResult>& results,
                              const std::string& decimalSeparator);

}  // namespace ringjump::cli
