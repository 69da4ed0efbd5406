#pragma once
// The step's force passes and the order in which each slot adds up their
// pushes, described once: which law each pass applies, to the segments or to
// the joints, in which order it takes them, and which of an element's pushes
// goes to which of its nodes. The reference step (model/step/stages.h) runs
// the passes as described here; the fast step's kernels and the batched step
// compute the same pushes in their own order and add up each slot's by the
// sums derived here (SlotSum), which are the reference's. A new pass is a row
// of kPasses and its law in LawPushes.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

#include "constants.h"
#include "laws.h"

namespace ringjump::laws {

// Calls f.template operator()<i>() for i = 0 .. count - 1, each i a constant.
template <int count, typename F>
void ForEachIndex(F&& f) {
  const auto each = [&]<std::size_t... i>(std::index_sequence<i...>) {
    (f.template operator()<static_cast<int>(i)>(), ...);
  };
  each(std::make_index_sequence<count>());
}

// What a law acts on: the segments (a, b), each an edge, or the joints
// (a, b, c), each two edges that meet at b.
enum class TElements { Segments, Joints };

// The force laws of laws.h.
enum class TLaw { Stretch, Bend, StretchDamping, BendDamping };

// One pass: a law over every segment or every joint.
struct TPass {
  TLaw Law;
  TElements Elements;
};

// The passes in the step's order. The first also measures each edge as it
// reaches it (model/step/stages.h): a pass over the segments whose law reads
// no more of an edge than EdgeGeometry gives.
inline constexpr TPass kPasses[] = {
    {TLaw::Stretch, TElements::Segments},
    {TLaw::Bend, TElements::Joints},
    {TLaw::StretchDamping, TElements::Segments},
    {TLaw::BendDamping, TElements::Joints},
};
inline constexpr int kPassCount = static_cast<int>(std::size(kPasses));
static_assert(kPasses[0].Law == TLaw::Stretch, "the first pass measures the edges");

// The pushes of a law on one element, from the element's edges (a segment's
// first only): a segment's push on a (b takes its negative), or a joint's
// pushes on a and on c (b takes the negatives of both).
template <TLaw law, typename L, typename P, typename D>
auto LawPushes(const TEdge<L>& first, const TEdge<L>& second, const TLawParams<P>& p, D& d) {
  if constexpr (law == TLaw::Stretch) {
    return StretchPush(first, p, d);
  } else if constexpr (law == TLaw::Bend) {
    return BendPushes(first, second, p, d);
  } else if constexpr (law == TLaw::StretchDamping) {
    return StretchDampingPush(first, p, d);
  } else {
    static_assert(law == TLaw::BendDamping);
    return BendDampingPushes(first, second, p, d);
  }
}

// Push j of an element's pushes.
template <int j, typename L>
TVec2Of<L> PushOf(const TVec2Of<L>& push) {
  static_assert(j == 0, "a segment pushes once");
  return push;
}
template <int j, typename L>
TVec2Of<L> PushOf(const TJointPushes<L>& pushes) {
  if constexpr (j == 0)
    return pushes.First;
  else
    return pushes.Second;
}

// One of an element's pushes on one of its nodes (0 = a, 1 = b, 2 = c).
struct TNodePush {
  std::int32_t Node;
  std::int32_t Push;  // which of the element's pushes
  bool Subtract;
};

// An element's pushes on its nodes, in the order the reference adds them:
// a segment's on a and b, a joint's on a, b, c and b again.
inline constexpr TNodePush kSegmentPushes[] = {{0, 0, false}, {1, 0, true}};
inline constexpr TNodePush kJointPushes[] = {{0, 0, false}, {1, 0, true}, {2, 1, false}, {1, 1, true}};

constexpr std::span<const TNodePush> NodePushes(TElements kind) {
  if (kind == TElements::Segments) return kSegmentPushes;
  return kJointPushes;
}

// The pushes one element makes.
constexpr int PushesPerElement(TElements kind) {
  int count = 0;
  for (const TNodePush& q : NodePushes(kind)) count = q.Push + 1 > count ? q.Push + 1 : count;
  return count;
}

// The kinds of push, numbered pass by pass: push j of pass k is kind
// PushKind(k, j).
constexpr int PushKind(int pass, int push) {
  int kind = 0;
  for (int k = 0; k < pass; ++k) kind += PushesPerElement(kPasses[k].Elements);
  return kind + push;
}
inline constexpr int kPushKinds = PushKind(kPassCount, 0);

// The pass that makes pushes of a kind, and which of its pushes they are.
constexpr int PassOfKind(int kind) {
  int pass = 0;
  while (PushKind(pass + 1, 0) <= kind) ++pass;
  return pass;
}
constexpr int PushInPass(int kind) { return kind - PushKind(PassOfKind(kind), 0); }

// The pass of a law.
constexpr int PassOf(TLaw law) {
  int pass = 0;
  while (kPasses[pass].Law != law) ++pass;
  return pass;
}

// Calls f.template operator()<k>() for each pass k, in the step's order.
template <typename F>
void ForEachPass(F&& f) {
  ForEachIndex<kPassCount>(f);
}

// --- Where the elements lie in the ring ------------------------------------
//
// A ring of n slots (NodeCount) continues past both axis nodes: slot n-1 is
// followed by slot 0. An element is named by its first node: segment e joins
// e and the next slot, joint e has its edges e and the next.

constexpr int NextSlot(int n, int s) { return s == n - 1 ? 0 : s + 1; }

// Node `node` (0, 1 or 2) of the element whose first node is e.
constexpr int NodeOf(int n, int e, int node) {
  for (int k = 0; k < node; ++k) e = NextSlot(n, e);
  return e;
}

// The elements of a pass in the order it takes them: those of the half ring,
// 0 .. n - 5, and then those where the ring closes, the segment (n-1, 0) or
// the joints (n-2, n-1, 0) and (n-1, 0, 1).
template <typename F>
constexpr void ForEachElement(TElements kind, int n, F&& f) {
  for (int e = 0; e <= n - 5; ++e) f(e);
  if (kind == TElements::Segments) {
    f(n - 1);
  } else {
    f(n - 2);
    f(n - 1);
  }
}

// The edges that joints have and no segment has, in the joints' order (they
// mirror segments already measured).
template <typename F>
constexpr void ForEachJointOnlyEdge(int n, F&& f) {
  bool measured[kMaxSlots] = {};
  ForEachElement(TElements::Segments, n, [&](int e) { measured[e] = true; });
  ForEachElement(TElements::Joints, n, [&](int e) {
    for (const int edge : {e, NextSlot(n, e)}) {
      if (!measured[edge]) f(edge);
      measured[edge] = true;
    }
  });
}

// --- Each slot's sum ---------------------------------------------------------

// One push of a slot's sum: its kind, the element it comes from (its first
// node, counted from the slot in ring order: negative before it), and whether
// it is subtracted.
struct TSumTerm {
  std::int32_t Kind;
  std::int32_t Element;
  bool Subtract;
  constexpr bool operator==(const TSumTerm&) const = default;
};

// The most pushes that reach one slot: every push of every pass.
constexpr int MaxSumTerms() {
  int count = 0;
  for (const TPass& pass : kPasses) count += static_cast<int>(NodePushes(pass.Elements).size());
  return count;
}

// A slot's acceleration: gravity, then Terms[0 .. Count - 1] in their order.
struct TSlotSum {
  std::int32_t Count = 0;
  TSumTerm Terms[MaxSumTerms()] = {};
  constexpr bool operator==(const TSlotSum&) const = default;
};

// From slot `from` to slot `to` in ring order, the shorter way.
constexpr int RingOffset(int n, int from, int to) {
  const int d = to - from;
  if (d >= n - n / 2) return d - n;
  if (d < -(n / 2)) return d + n;
  return d;
}

// Slot s's sum in a ring of n slots: every push that reaches it, in the order
// in which the passes add them.
constexpr TSlotSum SlotSum(int n, int s) {
  TSlotSum sum;
  for (int k = 0; k < kPassCount; ++k) {
    const TElements kind = kPasses[k].Elements;
    ForEachElement(kind, n, [&](int e) {
      for (const TNodePush& q : NodePushes(kind))
        if (NodeOf(n, e, q.Node) == s) sum.Terms[sum.Count++] = {PushKind(k, q.Push), RingOffset(n, s, e), q.Subtract};
    });
  }
  return sum;
}

// The slots away from where the ring closes and from the mirror slots,
// 2 .. n - 5, each take the same pushes of the same neighbours: the regular
// sum, as the default ring's first regular slot takes it.
inline constexpr int kFirstRegularSlot = 2;
constexpr int LastRegularSlot(int n) { return n - 5; }
inline constexpr TSlotSum kRegularSum = SlotSum(kNodeSlots, kFirstRegularSlot);

// acc + push, or acc - push.
template <typename L>
TVec2Of<L> AddTerm(TVec2Of<L> acc, TVec2Of<L> push, bool subtract) {
  return subtract ? VecSub(acc, push) : VecAdd(acc, push);
}

// A slot's acceleration by kSum, each push read by
// push.template operator()<term>().
template <typename L, TSlotSum kSum, typename F>
TVec2Of<L> SumOfSlot(F&& push) {
  TVec2Of<L> acc = Weight<L>();
  ForEachIndex<kSum.Count>([&]<int t>() {
    constexpr TSumTerm q = kSum.Terms[t];
    acc = AddTerm(acc, push.template operator()<q>(), q.Subtract);
  });
  return acc;
}

}  // namespace ringjump::laws
