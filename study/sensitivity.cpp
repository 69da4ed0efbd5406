#include "sensitivity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

namespace ringjump {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The estimates over the base samples `rows` (indices into the groups).
struct TEstimate {
  std::vector<double> First, Total;
  double Mean = 0, Variance = 0;
};

TEstimate Estimate(std::span<const double> values, std::size_t k, const std::vector<std::size_t>& rows) {
  const std::size_t group = k + 2;
  const auto n = static_cast<double>(rows.size());
  TEstimate e;
  double sum = 0;
  for (std::size_t j : rows) sum += values[j * group] + values[j * group + 1];
  e.Mean = sum / (2 * n);
  double squares = 0;
  for (std::size_t j : rows) {
    const double a = values[j * group] - e.Mean, b = values[j * group + 1] - e.Mean;
    squares += a * a + b * b;
  }
  e.Variance = squares / (2 * n);
  e.First.assign(k, kNaN);
  e.Total.assign(k, kNaN);
  if (!(e.Variance > 0)) return e;
  for (std::size_t i = 0; i < k; ++i) {
    double first = 0, total = 0;
    for (std::size_t j : rows) {
      const double a = values[j * group], b = values[j * group + 1], ab = values[j * group + 2 + i];
      // f(B) about the mean: the same estimate in expectation, with far less noise
      // where the output's mean is large beside its spread.
      first += (b - e.Mean) * (ab - a);
      total += (a - ab) * (a - ab);
    }
    e.First[i] = first / n / e.Variance;
    e.Total[i] = total / (2 * n) / e.Variance;
  }
  return e;
}

// The p-quantile of sorted values, interpolated between order statistics
// (as numpy's default).
double Quantile(const std::vector<double>& sorted, double p) {
  const double at = p * static_cast<double>(sorted.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(at));
  const std::size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - static_cast<double>(low));
}

}  // namespace

const char* SensitivityStatusName(TSensitivityStatus status) {
  switch (status) {
    case TSensitivityStatus::Ok: return "ok";
    case TSensitivityStatus::Unreliable: return "unreliable";
    case TSensitivityStatus::NoVariance: return "no_variance";
    case TSensitivityStatus::TooFewSamples: return "too_few_samples";
  }
  return "";
}

TSensitivity SaltelliIndices(std::span<const double> values, std::size_t ranges, const TSensitivityOptions& options) {
  if (ranges == 0) throw std::invalid_argument("Saltelli's design has at least one range");
  const std::size_t group = ranges + 2;
  if (values.size() % group != 0)
    throw std::invalid_argument(std::to_string(values.size()) + " values are not whole groups of " +
                                std::to_string(group) + " runs");
  TSensitivity out;
  out.Samples = values.size() / group;
  std::vector<std::size_t> used;
  for (std::size_t j = 0; j < out.Samples; ++j) {
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(j * group);
    if (std::all_of(first, first + static_cast<std::ptrdiff_t>(group), [](double v) { return std::isfinite(v); }))
      used.push_back(j);
  }
  out.LeftOut = out.Samples - used.size();
  out.RunsWithoutValue =
      static_cast<std::size_t>(std::count_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }));
  out.Indices.assign(ranges, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN});
  out.Mean = out.Variance = kNaN;
  if (used.size() < 2) {
    out.Status = TSensitivityStatus::TooFewSamples;
    return out;
  }
  const TEstimate point = Estimate(values, ranges, used);
  out.Mean = point.Mean;
  out.Variance = point.Variance;
  if (!(point.Variance > 0)) {
    out.Status = TSensitivityStatus::NoVariance;
    return out;
  }
  out.Status = static_cast<double>(out.LeftOut) > options.MaxLeftOut * static_cast<double>(out.Samples)
                   ? TSensitivityStatus::Unreliable
                   : TSensitivityStatus::Ok;

  std::vector<std::vector<double>> first(ranges), total(ranges);
  boost::random::mt19937_64 engine(options.Seed);
  boost::random::uniform_int_distribution<std::uint64_t> pick(0, used.size() - 1);
  std::vector<std::size_t> rows(used.size());
  for (std::size_t b = 0; b < options.Bootstrap; ++b) {
    for (std::size_t& r : rows) r = used[pick(engine)];
    const TEstimate e = Estimate(values, ranges, rows);
    // A resample whose output did not vary has no indices; it is not counted.
    if (!(e.Variance > 0)) continue;
    for (std::size_t i = 0; i < ranges; ++i) {
      first[i].push_back(e.First[i]);
      total[i].push_back(e.Total[i]);
    }
  }
  for (std::size_t i = 0; i < ranges; ++i) {
    TSensitivityIndex& index = out.Indices[i];
    index.First = point.First[i];
    index.Total = point.Total[i];
    if (first[i].empty()) continue;  // no resamples: no intervals
    std::sort(first[i].begin(), first[i].end());
    std::sort(total[i].begin(), total[i].end());
    index.FirstLo = Quantile(first[i], 0.025);
    index.FirstHi = Quantile(first[i], 0.975);
    index.TotalLo = Quantile(total[i], 0.025);
    index.TotalHi = Quantile(total[i], 0.975);
  }
  return out;
}

}  // namespace ringjump
