// Elastic laws: stretch along a segment, bending at a joint.
#include "forces.h"

#include <cmath>

#include "trig.h"

namespace ringjump {

// T = strain * area * modulus, applied along the segment as T / NodeMass.
void StretchForce(TModel& m, int a, int b) {
  const TVec2 d = VecSub(m.Pos[b], m.Pos[a]);
  const double len = VecLength(d);
  const double tension = (len - m.SegLen) / m.SegLen * Thickness * Thickness * StretchModulus;
  const double g = tension / len / m.NodeMass;
  const TVec2 p = VecScale(d, g);
  m.Acc[a] = VecAdd(m.Acc[a], p);
  m.Acc[b] = VecSub(m.Acc[b], p);
}

// Pushes perpendicular to both edges of magnitude
//   F = |(R0 - 1/k) * BendCoeff * k / SegLen / NodeMass|
// where k = 2 tan(theta/2) / SegLen and sin(theta) = C / SegLen^2 (C the
// cross product of the edges); the direction sign(k) straightens the joint.
void BendForce(TModel& m, int a, int b, int c) {
  const TVec2 e1 = VecSub(m.Pos[b], m.Pos[a]);
  const TVec2 e2 = VecSub(m.Pos[c], m.Pos[b]);
  double cross = VecCross(e1, e2);
  // A turn of at most arcsin(0.001) counts as straight: no push at all.
  if (std::fabs(cross) <= m.SegLen * m.SegLen / 1000) return;
  if (std::fabs(cross) > m.SegLen * m.SegLen) cross = Sign(cross) * m.SegLen * m.SegLen * 0.9999;
  const double theta = ArcSin(cross / m.SegLen / m.SegLen);
  const double kappa = Tangent(theta / 2) * 2 / m.SegLen;
  const double f = std::fabs((NaturalBendRadius - 1 / kappa) * m.BendCoeff * kappa / m.SegLen / m.NodeMass);
  const TVec2 u1 = VecScale(e1, 1 / VecLength(e1));
  const TVec2 u2 = VecScale(e2, 1 / VecLength(e2));
  const double s = Sign(kappa);
  const TVec2 p1 = VecScale(TVec2{s * u1.Y, -s * u1.X}, f);
  m.Acc[a] = VecAdd(m.Acc[a], p1);
  m.Acc[b] = VecSub(m.Acc[b], p1);
  const TVec2 p2 = VecScale(TVec2{s * u2.Y, -s * u2.X}, f);
  m.Acc[c] = VecAdd(m.Acc[c], p2);
  m.Acc[b] = VecSub(m.Acc[b], p2);
}

}  // namespace ringjump
