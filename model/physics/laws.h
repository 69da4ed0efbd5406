#pragma once
// The ring's force laws and its motion, each written once as a template over
// the lane type L and the division policy D (model/arith/division.h):
//
//   L = double           the reference step, one segment or joint at a time;
//   L = TChecked         the replay of a faulting step, which names the first
//                        faulting operation;
//   L = a SIMD lane block the fast step's kernels, one segment, joint or node
//                        per lane (simd/kernels_impl.h).
//
// Every lane performs exactly the operations written here, in this order, so
// all of them give the same bits. A branch is a mask per lane (Select); a
// lane that the law would not evaluate is fed a harmless stand-in and pushes
// nothing. The laws see lanes only, never the model: LawParams takes the
// values they read from the ring's model, and the callers load the nodes
// and add the pushes into the accelerations in their order (passes.h).

#include "constants.h"
#include "model/arith/trig.h"
#include "model/arith/vec2.h"
#include "state.h"

namespace ringjump::laws {

// A list of a ring's values is written once, as an X-macro of entries
// X(name, value); these make of it a struct with a field of type L a value,
// a call of f on each value of several such structs in the list's order,
// and the filling of a struct `v` from the values.
#define RINGJUMP_VALUE_FIELD(name, value) L name;
#define RINGJUMP_VALUE_APPLY(name, value) f(p.name...);
#define RINGJUMP_VALUE_SET(name, value) v.name = value;

// The model's values that the laws read, each with its unit and its value
// from the ring's model `m`, in L's arithmetic, where it may use the values
// listed before it (`v`). The reciprocals are for the policies that multiply
// by them, taken by the divider where `reciprocals` asks for them (the
// divider reads none, and the reference leaves them 0). The batch's per-ring
// arrays and their loading are made from this list too.
// clang-format off
#define RINGJUMP_LAW_VALUES(X)                                                                              \
  X(SegLen,         m.SegLen)                                /* m, rest length of a segment */              \
  X(InvSegLen,      reciprocals ? 1.0 / m.SegLen : 0.0)      /* 1/m, 1 / SegLen */                          \
  X(NodeMass,       m.NodeMass)                              /* kg */                                       \
  X(InvNodeMass,    reciprocals ? 1.0 / m.NodeMass : 0.0)    /* 1/kg, 1 / NodeMass */                       \
  X(BendCoeff,      m.BendCoeff)                             /* N m */                                      \
  X(Dissip,         m.Dissip)                                /* Pa s */                                     \
  X(StretchModulus, m.StretchModulus)                        /* N/m^2 */                                    \
  X(DissipArea,     v.Dissip * L(m.AreaMoment))              /* Pa s m^4, Dissip * AreaMoment */            \
  X(StraightBound,  v.SegLen * v.SegLen / m.StraightDivisor) /* m^2, the largest cross product of a         \
                                                                straight joint's edges */                   \
  X(SegLenSq,       v.SegLen * v.SegLen)                     /* m^2, the largest cross product taken        \
                                                                as it is */                                 \
  X(ClampedCross,   v.SegLen * v.SegLen * 0.9999)            /* m^2, what a larger one is clamped           \
                                                                to */                                       \
  X(StandInCross,   v.SegLen * v.SegLen * 0.25)              /* m^2, a harmless cross product for           \
                                                                lanes of straight joints */                 \
  X(RampInvBand,    m.RampInvBand)                           /* m, 1 / the curvature over which the         \
                                                                ramp law's moment grows from zero           \
                                                                (0: the notch law) */
// clang-format on

// The values as lanes (or, for the batched step, as one array or one
// pointer a value).
template <typename L>
struct TLawParams {
  RINGJUMP_LAW_VALUES(RINGJUMP_VALUE_FIELD)
  bool Ramp = false;  // the ramp law instead of the notch: no dead zone, a moment that fades to zero at k = 0
};

// Calls f(p.V, q.V, ...) for each value V, in the list's order.
template <typename F, typename... P>
void ForEachLawValue(F&& f, P&&... p) {
  RINGJUMP_LAW_VALUES(RINGJUMP_VALUE_APPLY)
}

// The values of a ring's model.
template <typename L>
TLawParams<L> LawParams(const TRingModel& m, bool reciprocals = false) {
  TLawParams<L> v;
  RINGJUMP_LAW_VALUES(RINGJUMP_VALUE_SET)
  v.Ramp = m.RampInvBand > 0;
  return v;
}

// One edge of the ring, from node a to node b.
template <typename L>
struct TEdge {
  TVec2Of<L> D;   // m, b - a
  L Len;          // m, |D|
  L Inv;          // 1/m, 1 / Len by the policy
  TVec2Of<L> U;   // D / Len, the unit vector
  TVec2Of<L> DV;  // m/s, the velocity of b relative to a
};

// The edge's vector and length: all the stretch law needs of it, with a
// policy that divides.
template <typename L>
TEdge<L> EdgeGeometry(TVec2Of<L> a, TVec2Of<L> b) {
  TEdge<L> e;
  e.D = VecSub(b, a);
  e.Len = VecLength(e.D);
  return e;
}

// The rest of the edge: its reciprocal length, unit vector and relative velocity.
template <typename L, typename D>
void CompleteEdge(TEdge<L>& e, TVec2Of<L> velA, TVec2Of<L> velB, D& d) {
  e.Inv = d.Reciprocal(e.Len);
  e.U = VecScale(e.D, e.Inv);
  e.DV = VecSub(velB, velA);
}

// The whole edge from its nodes' positions and velocities.
template <typename L, typename D>
TEdge<L> EdgeOf(TVec2Of<L> a, TVec2Of<L> b, TVec2Of<L> velA, TVec2Of<L> velB, D& d) {
  TEdge<L> e = EdgeGeometry(a, b);
  CompleteEdge(e, velA, velB, d);
  return e;
}

// --- Segments: the push (m/s^2) on node a; node b takes its negative ----------

// Stretch: the tension T = strain * area * modulus, along the segment, as
// T / NodeMass.
template <typename L, typename P, typename D>
TVec2Of<L> StretchPush(const TEdge<L>& e, const TLawParams<P>& p, D& d) {
  const L tension = d.Quotient(e.Len - p.SegLen, p.SegLen, p.InvSegLen) * Thickness * Thickness * p.StretchModulus;
  const L g = d.Quotient(d.Quotient(tension, e.Len, e.Inv), p.NodeMass, p.InvNodeMass);
  return VecScale(e.D, g);
}

// Stretch damping: the strain rate (rate / SegLen) * area * Dissip, along the
// segment.
template <typename L, typename P, typename D>
TVec2Of<L> StretchDampingPush(const TEdge<L>& e, const TLawParams<P>& p, D& d) {
  const L rate = VecDot(e.U, e.DV);
  const L g = d.Quotient(d.CheckedQuotient(rate, p.SegLen, p.InvSegLen) * Thickness * Thickness * p.Dissip, p.NodeMass,
                         p.InvNodeMass);
  return VecScale(e.U, g);
}

// --- Joints a-b-c: pushes on a and on c; node b takes the negatives of both ---

template <typename L>
struct TJointPushes {
  TVec2Of<L> First;   // on a, perpendicular to edge a->b
  TVec2Of<L> Second;  // on c, perpendicular to edge b->c
};

// A push of magnitude f perpendicular to the unit edge u, turned by the sign s.
template <typename L>
TVec2Of<L> JointPush(TVec2Of<L> u, L s, L f) {
  return VecScale(TVec2Of<L>{s * u.Y, -s * u.X}, f);
}

// The ramp law (see BendPushes). The moment is written as
// BendCoeff (R0 k - 1), without the reciprocal of k, so that a straight joint
// (k = 0) needs no stand-in: its weight and its sign are both zero.
template <typename L, typename P, typename D>
TJointPushes<L> RampBendPushes(const TEdge<L>& e1, const TEdge<L>& e2, const TLawParams<P>& p, D& d) {
  L cross = VecCross(e1.D, e2.D);
  cross = Select(Abs(cross) > p.SegLenSq, CopySignOf(L(p.ClampedCross), cross), cross);
  const L ratio = d.Quotient(d.Quotient(cross, p.SegLen, p.InvSegLen), p.SegLen, p.InvSegLen);
  const L kappa = d.Quotient(TangentOfHalfArcSin(ratio) * 2.0, p.SegLen, p.InvSegLen);
  const L moment = (kappa * NaturalBendRadius - L(1.0)) * p.BendCoeff;
  const L reach = Abs(kappa) * p.RampInvBand;
  const L weight = Select(reach < 1.0, reach, L(1.0));
  const L f = Abs(d.Quotient(d.Quotient(moment, p.SegLen, p.InvSegLen), p.NodeMass, p.InvNodeMass)) * weight;
  const L s = Sign(kappa);
  return {JointPush(e1.U, s, f), JointPush(e2.U, s, f)};
}

// Bending: pushes of magnitude
//   F = |(R0 - 1/k) * BendCoeff * k / SegLen / NodeMass|
// with k = 2 tan(theta/2) / SegLen and sin(theta) = C / SegLen^2 (C the
// cross product of the edges), in the direction sign(k) that straightens the
// joint. The notch law counts a turn of at most 1/StraightDivisor in sine as
// straight: no push at all. F jumps there from BendCoeff / SegLen / NodeMass
// to zero, and the joint that sits at that edge decides the shape; the ramp
// law instead scales F by |k| * RampInvBand below the band, so the push
// fades to zero at k = 0 and no joint is ever at an edge.
template <typename L, typename P, typename D>
TJointPushes<L> BendPushes(const TEdge<L>& e1, const TEdge<L>& e2, const TLawParams<P>& p, D& d) {
  if (p.Ramp) return RampBendPushes(e1, e2, p, d);
  L cross = VecCross(e1.D, e2.D);
  const auto bent = !(Abs(cross) <= p.StraightBound);
  cross = Select(Abs(cross) > p.SegLenSq, CopySignOf(L(p.ClampedCross), cross), cross);
  const L ratio =
      d.Quotient(d.Quotient(Select(bent, cross, L(p.StandInCross)), p.SegLen, p.InvSegLen), p.SegLen, p.InvSegLen);
  const L kappa = d.Quotient(TangentOfHalfArcSin(ratio) * 2.0, p.SegLen, p.InvSegLen);
  const L moment = (NaturalBendRadius - d.Reciprocal(kappa)) * p.BendCoeff * kappa;
  const L f = Abs(d.Quotient(d.Quotient(moment, p.SegLen, p.InvSegLen), p.NodeMass, p.InvNodeMass));
  const L s = Sign(kappa);
  const TVec2Of<L> first = JointPush(e1.U, s, f), second = JointPush(e2.U, s, f);
  const L zero = 0.0;
  return {{Select(bent, first.X, zero), Select(bent, first.Y, zero)},
          {Select(bent, second.X, zero), Select(bent, second.Y, zero)}};
}

// Bending damping: the moment M = Dissip * AreaMoment * W / SegLen, W the
// rotation rate of edge a->b minus that of edge b->c; pushes of |M| / SegLen /
// NodeMass with the sign -sign(W) slow the bending whichever way it goes.
template <typename L, typename P, typename D>
TJointPushes<L> BendDampingPushes(const TEdge<L>& e1, const TEdge<L>& e2, const TLawParams<P>& p, D& d) {
  const L w1 = VecCross(e1.U, e1.DV);
  const L w2 = VecCross(e2.U, e2.DV);
  const L w = d.CheckedQuotient(w1 - w2, p.SegLen, p.InvSegLen);
  const L moment = d.Quotient(p.DissipArea * w, p.SegLen, p.InvSegLen);
  const L f = Abs(d.Quotient(d.Quotient(moment, p.SegLen, p.InvSegLen), p.NodeMass, p.InvNodeMass));
  const L s = -Sign(w);
  return {JointPush(e1.U, s, f), JointPush(e2.U, s, f)};
}

// --- Nodes ----------------------------------------------------------------------

// Gravity's pull (m/s^2): where every slot's sum of pushes starts.
template <typename L>
TVec2Of<L> Weight() {
  return {L(0.0), L(-Gravity)};
}

// The settling damping's drag per unit velocity over the node's mass (1/s).
template <typename L>
L SettleRate(L settleCoeff, L nodeMass) {
  return -settleCoeff / nodeMass;
}

// The settling damping: a drag of `rate` (SettleRate) per unit velocity.
template <typename L>
TVec2Of<L> Settled(TVec2Of<L> acc, TVec2Of<L> vel, L rate) {
  return VecAdd(acc, VecScale(vel, rate));
}

// v += a dt, then x += v dt + a dt^2/2 with the new v: a node moves by
// v0 dt + 1.5 a dt^2 over the step.
template <typename L>
TVec2Of<L> AdvancedVelocity(TVec2Of<L> vel, TVec2Of<L> acc, L dt) {
  return VecAdd(VecScale(acc, dt), vel);
}
template <typename L>
TVec2Of<L> AdvancedPosition(TVec2Of<L> pos, TVec2Of<L> vel, TVec2Of<L> acc, L dt, L halfDtSq) {
  return VecAdd(VecAdd(VecScale(vel, dt), pos), VecScale(acc, halfDtSq));
}

}  // namespace ringjump::laws
