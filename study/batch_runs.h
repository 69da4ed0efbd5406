#pragma once
// Runs measured many at a time on a batch of rings, one ring per SIMD lane
// (model/ring_batch.h): each lane carries out its own run, at its own phase,
// and takes the next run when its run ends. Every outcome is the one
// MeasureRun gives for the same job.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "runner.h"

namespace ringjump {

// Whether runs measured with these options can share a batch: they step
// with StepModel and record nothing along the way.
bool Batchable(const TMeasureOptions& options);

// The next run to measure (its index and job), or nothing when no more.
using TTakeRun = std::function<std::optional<std::pair<std::size_t, const TRunJob*>>()>;
// A run's outcome, with its index.
using TRunDone = std::function<void(std::size_t, TRunOutcome)>;

// Measures the runs that `take` hands out, up to `rings` at a time, on a
// batch of rings until it hands out no more and every run has ended. A run
// whose ring cannot join the batch (another node count or bend law) steps
// alone meanwhile, and so do the last few once a step of the batch would
// cost more than theirs.
// `way` names the batched step's instruction set (TRingBatch), empty for
// the widest.
void MeasureBatched(int rings, const TTakeRun& take, const TMeasureOptions& options, const std::atomic<bool>& stop,
                    const TRunDone& done, std::string_view way = {});

}  // namespace ringjump
