#pragma once
// The step's stages that act node by node: gravity, the mirror slots, the
// load, the settling damping and the DisForce, the integration, and the
// floor and axis constraints. Each is written once, as a template over a
// ring accessor A, through which it reads and writes the nodes as lanes of
// type A::Lane:
//
//   TModelNodes<double>     a model's nodes: the reference step, and the fast
//                           step's scalar parts;
//   TModelNodes<TChecked>   the replay of a faulting step;
//   a register of rings     the batched step (simd/batch_impl.h), one ring a
//                           lane.
//
// An accessor has Slots() (NodeCount), Pos(s), Vel(s), Acc(s) and their
// SetPos, SetVel, SetAcc, and the components PosY, VelY, AccY, SetPosX,
// SetPosY, SetVelX, SetVelY, SetAccY. A branch on a ring's state or toggles
// is a Select on a mask per lane; for a double the mask is a bool, and the
// store of the selected value gives the bits that the branch would.

#include "laws.h"
#include "state.h"

namespace ringjump::laws {

// The ring's values that the stages read besides the laws' (TLawParams),
// each with its unit and its value from the ring's model `m` (a TModel).
// The batch's per-ring arrays and their loading are made from this list.
// clang-format off
#define RINGJUMP_STAGE_VALUES(X)                                                                            \
  X(AttachedLoad,     m.AttachedLoad)                 /* kg */                                              \
  X(SettleCoeff,      m.SettleCoeff)                  /* kg/s per node, the settling damping */             \
  X(Radius,           m.Radius)                       /* m */                                               \
  X(RingLength,       m.RingLength)                   /* m */                                               \
  X(DisForceFraction, m.DisForceFraction)             /* the DisForce's target: 2 Radius                    \
                                                         (1 - DisForceFraction) above the floor */          \
  X(DisForceScale,    m.DisForceScale)                /* N m */                                             \
  X(TimeStep,         m.TimeStep)                     /* s */                                               \
  X(HalfTimeStepSq,   m.HalfTimeStepSq)               /* s^2 */                                             \
  X(Settle,           m.StartPosForceOn ? 1.0 : 0.0)  /* 1 while the settling damping acts */               \
  X(DisForce,         m.DisForceOn ? 1.0 : 0.0)       /* 1 while the DisForce acts */
// clang-format on

template <typename L>
struct TStageValues {
  RINGJUMP_STAGE_VALUES(RINGJUMP_VALUE_FIELD)
};

// Calls f(p.V, q.V, ...) for each value V, in the list's order.
template <typename F, typename... P>
void ForEachStageValue(F&& f, P&&... p) {
  RINGJUMP_STAGE_VALUES(RINGJUMP_VALUE_APPLY)
}

// The values of a ring.
template <typename L>
TStageValues<L> StageValues(const TModel& m) {
  TStageValues<L> v;
  RINGJUMP_STAGE_VALUES(RINGJUMP_VALUE_SET)
  return v;
}

// A model's node arrays as lanes of type L: each value converted on its
// way in and out.
template <typename L>
class TModelNodes {
 public:
  using Lane = L;

  explicit TModelNodes(TModel& m) : m_(m) {}

  int Slots() const { return m_.NodeCount; }
  TVec2Of<L> Pos(int s) const { return Load<L>(m_.Pos[s]); }
  TVec2Of<L> Vel(int s) const { return Load<L>(m_.Vel[s]); }
  TVec2Of<L> Acc(int s) const { return Load<L>(m_.Acc[s]); }
  void SetPos(int s, TVec2Of<L> v) const { m_.Pos[s] = Store(v); }
  void SetVel(int s, TVec2Of<L> v) const { m_.Vel[s] = Store(v); }
  void SetAcc(int s, TVec2Of<L> v) const { m_.Acc[s] = Store(v); }
  L PosY(int s) const { return L(m_.Pos[s].Y); }
  L VelY(int s) const { return L(m_.Vel[s].Y); }
  L AccY(int s) const { return L(m_.Acc[s].Y); }
  void SetPosX(int s, L x) const { m_.Pos[s].X = static_cast<double>(x); }
  void SetPosY(int s, L y) const { m_.Pos[s].Y = static_cast<double>(y); }
  void SetVelX(int s, L x) const { m_.Vel[s].X = static_cast<double>(x); }
  void SetVelY(int s, L y) const { m_.Vel[s].Y = static_cast<double>(y); }
  void SetAccY(int s, L y) const { m_.Acc[s].Y = static_cast<double>(y); }

