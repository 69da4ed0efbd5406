#pragma once
// The sweep and run commands: the measurement sweep without a window, its
// runs spread over threads, and a single run for schedulers of big studies;
// each can also write the jump-analysis table with its record, and a run its
// time series.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/measurement.h"
#include "common/sweep_runner.h"
#include "model/ring.h"

namespace ringjump::cli {

// What a table's record says about the command that made it.
struct RecordSource {
  std::string command;  // the command line as typed
};

struct SweepOptions {
  TSweepPlan plan;
  std::filesystem::path output = "1.txt";
  std::string table;  // the jump-analysis table ("-": standard output), if wanted
  TResolution resolution;
  unsigned jobs = 1;
  bool quiet = false;
  TStepFunction step = StepModel;  // benchmarks compare the reference step
  RecordSource source;
};

// Runs the sweep into options.output. Returns the exit status: 0 when done,
// 1 on a file or arithmetic error or when no thread can be started (the
// file untouched), 130 when `stop` was raised (the rows finished by then
// are in the file). Progress goes to err unless quiet.
int RunSweep(const SweepOptions& options, const std::string& decimalSeparator, const std::atomic<bool>& stop,
             std::FILE* err);

struct SingleOptions {
  TRunArgs args{0.14, 500, 0, 500, 1};
  TResolution resolution;
  std::string table;        // the run's table row with header ("-": standard output), if wanted
  std::string trace;        // the run's time series ("-": standard output), if wanted
  std::int64_t every = 100;  // steps between time-series rows
  RecordSource source;
};

// One run; prints its row of 1.txt (no header) to out, unless the table or
// the time series takes standard output. Returns 0, or 1 on an arithmetic
// error (named with the length, the time and the phase) or a failed output.
int RunSingle(const SingleOptions& options, const std::string& decimalSeparator, std::FILE* out, std::FILE* err);

// The row of one run, exactly as the window's sweep writes it: parameters
// pass through 15-digit entry texts, the ring is reset, pressed and released.
// Empty when `stop` abandoned the run. Throws ArithmeticError, its text
// ending with the simulated time of the fault and the phase of the run.
std::string MeasureOne(const TRunArgs& args, const std::string& decimalSeparator, const std::atomic<bool>& stop,
                       TStepFunction step = StepModel);

// The text of a failed run: its fault, the simulated time and the phase.
std::string FaultText(const TRunOutcome& run, const std::string& decimalSeparator);

}  // namespace ringjump::cli
