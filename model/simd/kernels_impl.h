#pragma once
// The force passes (model/physics/passes.h) and the integration, a block of
// segments, joints or nodes at once: the laws' templates instantiated over
// blocks of SIMD lanes, with the divider or with one of the division policies
// of dividers.h. Lanes that the straightforward step would not evaluate are
// fed harmless values, so they raise no floating-point flag the reference
// would not raise, and no sum of a slot that the reference sums reads their
// pushes. Included once by each kernels_*.cpp, which compiles it for its
// instruction set.

#include <algorithm>
#include <tuple>
#include <utility>

#include "dividers.h"
#include "kernels.h"
#include "lanes.h"
#include "model/arith/division.h"
#include "model/physics/constants.h"
#include "model/physics/laws.h"
#include "model/physics/passes.h"

namespace ringjump {
namespace {

using laws::TEdge;
using laws::TLawParams;

// --- One block ----------------------------------------------------------------

// The pushes of one pass: x and y per segment or per joint.
template <typename L>
using TPushes = TVec2Of<L>;

// The edges of the block whose first edge is `first`, from the ring arrays:
// lanes of nodes r = first .. first + 23 and of r + 1.
template <typename L, typename D>
TEdge<L> BlockEdges(const TStepScratch& w, int first, D& d) {
  const auto node = [first](const double* x, const double* y, int next) {
    return TVec2Of<L>{L::Load(x + first + next), L::Load(y + first + next)};
  };
  return laws::EdgeOf(node(w.RingPosX, w.RingPosY, 0), node(w.RingPosX, w.RingPosY, 1), node(w.RingVelX, w.RingVelY, 0),
                      node(w.RingVelX, w.RingVelY, 1), d);
}

// Lanes i + n of x, zeros past the end.
template <int n, typename L>
L Ahead(L x) {
  return L::template Window<n>(x, 0.0);
}
template <int n, typename L>
TVec2Of<L> Ahead(const TVec2Of<L>& p) {
  return {Ahead<n>(p.X), Ahead<n>(p.Y)};
}

// Lanes i + 1: for each joint its second edge, zero after the block's last.
template <typename L>
TEdge<L> NextEdges(const TEdge<L>& e) {
  return {Ahead<1>(e.D), Ahead<1>(e.Len), Ahead<1>(e.Inv), Ahead<1>(e.U), Ahead<1>(e.DV)};
}

// The order in which a block takes the passes: the pass kFirstPass first,
// then the others in their order. The bending law's chain is the longest:
// begun first, it overlaps the others where the registers hold enough of a
// block (AVX2, AVX-512F); SSE2's sixteen registers of two lanes spill least
// with the passes in their own order (measured).
template <typename L>
inline constexpr int kFirstPass = L::kWidth == 2 ? 0 : laws::PassOf(laws::TLaw::Bend);
template <typename L>
constexpr int PassTakenAt(int i) {
  return i == 0 ? kFirstPass<L> : i <= kFirstPass<L> ? i - 1 : i;
}
template <typename L>
constexpr int WhenTaken(int pass) {
  return pass == kFirstPass<L> ? 0 : pass < kFirstPass<L> ? pass + 1 : pass;
}

// Every push of the passes of block b, and each slot's sum of them in the
// order in which the passes reach it (laws::kRegularSum). Only the sums of
// the integrated slots 2..n-5 are kept (the caller sums slots 0 and 1, which
// the closing segment and joints reach last in each pass, and the mirror
// slots, which have fewer pushes): they take no push of a lane the reference
// lacks. The sums of lanes 21..23 lack the next block's pushes: that block,
// stored later, overwrites them. Adding the zero pushes of straight joints
// changes nothing: from 0 and -Gravity the sums can never become -0, and
// x + 0 = x - 0 = x for every other x.
template <typename L, typename D>
void ForcesOfBlock(TStepScratch& w, int b, int blocks, const TLawParams<double>& p, D& d) {
  static_assert(L::kLanes == kBlockLanes, "one lane per edge, joint and slot of a block");
  const int first = kBlockSlots * b;
  // Lanes i and i + 1: each joint's edges (a segment's is the first).
  const TEdge<L> edges = BlockEdges<L>(w, first, d), next = NextEdges(edges);

  // Each pass's pushes, in the order taken (a braced list evaluates in its
  // order).
  const auto take = [&]<std::size_t... i>(std::index_sequence<i...>) {
    return std::tuple{laws::LawPushes<laws::kPasses[PassTakenAt<L>(i)].Law>(edges, next, p, d)...};
  };
  const auto passes = take(std::make_index_sequence<laws::kPassCount>());
  const auto push = [&]<int kind>() {
    return laws::PushOf<laws::PushInPass(kind)>(std::get<WhenTaken<L>(laws::PassOfKind(kind))>(passes));
  };
  if (b == 0 || b == blocks - 1) {
    TBlockPushes& to = b == 0 ? w.First : w.Last;
    laws::ForEachIndex<laws::kPushKinds>([&]<int kind>() {
      const TPushes<L> q = push.template operator()<kind>();
      q.X.Store(to.X[kind]);
      q.Y.Store(to.Y[kind]);
    });
  }

  // Slot s is at r = s + 2, an element e slots on from it at lane s + 2 + e.
  const TPushes<L> acc = laws::SumOfSlot<L, laws::kRegularSum>(
      [&]<laws::TSumTerm q>() { return Ahead<q.Element + kSlotInRing>(push.template operator()<q.Kind>()); });
  acc.X.Store(w.AccX + first);
  acc.Y.Store(w.AccY + first);
}

// --- The whole ring -----------------------------------------------------------
//
// The kernels for the whole ring come for any ring (kSlots = 0) and for the
// default ring of 40 nodes (kSlots = 25), whose constants the compiler folds
// into one block without loops.

// The ring's slots: kSlots, or the work area's if kSlots is 0.
template <int kSlots>
int Slots(const TStepScratch& w) {
  return kSlots != 0 ? kSlots : w.Slots;
}

// Bytes from the start of a model array to the (x, y) pair of `slot`.
constexpr std::size_t PairOffset(int slot) { return static_cast<std::size_t>(slot) * 2 * sizeof(double); }

// One (x, y) pair of a model array.
inline void ReadPair(const unsigned char* array, int slot, double& x, double& y) {
  std::memcpy(&x, array + PairOffset(slot), sizeof x);
  std::memcpy(&y, array + PairOffset(slot) + sizeof x, sizeof y);
}

// The first slots of the chunks of kBlockLanes slots that cover the
// integrated slots 0..n-5; the last chunk ends there (overlapping the one
// before it) unless one chunk covers all.
template <typename F>
void ForEachChunk(int slots, F f) {
  const int integrated = slots - 4;
  const int last = std::max(0, integrated - kBlockLanes);
  for (int first = 0; first < integrated; first += kBlockLanes) f(std::min(first, last));
}

// The model's positions and velocities: by slot into the work area (for
// Integrate), and in ring order, slot s at r = s + 2 and the mirror images
// of nodes 2 and 1 before, of n - 6 and n - 7 after, then nodes n - 2 and
// n - 1 in turn to the last block's end. (Writing the edge values into
// arrays and reading them back costs less than moving lanes.)
template <typename L, int kSlots>
void GatherRing(TStepScratch& w) {
  const int n = Slots<kSlots>(w);
  const int end = kBlockSlots * (BlockCount(n) - 1) + kBlockLanes;  // the last r read
  const struct {
    const unsigned char* array;
    double *slotX, *slotY, *ringX, *ringY;
  } parts[] = {{w.Pos, w.SlotPosX, w.SlotPosY, w.RingPosX, w.RingPosY},
               {w.Vel, w.SlotVelX, w.SlotVelY, w.RingVelX, w.RingVelY}};
  for (const auto& p : parts) {
    ForEachChunk(n, [&](int first) {
      L x, y;
      L::LoadPairs(p.array + PairOffset(first), x, y);
      x.Store(p.slotX + first);
      y.Store(p.slotY + first);
      x.Store(p.ringX + first + kSlotInRing);
      y.Store(p.ringY + first + kSlotInRing);
    });
    for (const TMirrorSlot& k : MirrorSlots(n)) {
      TVec2 node;
      ReadPair(p.array, k.Node, node.X, node.Y);
      const TVec2 mirror = VecMirror(node);
      const int r = (k.Slot + kSlotInRing) % n;
      p.ringX[r] = mirror.X;
      p.ringY[r] = mirror.Y;
    }
    for (int r = n; r <= end; ++r) {
      p.ringX[r] = p.ringX[r - 2];
      p.ringY[r] = p.ringY[r - 2];
    }
  }
}

// Every block of the ring; false if a lane needs the divider (D's Exact).
template <typename L, template <typename> class D, int kSlots>
[[gnu::flatten]] bool Forces(TStepScratch& w) {
  GatherRing<L, kSlots>(w);
  const TLawParams<double>& p = w.Law;
  D<L> d;
  const int blocks = BlockCount(Slots<kSlots>(w));
  for (int b = 0; b < blocks; ++b) ForcesOfBlock<L>(w, b, blocks, p, d);
  return d.Exact();
}

// Settling damping on slots 1..n-5 (slot 0 has had it already, before the
// DisForce); v += a dt and x += v dt + a dt^2 / 2 on slots 0..n-5; and the
// store of Pos, Vel and Acc, chunk by chunk. A chunk reaching past the ring
// (rings under 48 nodes) writes the mirror slots, which the caller then
// rewrites, and leaves the slots past them as they were.
template <typename L, int kSlots>
void IntegrateChunk(TStepScratch& w, int first) {
  const int n = Slots<kSlots>(w);
  const L slot = LaneIndex<L>(first);
  const typename L::Mask node = slot <= n - 5.0;  // mirror slots and padding stay harmless zeros
  const TVec2Of<L> pos{Select(node, L::Load(w.SlotPosX + first), 0.0), Select(node, L::Load(w.SlotPosY + first), 0.0)};
  const TVec2Of<L> vel{Select(node, L::Load(w.SlotVelX + first), 0.0), Select(node, L::Load(w.SlotVelY + first), 0.0)};
  // Slots 0 and 1 as the caller summed them.
  TVec2Of<L> a{Select(slot == 0.0, L(w.Slot0AccX), Select(slot == 1.0, L(w.Slot1AccX), L::Load(w.AccX + first))),
               Select(slot == 0.0, L(w.Slot0AccY), Select(slot == 1.0, L(w.Slot1AccY), L::Load(w.AccY + first)))};
  if (w.Stage.Settle > 0.0) {
    const typename L::Mask settled = node & (slot >= 1.0);
    const TVec2Of<L> damped = laws::Settled(a, vel, L(w.SettleRate));
    a = {Select(settled, damped.X, a.X), Select(settled, damped.Y, a.Y)};
  }
  const TVec2Of<L> stored = a;
  a = {Select(node, a.X, 0.0), Select(node, a.Y, 0.0)};
  const L dt = w.Stage.TimeStep, halfDtSq = w.Stage.HalfTimeStepSq;
  const TVec2Of<L> newVel = laws::AdvancedVelocity(vel, a, dt);
  const TVec2Of<L> newPos = laws::AdvancedPosition(pos, newVel, a, dt, halfDtSq);
  L nvx = newVel.X, nvy = newVel.Y, npx = newPos.X, npy = newPos.Y;
  const L storedAx = stored.X, storedAy = stored.Y;
  unsigned char* const acc = w.Acc + PairOffset(first);
  if (first + kBlockLanes > n) {
    const typename L::Mask past = slot >= n + 0.0;
    L oldAx, oldAy;
    L::LoadPairs(acc, oldAx, oldAy);
    L::StorePairs(Select(past, oldAx, storedAx), Select(past, oldAy, storedAy), acc);
    npx = Select(past, L::Load(w.SlotPosX + first), npx);
    npy = Select(past, L::Load(w.SlotPosY + first), npy);
    nvx = Select(past, L::Load(w.SlotVelX + first), nvx);
    nvy = Select(past, L::Load(w.SlotVelY + first), nvy);
  } else {
    L::StorePairs(storedAx, storedAy, acc);
  }
  L::StorePairs(npx, npy, w.Pos + PairOffset(first));
  L::StorePairs(nvx, nvy, w.Vel + PairOffset(first));
}

// Every chunk of the integrated slots.
template <typename L, int kSlots>
[[gnu::flatten]] void Integrate(TStepScratch& w) {
  ForEachChunk(Slots<kSlots>(w), [&](int first) { IntegrateChunk<L, kSlots>(w, first); });
}

// --- The division routines over arrays --------------------------------------

// count doubles from p, and 1.0 in the lanes past them.
template <typename L>
L LoadPart(const double* p, int count) {
  double part[L::kLanes];
  for (int i = 0; i < L::kLanes; ++i) part[i] = i < count ? p[i] : 1.0;
  return L::Load(part);
}
// The first count lanes of x to p.
template <typename L>
void StorePart(L x, double* p, int count) {
  double part[L::kLanes];
  x.Store(part);
  std::copy_n(part, count, p);
}

// The division routines over arrays: with fused multiply-adds (FMA), or by
// the divider alone (SSE2).
template <typename L, bool kFma>
void Reciprocals(const double* b, double* y, int count) {
  for (int i = 0; i < count; i += L::kLanes) {
    const int part = std::min(count - i, L::kLanes);
    const L bl = LoadPart<L>(b + i, part);
    L yl = 1.0 / bl;
    if constexpr (kFma) {
      typename L::Mask outside = L::Mask::None();
      const L estimated = ReciprocalOf(bl, outside);
      yl = Select(outside, yl, estimated);
    }
    StorePart(yl, y + i, part);
  }
}

// Quotients from the divider's reciprocal. The lanes outside what the
// kernels' bounds guarantee (a divisor above zero, whose reciprocal is a
// normal number; a quotient zero or normal, with room to spare) or in which
// the step would raise a flag and go to its replay (a quotient that is not
// finite) are divided by the divider.
template <typename L, bool kFma>
void Quotients(const double* a, const double* b, double* q, int count) {
  for (int i = 0; i < count; i += L::kLanes) {
    const int part = std::min(count - i, L::kLanes);
    const L al = LoadPart<L>(a + i, part), bl = LoadPart<L>(b + i, part);
    L ql = al / bl;
    if constexpr (kFma) {
      const L yl = 1.0 / bl;
      const L sequence = QuotientOf(al, bl, yl);
      const typename L::Mask positive = bl > 0.0, normal = yl >= 0x1p-1021;
      const typename L::Mask finite = Abs(sequence) <= 1.7976931348623157e308;
      const typename L::Mask subnormal = (Abs(sequence) < 0x1p-1000) & !(sequence == 0.0);
      typename L::Mask divide = subnormal | !(positive & normal & finite);
      MarkTinyNumerators(al, divide);
      ql = Select(divide, ql, sequence);
    }
    StorePart(ql, q + i, part);
  }
}

}  // namespace
}  // namespace ringjump
