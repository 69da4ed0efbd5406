#pragma once
// Runs measured many at a time on batches of rings, one ring per SIMD lane
// (model/ring_batch.h), by workers that share one queue of runs: each lane
// carries out its own run, at its own phase, and takes the next run when its
// run ends. Every outcome is the one MeasureRun gives for the same job.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner.h"

namespace ringjump {

// Whether runs measured with these options can share a batch: they step
// with StepModel and record nothing along the way.
bool Batchable(const TMeasureOptions& options);

// What a run costs, in node-steps, as far as its job tells before it runs:
// its steps (its press time, then the release and, with `flight`, the
// flight that a ring of its length makes, over its time step) times its
// nodes. Only the order matters: the runs start longest first.
double RunCost(const TRunJob& job, bool flight);

// A run's outcome, with its index.
using TRunDone = std::function<void(std::size_t, TRunOutcome)>;

// What a share's workers did, counted as they stepped.
struct TShareCounts {
  std::int64_t BatchSteps = 0;  // steps of a batch
  std::int64_t LaneSteps = 0;   // ring-steps of runs in those steps' lanes
  std::int64_t AloneSteps = 0;  // ring-steps of runs stepped alone
  // Of those, steps of a ring that could have joined its worker's batch
  // while runs still waited to start (none, by design).
  std::int64_t AloneWhileQueued = 0;
  std::int64_t Handoffs = 0;  // runs under way handed to an idle worker
};

// The runs of one measurement and the workers that measure them. The runs
// start a block at a time in sweep order, a block as many as the workers'
// batches hold; within a block the longest starts first (RunCost). A worker
// keeps its batch full, preferring runs whose ring joins it, but leaves a
// run for each worker without one, so that a few runs fill some batches and
// step alone on the other workers. Once none is left to start, a batch at
// most half full steps its rings alone, and a worker left without runs is handed the run
// with the most left to do from a worker with several: every worker stays
// busy while there are at least as many runs under way as workers.
class TRunShare {
 public:
  // `workers` calls of Work may run at once; each batch has room for
  // `rings` rings, stepped by the way `way` (TRingBatch; empty: the widest).
  TRunShare(const std::vector<TRunJob>& jobs, const TMeasureOptions& options, const std::atomic<bool>& stop,
            TRunDone done, std::size_t workers, int rings, std::string_view way = {});
  ~TRunShare();
  TRunShare(const TRunShare&) = delete;
  TRunShare& operator=(const TRunShare&) = delete;

  // Worker `worker` (below `workers`) measures runs until no run is left to
  // start or under way anywhere.
  void Work(std::size_t worker);

  // Starts no further run; the runs never started, by index.
  std::vector<std::size_t> StopStarting();

  // Summed over the workers that have returned from Work.
  TShareCounts Counts() const;

 private:
  struct TUnderWay;
  using TRun = std::unique_ptr<TUnderWay>;
  // What rings share a batch: one node count and bend law.
  struct TKind {
    std::int32_t Nodes;
    bool Ramp;
    bool operator==(const TKind&) const = default;
  };

  // Under the lock: the next run to start, of kind `like` when one is left.
  std::optional<std::size_t> TakeLocked(const std::optional<TKind>& like);
  void Refill();
  void Ended();  // a run has ended
  void PublishHungry();

  const std::vector<TRunJob>& jobs_;
  std::vector<double> cost_;  // RunCost, by index
  const TMeasureOptions& options_;
  TRunDone done_;
  const int rings_;
  const std::string way_;
  TRunSeries noSeries_;  // batched runs record none
  TRunHooks hooks_;      // every experiment's, whichever worker steps it

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // The block of runs to start next, as many as the workers hold at once:
  // a study's rows follow one another closely, and a run waits at most for
  // the runs of its block and the one before.
  const std::size_t window_;
  std::vector<std::size_t> ahead_;  // the block's runs not yet started, in sweep order
  std::size_t next_ = 0;            // the first run after the block
  std::size_t queued_ = 0;
  std::size_t inFlight_ = 0;  // started and not yet done
  bool stopped_ = false;
  std::vector<TRun> handoffs_;  // runs under way given up for idle workers
  std::size_t waiting_ = 0;     // idle workers waiting for a run
  TShareCounts counts_;

  // Read by the workers between steps without the lock.
  std::atomic<std::size_t> anyQueued_ = 0;
  std::atomic<std::size_t> hungry_ = 0;  // waiting workers not yet given a run
  std::vector<std::atomic<int>> held_;   // runs each worker holds
};

// Measures `jobs` on `workers` threads (the calling one among them) sharing
// one TRunShare, each with a batch of room for `rings` rings.
TShareCounts MeasureBatched(const std::vector<TRunJob>& jobs, int rings, const TMeasureOptions& options,
                            const std::atomic<bool>& stop, const TRunDone& done, std::string_view way = {},
                            std::size_t workers = 1);

}  // namespace ringjump
