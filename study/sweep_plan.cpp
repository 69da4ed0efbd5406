#include "sweep_plan.h"

#include <cmath>
#include <limits>

namespace ringjump {

std::vector<double> SweepLengths(const TSweepPlan& plan) {
  // Each subtraction rounds by at most half an ulp of From, and reading
  // From, Step and To as doubles shifts the grid by about as much again: a
  // length short of To (or of zero) by less than twice that is the bound
  // itself, reached through rounding.
  const double slack = std::abs(plan.From) * std::numeric_limits<double>::epsilon();
  std::vector<double> lengths;
  double length = plan.From;
  for (std::size_t k = 1;; ++k) {
    lengths.push_back(length);
    if (lengths.size() > MaxSweepRuns) break;
    length = length - plan.Step;
    const double rounding = static_cast<double>(k + 1) * slack;
    if (!(length >= plan.To - rounding && length > rounding)) break;
  }
  return lengths;
}

TParameters ParametersAt(const TSweepPlan& plan, double length) {
  TParameters p = plan.Params;
  p.RingLength = length;
  return p;
}

}  // namespace ringjump
