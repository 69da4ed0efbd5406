#pragma once
// The reference time step's stages in their order, over a scalar lane type:
// doubles for the reference step, checked doubles for the replay of a
// faulting step. The laws come from model/physics; here is the order in which
// the step applies them and adds up their pushes, which every faster step
// must reproduce.

#include "model/arith/division.h"
#include "model/physics/external.h"
#include "model/physics/laws.h"
#include "model/physics/state.h"

namespace ringjump::laws {

// Every slot, mirror slots included, starts from gravity.
inline void SetGravity(TModel& m) {
  for (int i = 0; i <= m.NodeCount - 1; ++i) m.Acc[i] = {0.0, -Gravity};
}

// The model's values for the laws; the reference divides, so no reciprocal.
template <typename S>
TLawParams<S> LawParamsOf(const TModel& m) {
  return LawParams<S>(m.SegLen, m.NodeMass, m.BendCoeff, m.Dissip, m.StretchModulus, m.AreaMoment,
                      {m.StraightDivisor, m.RampInvBand});
}

// Segment (a, b): push on a, its negative on b.
template <typename S>
void AddSegmentPush(TModel& m, int a, int b, TVec2Of<S> push) {
  m.Acc[a] = Store(VecAdd(Load<S>(m.Acc[a]), push));
  m.Acc[b] = Store(VecSub(Load<S>(m.Acc[b]), push));
}

// Joint (a, b, c): in the order a, b, c, b.
template <typename S>
void AddJointPushes(TModel& m, int a, int b, int c, const TJointPushes<S>& q) {
  m.Acc[a] = Store(VecAdd(Load<S>(m.Acc[a]), q.First));
  m.Acc[b] = Store(VecSub(Load<S>(m.Acc[b]), q.First));
  m.Acc[c] = Store(VecAdd(Load<S>(m.Acc[c]), q.Second));
  m.Acc[b] = Store(VecSub(Load<S>(m.Acc[b]), q.Second));
}

// The four force passes: stretch over the segments (i, i+1) of the half ring
// and then the closing segment (n-1, 0), bending over the joints (i, i+1, i+2)
// and then the closing joints (n-2, n-1, 0) and (n-1, 0, 1), and the two
// damping passes likewise. Each edge is measured once, as the stretch pass
// reaches it, right after its stretch push (a stretch law that faults thus
// faults first); the two edges that only joints use, (n-4, n-3) and
// (n-2, n-1), mirror segments that the stretch pass measured already.
//
// D is the division policy: the divider here; a benchmark counts the
// operations of the fast steps' policies through it.
template <typename S, template <typename> class D = TDivider>
void RunForcePasses(TModel& m) {
  D<S> d;
  const TLawParams<S> p = LawParamsOf<S>(m);
  const int n = m.NodeCount;
  // edge[s]: from slot s to the next slot in ring order.
  TEdge<S> edge[kMaxSlots];
  const auto next = [n](int s) { return s == n - 1 ? 0 : s + 1; };
  const auto measure = [&](int s) { edge[s] = EdgeGeometry(Load<S>(m.Pos[s]), Load<S>(m.Pos[next(s)])); };
  const auto complete = [&](int s) { CompleteEdge(edge[s], Load<S>(m.Vel[s]), Load<S>(m.Vel[next(s)]), d); };

  for (int i = 0; i <= n - 5; ++i) {
    measure(i);
    AddSegmentPush(m, i, i + 1, StretchPush(edge[i], p, d));
    complete(i);
  }
  measure(n - 1);
  AddSegmentPush(m, n - 1, 0, StretchPush(edge[n - 1], p, d));
  complete(n - 1);
  for (int s : {n - 4, n - 2}) {
    measure(s);
    complete(s);
  }

  const auto joints = [&](auto pushes) {
    for (int i = 0; i <= n - 5; ++i) AddJointPushes(m, i, i + 1, i + 2, pushes(edge[i], edge[i + 1], p, d));
    AddJointPushes(m, n - 2, n - 1, 0, pushes(edge[n - 2], edge[n - 1], p, d));
    AddJointPushes(m, n - 1, 0, 1, pushes(edge[n - 1], edge[0], p, d));
  };
  joints(BendPushes<S, S, D<S>>);
  for (int i = 0; i <= n - 5; ++i) AddSegmentPush(m, i, i + 1, StretchDampingPush(edge[i], p, d));
  AddSegmentPush(m, n - 1, 0, StretchDampingPush(edge[n - 1], p, d));
  joints(BendDampingPushes<S, S, D<S>>);
}

// Velocities, then positions, of the integrated nodes.
template <typename S>
void Integrate(TModel& m) {
  const S dt = m.TimeStep, halfDtSq = m.HalfTimeStepSq;
  for (int i = 0; i <= m.NodeCount - 5; ++i)
    m.Vel[i] = Store(AdvancedVelocity(Load<S>(m.Vel[i]), Load<S>(m.Acc[i]), dt));
  for (int i = 0; i <= m.NodeCount - 5; ++i)
    m.Pos[i] = Store(AdvancedPosition(Load<S>(m.Pos[i]), Load<S>(m.Vel[i]), Load<S>(m.Acc[i]), dt, halfDtSq));
}

// Everything of one step but the clock: gravity, mirror slots, the four
// force passes, load, settling damping, DisForce, integration, constraints.
template <typename S, template <typename> class D = TDivider>
void RunStepStages(TModel& m) {
  SetGravity(m);
  UpdateMirrorSlots(m);
  RunForcePasses<S, D>(m);
  ApplyLoad<S>(m);
  if (m.StartPosForceOn)
    for (int i = 0; i <= m.NodeCount - 5; ++i) SettleNode<S>(m, i);
  if (m.DisForceOn) ApplyDisForce<S>(m);
  Integrate<S>(m);
  ApplyConstraints<S>(m);
}

}  // namespace ringjump::laws
