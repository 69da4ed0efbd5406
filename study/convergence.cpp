#include "convergence.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace ringjump {

TRichardson RichardsonEstimate(std::span<const double> h, std::span<const double> f) {
  TRichardson r;
  const std::size_t n = f.size();
  if (n < 3 || h.size() != n) {
    r.Reason = "needs three resolutions";
    return r;
  }
  const double h1 = h[n - 3], h2 = h[n - 2], h3 = h[n - 1];
  const double f1 = f[n - 3], f2 = f[n - 2], f3 = f[n - 1];
  for (double v : {f1, f2, f3}) {
    if (!std::isfinite(v)) {
      r.Reason = "a result is missing";
      return r;
    }
  }
  const double ratio = h1 / h2;
  if (!(ratio > 1) || std::fabs(h2 / h3 - ratio) > 1e-9 * ratio) {
    r.Reason = "the three finest resolutions are not refined by one ratio";
    return r;
  }
  // Changes within a few rounding errors of the values count as none (a
  // lift-off time, tested every 100 us, is the same sum of steps whichever
  // way it was reached).
  const double noise = 1e-9 * std::fmax(std::fabs(f3), std::fabs(f2));
  const double d1 = f2 - f1, d2 = std::fabs(f3 - f2) <= noise ? 0.0 : f3 - f2;
  if (d2 == 0) {
    r.Valid = true;
    r.Order = INFINITY;
    r.Converged = f3;
    return r;
  }
  if (d1 * d2 < 0) {
    r.Reason = "not monotone";
    return r;
  }
  if (std::fabs(d2) >= std::fabs(d1)) {
    r.Reason = "the changes do not shrink";
    return r;
  }
  r.Valid = true;
  r.Order = std::log(d1 / d2) / std::log(ratio);
  r.Converged = f3 + d2 * d2 / (d1 - d2);  // = f3 + d2 / (ratio^p - 1)
  return r;
}

std::vector<TResolution> ResolutionGrid(const std::vector<int>& nodes, const std::vector<double>& timeSteps) {
  std::vector<TResolution> grid;
  for (int n : nodes)
    for (double dt : timeSteps) grid.push_back({n, dt});
  return grid;
}

std::vector<TRunOutcome> RunAtResolutions(const TParameters& run, const std::vector<TResolution>& resolutions,
                                          unsigned jobs, const std::atomic<bool>& stop,
                                          const std::function<void(const TRunOutcome&, std::size_t)>& finished) {
  std::vector<TRunJob> runs;
  runs.reserve(resolutions.size());
  for (const TResolution& r : resolutions) runs.push_back({run, r});
  TSweepRunner runner(runs, TMeasureOptions{});
  const std::string refused = runner.Start(jobs);
  if (runner.Workers() == 0 && !runs.empty())
    throw std::runtime_error("Cannot start a thread for the runs: " + refused);
  std::vector<TRunOutcome> outcomes;
  while (outcomes.size() < runs.size()) {
    if (stop) runner.Abandon();
    if (std::optional<TRunOutcome> r = runner.Next(std::chrono::milliseconds(100))) {
      outcomes.push_back(std::move(*r));
      if (finished) finished(outcomes.back(), outcomes.size() - 1);
    }
  }
  return outcomes;
}

}  // namespace ringjump
