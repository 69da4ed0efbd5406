#pragma once
// The converge command: one measurement run per combination of node count
// and time step, the results side by side, and Richardson estimates of the
// converged values and of the default resolution's error.

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/jump_table.h"
#include "study/experiment.h"
#include "study/study.h"

namespace ringjump::cli {

struct TConvergeOptions {
  TParameters Params = kMeasurementParameters;  // RingLength is required
  std::vector<int> Nodes{20, 40, 80, 160};
  std::vector<double> TimeSteps{2e-6, 1e-6, 5e-7};  // s
  TResolution Law;                                  // the bending law of every run (its Nodes and TimeStep are unused)
  unsigned Jobs = 1;
  std::string Table;                   // every run's jump-analysis row ("-": standard output), if wanted
  std::string Command;                 // the command line as typed, for the table's record
  bool Report = true;                  // print the report to out
  bool FaultIsFailure = true;          // a faulting combination makes the status 1
  bool Quiet = false;                  // no progress on stderr
  TTableLayout Layout = JumpLayout();  // the table's columns but status (a rerun keeps the recorded table's)
};

// The result of one combination.
struct TConvergeResult {
  TResolution Resolution;
  TJumpMetrics Metrics;
  TJumpRow Row;                      // the run's row of the jump-analysis table (parameters alone after a fault)
  std::string Fault;                 // the run's error, if it failed, with its time and phase
  std::string Refused;               // why the combination did not run (beyond the stable time step), if it did not
  std::optional<TRunStatus> Status;  // of a run that ended (not refused, not interrupted)
};

// The table's columns: the jump-analysis table's and "status".
std::string ConvergeTableHeader(const TTableLayout& layout = JumpLayout());
std::string ConvergeTableLine(const TConvergeResult& result, const TTableLayout& layout = JumpLayout());

// Runs every combination, in the order nodes x time steps; `stop` abandons
// them. Failed runs carry their fault; throws std::runtime_error only when
// no thread can be started. `finished`, if set, hears of each run as it
// ends.
std::vector<TConvergeResult> RunConvergence(
    const TConvergeOptions& options, const std::atomic<bool>& stop, const std::string& decimalSeparator = ".",
    const std::function<void(const TConvergeResult&, std::size_t done, std::size_t total)>& finished = {});

// The command: every combination, the table with its record if asked for,
// and the report to out. Returns 0, 1 when a run faulted or on a file error,
// 130 when `stop` was raised.
int RunConverge(const TConvergeOptions& options, const std::string& decimalSeparator, const std::atomic<bool>& stop,
                std::FILE* out, std::FILE* err);

// The printed report: a table (tab-separated, the user's decimal separator)
// and the Richardson estimates.
std::string ConvergenceReport(const TConvergeOptions& options, const std::vector<TConvergeResult>& results,
                              const std::string& decimalSeparator);

}  // namespace ringjump::cli
