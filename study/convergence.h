#pragma once
// Convergence in resolution: one experiment run at many resolutions, and
// Richardson extrapolation of a result computed at three resolutions refined
// by the same ratio.

#include <atomic>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "runner.h"

namespace ringjump {

struct TRichardson {
  bool Valid = false;    // the three results converge monotonically
  double Order = 0;      // observed order p: the error shrinks as h^p
  double Converged = 0;  // the extrapolated value at h -> 0
  std::string Reason;    // why there is no estimate, when not Valid
};

// From results f (any count >= 3) at spacings h, coarse to fine: the
// estimate from the three finest, f3 + (f3 - f2) / (r^p - 1) with
// r = h1 / h2 = h2 / h3 and p = ln((f2 - f1) / (f3 - f2)) / ln r. Valid
// only where the differences keep their sign and shrink.
TRichardson RichardsonEstimate(std::span<const double> h, std::span<const double> f);

// The resolutions of every node count with every time step, in that order
// (the time step changing fastest).
std::vector<TResolution> ResolutionGrid(const std::vector<int>& nodes, const std::vector<double>& timeSteps);

// The run of `run` at each of `resolutions`, in their order, on up to `jobs`
// threads; `stop` abandons them (they come back Cancelled). Failed runs carry
// their fault. `finished`, if set, is told of each run as it ends, in their
// order. Throws std::runtime_error when no thread can be started.
std::vector<TRunOutcome> RunAtResolutions(
    const TParameters& run, const std::vector<TResolution>& resolutions, unsigned jobs, const std::atomic<bool>& stop,
    const std::function<void(const TRunOutcome&, std::size_t index)>& finished = {});

}  // namespace ringjump
