#pragma once
// Variance-based sensitivity from the runs of Saltelli's design: each
// range's first-order index (Saltelli's 2010 estimator, f(B) taken about
// the mean) and total index (Jansen's), with bootstrap 95 % intervals. Base samples with a run that
// gave no value (a fault, a fold, no jump) are left out whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ringjump {

struct TSensitivityOptions {
  std::size_t Bootstrap = 1000;  // resamples of the base samples for the intervals
  std::uint64_t Seed = 1;        // of the resampling (boost::random::mt19937_64)
  // The share of base samples that may be left out before the indices are
  // marked unreliable: they then describe the rings that jumped, not the ranges.
  double MaxLeftOut = 0.05;
};

struct TSensitivityIndex {
  double First = 0, FirstLo = 0, FirstHi = 0;  // S_i and its 95 % interval
  double Total = 0, TotalLo = 0, TotalHi = 0;  // S_Ti and its interval
};

enum class TSensitivityStatus {
  Ok,
  Unreliable,     // more than MaxLeftOut of the base samples left out
  NoVariance,     // the output did not vary: no indices (NaN)
  TooFewSamples,  // fewer than two base samples have a value in every run: no indices (NaN)
};

// "ok", "unreliable", "no_variance", "too_few_samples".
const char* SensitivityStatusName(TSensitivityStatus status);

struct TSensitivity {
  std::vector<TSensitivityIndex> Indices;  // one per range, in their order
  std::size_t Samples = 0;                 // base samples of the design (N)
  std::size_t LeftOut = 0;                 // of them, left out for a value that is not finite
  std::size_t RunsWithoutValue = 0;        // the runs that gave no value
  double Mean = 0, Variance = 0;           // of the output over the samples used (A and B)
  TSensitivityStatus Status = TSensitivityStatus::Ok;
};

// The indices from `values`, the output of each run of Saltelli's design of
// `ranges` ranges in the design's order (N (ranges + 2) values: A_j, B_j,
// then A_j with range i from B_j); a value that is not finite is a run that
// gave none. Throws std::invalid_argument for a count that is not a
// multiple of ranges + 2, or no ranges.
TSensitivity SaltelliIndices(std::span<const double> values, std::size_t ranges,
                             const TSensitivityOptions& options = {});

}  // namespace ringjump
