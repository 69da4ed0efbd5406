#include "observables.h"

#include <cmath>

#include "model/arith/fault.h"

namespace ringjump {

namespace {

// Mean over the nodes of the whole ring of a quantity equal on a node and
// its mirror image: the axis nodes count once, nodes 1..N-6 twice.
template <typename Component>
double TrapezoidMean(const TModel& m, Component q) {
  const int n = m.NodeCount;
  if (n < 5) return 0.0;  // before the first reset there is no ring to average
  double sum = 0.0;
  for (int i = 1; i <= n - 6; ++i) sum = sum + 2 * q(i);
  sum = sum + q(0);
  sum = sum + q(n - 5);
  return sum / 2 / (n - 5);
}

}  // namespace

double HeightOf(const TModel& m) {
  const double mean = TrapezoidMean(m, [&](int i) { return m.Pos[i].Y; });
  return mean - m.Radius - HalfThickness;
}

double CenterVelOf(const TModel& m) {
  return TrapezoidMean(m, [&](int i) { return m.Vel[i].Y; });
}

void ComputeHeight(TModel& m) {
  FpChecked([&] { m.Height = HeightOf(m); });
}

void ComputeCenterVel(TModel& m) {
  FpChecked([&] { m.CenterVel = CenterVelOf(m); });
}

// Apex = Height + ln(1 + k v^2 / g) / (2 k), the rise of a point mass launched
// at v against gravity g and drag deceleration k v^2.
double ApexEstimateOf(const TModel& m, double height, double centerVel) {
  const double x = m.DragCoeff / 9.81 * centerVel * centerVel;
  const double rise = std::log(x + 1) / 2 / m.DragCoeff;
  return rise + height;
}

void ComputeApexEstimate(TModel& m) {
  FpChecked([&] { m.ApexEstimate = ApexEstimateOf(m, m.Height, m.CenterVel); });
}

}  // namespace ringjump
