#include "observables.h"

#include <cmath>

#include "model/arith/fault.h"

namespace ringjump {

namespace {

// The side of line (a, b) that p lies on: +1, -1, or 0 on the line.
int Side(TVec2 a, TVec2 b, TVec2 p) {
  const double c = VecCross(VecSub(b, a), VecSub(p, a));
  return (c > 0) - (c < 0);
}

}  // namespace

bool RingFolded(const TModel& m) {
  const int last = m.NodeCount - 5;
  if (last < 1) return false;
  // Whole-ring node k: the half ring 0..last, then its mirror image back to 1.
  const int nodes = 2 * last;
  const auto node = [&](int k) { return k <= last ? m.Pos[k] : VecMirror(m.Pos[nodes - k]); };
  // As reset, the ring runs clockwise (node 0 on top, the half ring at
  // x >= 0): a negative signed area.
  double area = 0;
  for (int k = 0; k < nodes; ++k) area += VecCross(node(k), node((k + 1) % nodes));
  if (!(area < 0)) return true;
  // The mirror-symmetric ring cannot turn over: a top node below the bottom
  // node has gone through the ring.
  if (m.Pos[0].Y < m.Pos[last].Y) return true;
  for (int i = 0; i < nodes; ++i) {
    const TVec2 a = node(i), b = node((i + 1) % nodes);
    // Segments (i, i+1) and (j, j+1) that share no node: j from i + 2, and
    // not the closing segment against the first.
    for (int j = i + 2; j < nodes - (i == 0 ? 1 : 0); ++j) {
      const TVec2 c = node(j), d = node((j + 1) % nodes);
      if (Side(a, b, c) * Side(a, b, d) < 0 && Side(c, d, a) * Side(c, d, b) < 0) return true;
    }
  }
  return false;
}

double HeightOf(const TModel& m) {
  return HeightFrom(m, [&](int i) { return m.Pos[i].Y; });
}

double CenterVelOf(const TModel& m) {
  return CenterVelFrom(m, [&](int i) { return m.Vel[i].Y; });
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
  const double x = m.DragCoeff / Gravity * centerVel * centerVel;
  const double rise = std::log(x + 1) / 2 / m.DragCoeff;
  return rise + height;
}

void ComputeApexEstimate(TModel& m) {
  FpChecked([&] { m.ApexEstimate = ApexEstimateOf(m, m.Height, m.CenterVel); });
}

}  // namespace ringjump
