#pragma once
// The sweep and run commands: the measurement sweep without a window, its
// runs spread over threads, and a single run for schedulers of big studies;
// each can also write the jump-analysis table with its record, and a run its
// time series.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/result_file.h"
#include "formats/table_layout.h"
#include "model/ring.h"
#include "study/runner.h"
#include "study/sweep_plan.h"

namespace ringjump::cli {

struct TSweepOptions {
  TSweepPlan Plan;
  std::filesystem::path Output = "1.txt";
  std::string Table;  // the jump-analysis table ("-": standard output), if wanted
  TResolution Resolution;
  unsigned Jobs = 1;
  bool Quiet = false;
  TStepFunction Step = StepModel;      // benchmarks compare the reference step
  std::string Command;                 // the command line as typed, for the table's record
  double AttachedLoad = 0;             // kg, a load on the top node when each run starts (as the window may leave it)
  bool DisForceOn = false;             // the DisForce on when each run starts
  TTableLayout Layout = JumpLayout();  // the table's columns (a rerun keeps the recorded table's)
};

// Runs the sweep into Output. Returns the exit status: 0 when done, 1 on a
// file or arithmetic error or when no thread can be started (the file
// untouched), 130 when `stop` was raised (the rows finished by then are in
// the file). Progress goes to err unless Quiet.
int RunSweep(const TSweepOptions& options, const std::string& decimalSeparator, const std::atomic<bool>& stop,
             std::FILE* err);

struct TRunOptions {
  TParameters Params = kMeasurementParameters;  // RingLength is required
  TResolution Resolution;
  std::string Table;                        // the run's table row with header ("-": standard output), if wanted
  std::string Trace;                        // the run's time series ("-": standard output), if wanted
  std::int64_t Every = 100;                 // steps between time-series rows
  std::string Command;                      // the command line as typed, for the table's record
  bool PrintRow = true;                     // the row of 1.txt to out
  bool Quiet = false;                       // no progress on stderr
  const std::atomic<bool>* Stop = nullptr;  // raised: the run is abandoned, its files stay as they were (status 130)
  // After a successful run, before its files are put in place: writes what
  // else the command makes (the frame strip); a status other than 0 leaves
  // every file as it was.
  std::function<int()> Then;
  std::vector<std::string> AlsoWritten;  // the files Then writes, for the record
  // The table's columns, its status last (a rerun keeps the recorded table's).
  TTableLayout Layout = RunLayout(JumpLayout());
};

// One run; prints its row of 1.txt (no header) to out, unless the table or
// the time series takes standard output. Returns 0, or 1 on an arithmetic
// error (named with the length, the time and the phase) or a failed output;
// its files then stay as they were, as they do after a stop (130).
int RunSingle(const TRunOptions& options, const std::string& decimalSeparator, std::FILE* out, std::FILE* err);

// The text of a failed run: its fault, the simulated time and the phase.
std::string FaultText(const TRunOutcome& run, const std::string& decimalSeparator);

}  // namespace ringjump::cli