 private:
  TModel& m_;
};

// Every slot, mirror slots included, starts from gravity.
template <typename A>
void SetGravity(const A& a) {
  for (int s = 0; s <= a.Slots() - 1; ++s) a.SetAcc(s, Weight<typename A::Lane>());
}

// The mirror slots, from nodes 1, 2, N-7 and N-6 (Pos and Vel).
template <typename A>
void UpdateMirrorSlots(const A& a) {
  for (const TMirrorSlot& k : MirrorSlots(a.Slots())) {
    a.SetPos(k.Slot, VecMirror(a.Pos(k.Node)));
    a.SetVel(k.Slot, VecMirror(a.Vel(k.Node)));
  }
}

// Node 0's vertical force plus the load's weight, over the mass of both:
// (NodeMass a - g AttachedLoad) / (NodeMass + AttachedLoad). The first
// quotient is stored on its own, as the arrays show it if the second faults.
template <typename A, typename L = typename A::Lane>
void ApplyLoad(const A& a, const TLawParams<L>& p, const TStageValues<L>& v) {
  const L nodeMass = p.NodeMass, load = v.AttachedLoad;
  const L acc = a.AccY(0) - Gravity * load / nodeMass;
  a.SetAccY(0, acc);
  a.SetAccY(0, acc * nodeMass / (load + nodeMass));
}

// The settling damping on nodes 0 .. last, where it acts; on node 0 it
// comes after the load, so it is divided by NodeMass alone.
template <typename A, typename L = typename A::Lane>
void SettleNodes(const A& a, const TLawParams<L>& p, const TStageValues<L>& v, int last) {
  const auto settle = v.Settle > 0.0;
  if (!Any(settle)) return;
  const L rate = SettleRate(v.SettleCoeff, p.NodeMass);
  for (int i = 0; i <= last; ++i) {
    const TVec2Of<L> acc = a.Acc(i), settled = Settled(acc, a.Vel(i), rate);
    a.SetAcc(i, {Select(settle, settled.X, acc.X), Select(settle, settled.Y, acc.Y)});
  }
}

// DisForceScale / RingLength newtons drive node 0 towards the height
// 2 Radius (1 - DisForceFraction), where the DisForce acts: down while above
// it, up while below.
template <typename A, typename L = typename A::Lane>
void ApplyDisForce(const A& a, const TLawParams<L>& p, const TStageValues<L>& v) {
  const auto on = v.DisForce > 0.0;
  if (!Any(on)) return;
  const L s = Sign(2 * v.Radius * (1 - v.DisForceFraction) - a.PosY(0));
  const L acc = a.AccY(0);
  a.SetAccY(0, Select(on, v.DisForceScale * s / v.RingLength / p.NodeMass + acc, acc));
}

// The load, the settling damping (on nodes 0 .. lastSettled) and the
// DisForce, after the force passes.
template <typename A, typename L = typename A::Lane>
void ApplyExternal(const A& a, const TLawParams<L>& p, const TStageValues<L>& v, int lastSettled) {
  ApplyLoad(a, p, v);
  SettleNodes(a, p, v, lastSettled);
  ApplyDisForce(a, p, v);
}

// Velocities, then positions, of the integrated nodes.
template <typename A, typename L = typename A::Lane>
void Integrate(const A& a, const TStageValues<L>& v) {
  const int last = a.Slots() - 5;
  const L dt = v.TimeStep, halfDtSq = v.HalfTimeStepSq;
  for (int i = 0; i <= last; ++i) a.SetVel(i, AdvancedVelocity(a.Vel(i), a.Acc(i), dt));
  for (int i = 0; i <= last; ++i) a.SetPos(i, AdvancedPosition(a.Pos(i), a.Vel(i), a.Acc(i), dt, halfDtSq));
}

// Floor, top node, axis and the flattening of the contact zone, after the
// integration. Only comparisons can fault here (a NaN height).
template <typename A>
void ApplyConstraints(const A& a) {
  using L = typename A::Lane;
  const int n = a.Slots();
  const L zero = 0.0;
  // Frictionless floor without bounce: only Y is touched, whatever its velocity.
  for (int i = 1; i <= n - 5; ++i) {
    const L y = a.PosY(i);
    const auto below = y < HalfThickness;
    a.SetPosY(i, Select(below, L(HalfThickness), y));
    a.SetVelY(i, Select(below, zero, a.VelY(i)));
  }
  {
    const L y = a.PosY(0);
    const auto below = y < TopFloorLevel;
    a.SetPosY(0, Select(below, L(TopFloorLevel), y));
    a.SetVelY(0, Select(below, zero, a.VelY(0)));
  }
  a.SetPosX(0, zero);
  a.SetVelX(0, zero);
  a.SetPosX(n - 5, zero);
  a.SetVelX(n - 5, zero);
  // Upward from the middle: a node is lowered to its neighbour's (already
  // corrected) height while that neighbour lies within a Thickness of the
  // floor. (Both comparisons are made: on a NaN the first faults already.)
  for (int i = n / 2; i <= n - 5; ++i) {
    const L y = a.PosY(i), below = a.PosY(i - 1);
    const auto higher = y > below, low = below < Thickness;
    a.SetPosY(i, Select(higher & low, below, y));
  }
}

}  // namespace ringjump::laws
