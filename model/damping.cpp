// Viscous laws: damping of a segment's lengthening and of a joint's bending.
#include "forces.h"

#include <cmath>

namespace ringjump {

// Damping tension = strain rate (r / SegLen) * area * Dissip, along the segment.
void StretchDamping(TModel& m, int a, int b) {
  const TVec2 d = VecSub(m.Pos[b], m.Pos[a]);
  const TVec2 u = VecScale(d, 1 / VecLength(d));
  const TVec2 dv = VecSub(m.Vel[b], m.Vel[a]);
  const double rate = VecDot(u, dv);
  const double g = rate / m.SegLen * Thickness * Thickness * m.Dissip / m.NodeMass;
  const TVec2 p = VecScale(u, g);
  m.Acc[a] = VecAdd(m.Acc[a], p);
  m.Acc[b] = VecSub(m.Acc[b], p);
}

// Damping moment M = Dissip * AreaMoment * W / SegLen, with W the rotation
// rate of edge a->b minus that of edge b->c; pushes of |M| / SegLen / NodeMass
// with sign -sign(W) slow the bending whichever way it goes.
void BendDamping(TModel& m, int a, int b, int c) {
  const TVec2 e1 = VecSub(m.Pos[b], m.Pos[a]);
  const TVec2 e2 = VecSub(m.Pos[c], m.Pos[b]);
  const TVec2 u1 = VecScale(e1, 1 / VecLength(e1));
  const TVec2 u2 = VecScale(e2, 1 / VecLength(e2));
  const TVec2 dv1 = VecSub(m.Vel[b], m.Vel[a]);
  const TVec2 dv2 = VecSub(m.Vel[c], m.Vel[b]);
  const double w1 = VecCross(u1, dv1);
  const double w2 = VecCross(u2, dv2);
  const double w = (w1 - w2) / m.SegLen;
  const double moment = m.Dissip * m.AreaMoment * w / m.SegLen;
  const double f = std::fabs(moment / m.SegLen / m.NodeMass);
  const double s = -Sign(w);
  const TVec2 p1 = VecScale(TVec2{s * u1.Y, -s * u1.X}, f);
  m.Acc[a] = VecAdd(m.Acc[a], p1);
  m.Acc[b] = VecSub(m.Acc[b], p1);
  const TVec2 p2 = VecScale(TVec2{s * u2.Y, -s * u2.X}, f);
  m.Acc[c] = VecAdd(m.Acc[c], p2);
  m.Acc[b] = VecSub(m.Acc[b], p2);
}

}  // namespace ringjump
