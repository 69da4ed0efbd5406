#pragma once
// The measurement's runs, each on a fresh ring, spread over worker threads
// and handed back in sweep order: the one sweep engine of the headless
// program, the window and the Python module.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "experiment.h"
#include "model/ring.h"
#include "run_job.h"
#include "run_series.h"

namespace ringjump {

// How each run is measured besides its job.
struct TMeasureOptions {
  TStepFunction Step = StepModel;  // the time step
  bool Flight = true;              // follow each flight to the apex
  std::int64_t SeriesEvery = 0;    // steps between recorded points; 0 records no series
  std::int64_t FrameEvery = 0;     // steps between recorded frames (with SeriesEvery); 0 records none
  TRunSampler Sampler;             // instead of recording: called every SamplerEvery steps
  std::int64_t SamplerEvery = 100;
  // Between batches (every 100 us of simulated time), for a progress report:
  // the ring as it is (in the flight, the flying copy).
  std::function<void(const TModel&)> Progress;
};

// One finished (or abandoned, or failed) run.
struct TRunOutcome {
  TRunJob Job;  // the run, as asked for
  TRunEnd End = TRunEnd::Cancelled;
  TModel Model;  // the ring as the run left it
  TJumpMetrics Metrics;
  TRunSeries Series;     // when recorded
  std::string Fault;     // the arithmetic error's text, when the run failed
  double FaultTime = 0;  // s, the clock when it failed
  bool FaultInPress = false;
  std::optional<TFpFault> FaultKind;  // the arithmetic fault, when the run failed with one
};

// The parameters as the window's entries give them back: each written with
// 15 significant digits and read again.
TParameters ThroughEntries(const TParameters& p);

// Resets m for the job: its resolution, the toggles it starts with, and its
// parameters as the entries would take them. The reset's error, or empty.
std::string ResetForJob(TModel& m, const TRunJob& job);

// The hooks of a run measured with `options`: abandoned when `stop` is
// raised, its series recorded into `series` when asked for.
TRunHooks HooksOf(const TMeasureOptions& options, const std::atomic<bool>& stop, TRunSeries& series);

// One run as the window performs it: the ring reset from the parameters'
// entry texts, pressed, released, followed to lift-off (and to the apex).
// `stop` abandons it between batches.
TRunOutcome MeasureRun(const TRunJob& job, const TMeasureOptions& options, const std::atomic<bool>& stop);

// The runs of `runs`, all at one resolution and with the same toggles.
std::vector<TRunJob> JobsAt(const std::vector<TParameters>& runs, TResolution resolution, double attachedLoad = 0,
                            bool disForceOn = false);

class TRunShare;

class TSweepRunner {
 public:
  // Each run is measured with `options`.
  TSweepRunner(std::vector<TRunJob> runs, TMeasureOptions options);
  ~TSweepRunner();  // abandons what still runs and waits for the workers
  TSweepRunner(const TSweepRunner&) = delete;
  TSweepRunner& operator=(const TSweepRunner&) = delete;

  // Starts up to `jobs` workers (at most one per run). Returns the system's
  // message when it refused a thread, empty when all started. Runs that can
  // share a batch (Batchable) start longest first (TRunShare), the others
  // in sweep order.
  std::string Start(unsigned jobs);
  std::size_t Workers() const { return threads_.size(); }

  // The next run in sweep order once it is done, waiting up to `wait`.
  std::optional<TRunOutcome> Next(std::chrono::milliseconds wait);

  // Starts no further run: those running finish, the rest come back as
  // Cancelled. Abandon also abandons the runs in progress.
  void StopStarting();
  void Abandon();

  std::size_t Runs() const { return runs_.size(); }

 private:
  void Work();

  const std::vector<TRunJob> runs_;
  const TMeasureOptions options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<TRunOutcome>> results_;
  std::size_t next_ = 0;       // next run to start
  std::size_t delivered_ = 0;  // runs handed back
  bool stopStarting_ = false;
  std::atomic<bool> abandon_ = false;
  // Runs that share batches of rings: their workers' one queue (else the
  // runs start in sweep order, each measured alone).
  std::unique_ptr<TRunShare> share_;
  std::vector<std::thread> threads_;
};

}  // namespace ringjump
