#include "stability.h"

#include <algorithm>
#include <cmath>

#include "reset.h"

namespace ringjump {

TRingStiffness RingStiffnessOf(const TParameters& p) {
  TRingStiffness s;
  const double radius = p.RingLength / 2 / Pi;
  s.BendingStiffness = std::fabs(p.BendCoeff) * NaturalBendRadius;
  s.StretchStiffness = Thickness * Thickness * p.StretchModulus;
  s.Slenderness = s.BendingStiffness / (s.StretchStiffness * radius * radius);
  return s;
}

double StableTimeStep(const TParameters& p, TResolution res) {
  // The ring as ResetModel derives it.
  TModel m;
  m.Resolution = res;
  ResetModel(m, p);
  const double l = m.SegLen, mass = m.NodeMass, area = Thickness * Thickness;
  const double dissip = std::fabs(m.Dissip), settle = m.SettleCoeff / mass;
  double bending = std::fabs(m.BendCoeff) * NaturalBendRadius;
  if (m.RampInvBand > 0) bending = std::max(bending, std::fabs(m.BendCoeff) * m.RampInvBand);
  // The root h of w^2 h^2 + g h = 1, and at most 1 / (3 w).
  const auto limit = [](double w2, double g) {
    return std::min(2 / (g + std::sqrt(g * g + 4 * w2)), kMaxStiffPhase / std::sqrt(w2));
  };
  const double stretch = limit(4 * area * m.StretchModulus / (l * mass), 4 * area * dissip / (l * mass) + settle);
  const double bend =
      limit(16 * bending / (l * l * l * mass), 16 * dissip * m.AreaMoment / (l * l * l * mass) + settle);
  return std::min(stretch, bend);
}

}  // namespace ringjump
