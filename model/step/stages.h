#pragma once
// The reference time step's stages in their order, over a scalar lane type:
// doubles for the reference step, checked doubles for the replay of a
// faulting step. The laws and the passes come from model/physics; here they
// run one element at a time, each push added as it comes, in the order that
// defines the step and that every faster step reproduces.

#include "model/arith/division.h"
#include "model/physics/external.h"
#include "model/physics/laws.h"
#include "model/physics/passes.h"
#include "model/physics/state.h"

namespace ringjump::laws {

// An element's pushes into the accelerations of its nodes (slots), in the
// order of its node pushes.
template <TElements kind, typename A, typename P>
void AddPushes(const A& a, const int (&nodes)[kind == TElements::Segments ? 2 : 3], const P& pushes) {
  constexpr std::span<const TNodePush> rule = NodePushes(kind);
  ForEachIndex<static_cast<int>(rule.size())>([&]<int i>() {
    constexpr TNodePush q = rule[i];
    const int s = nodes[q.Node];
    a.SetAcc(s, AddTerm(a.Acc(s), PushOf<q.Push>(pushes), q.Subtract));
  });
}

// Segment (a, b): push on a, its negative on b.
template <typename S>
void AddSegmentPush(TModel& m, int a, int b, TVec2Of<S> push) {
  AddPushes<TElements::Segments>(TModelNodes<S>(m), {a, b}, push);
}

// Joint (a, b, c): in the order a, b, c, b.
template <typename S>
void AddJointPushes(TModel& m, int a, int b, int c, const TJointPushes<S>& q) {
  AddPushes<TElements::Joints>(TModelNodes<S>(m), {a, b, c}, q);
}

// The force passes (kPasses), each over its elements in their order. Each
// edge is measured once, as the first pass (the stretch) reaches it, right
// after the law that reads only its vector and length (a stretch law that
// faults thus faults first); the edges that only joints use, (n-4, n-3) and
// (n-2, n-1), mirror segments that the first pass measured already.
//
// D is the division policy: the divider here; a benchmark counts the
// operations of the fast steps' policies through it.
template <typename S, template <typename> class D = TDivider>
void RunForcePasses(TModel& m, const TLawParams<S>& p) {
  D<S> d;
  const TModelNodes<S> a(m);
  const int n = m.NodeCount;
  // edge[s]: from slot s to the next slot in ring order.
  TEdge<S> edge[kMaxSlots];
  const auto measure = [&](int s) { edge[s] = EdgeGeometry(a.Pos(s), a.Pos(NextSlot(n, s))); };
  const auto complete = [&](int s) { CompleteEdge(edge[s], a.Vel(s), a.Vel(NextSlot(n, s)), d); };

  ForEachPass([&]<int k>() {
    constexpr TPass pass = kPasses[k];
    ForEachElement(pass.Elements, n, [&](int e) {
      if constexpr (k == 0) measure(e);
      if constexpr (pass.Elements == TElements::Segments) {
        AddPushes<pass.Elements>(a, {e, NextSlot(n, e)}, LawPushes<pass.Law>(edge[e], edge[e], p, d));
      } else {
        const int b = NextSlot(n, e);
        AddPushes<pass.Elements>(a, {e, b, NextSlot(n, b)}, LawPushes<pass.Law>(edge[e], edge[b], p, d));
      }
      if constexpr (k == 0) complete(e);
    });
    if constexpr (k == 0) {
      ForEachJointOnlyEdge(n, [&](int s) {
        measure(s);
        complete(s);
      });
    }
  });
}

template <typename S, template <typename> class D = TDivider>
void RunForcePasses(TModel& m) {
  RunForcePasses<S, D>(m, LawParams<S>(m));
}

// Everything of one step but the clock: gravity, mirror slots, the force
// passes, load, settling damping, DisForce, integration, constraints.
template <typename S, template <typename> class D = TDivider>
void RunStepStages(TModel& m) {
  const TModelNodes<S> a(m);
  SetGravity(a);
  UpdateMirrorSlots(a);
  const TLawParams<S> p = LawParams<S>(m);
  RunForcePasses<S, D>(m, p);
  const TStageValues<S> v = StageValues<S>(m);
  ApplyExternal(a, p, v, m.NodeCount - 5);
  Integrate(a, v);
  ApplyConstraints(a);
}

}  // namespace ringjump::laws
