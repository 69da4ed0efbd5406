#pragma once
// The batched step's kernel, written once over the lane type L of one
// register of rings: a double (one ring at a time, where no SIMD is built) or
// a SIMD register (lanes.h), one ring per lane. It is the reference step's
// stages (model/step/stages.h and model/physics/external.h) with the same
// laws (model/physics/laws.h) over lanes instead of doubles; each branch of
// the reference on a ring's state or toggles is a mask per lane.
//
// The laws are long chains of dependent operations (the bending law's runs
// to some 220 cycles), far longer than the processor's window of
// instructions in flight can cover: a kernel that takes one joint at a time
// waits on each chain. So the edges are measured first, into the work area;
// then each law takes a block of G segments or joints at once (the block
// type B: G registers, each one slot of the same rings), whose chains are
// independent and interleave; and only then is each slot's sum added up, in
// the reference's order (TBatchPlan). A lane's operations are the
// reference's, each law's in its own order; only independent operations of
// different edges, segments and joints move past each other, which changes
// no bit.
//
// Everything has internal linkage: the header is compiled once per
// instruction set.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "batch_kernels.h"
#include "model/arith/division.h"
#include "model/arith/fault.h"
#include "model/physics/constants.h"
#include "model/physics/laws.h"

namespace ringjump {
namespace {

// The width of a lane type (rings side by side) and the slots a block holds.
template <typename T>
struct TShape {
  static constexpr int kWidth = T::kWidth, kSlots = T::kVectors;
};
template <>
struct TShape<double> {
  static constexpr int kWidth = 1, kSlots = 1;  // one ring, one slot
};

template <typename L>
L LoadLanes(const double* p) {
  if constexpr (std::is_same_v<L, double>)
    return *p;
  else
    return L::Load(p);
}

template <typename L>
void StoreLanes(const L& v, double* p) {
  if constexpr (std::is_same_v<L, double>)
    *p = v;
  else
    v.Store(p);
}

// One lane block's rings. (It holds its own copies of the arrays' addresses:
// read through the TBatchArrays, every store to a node array could change
// them, and the compiler would read them again after each.)
template <typename L>
class TBatchChunk {
 public:
  static constexpr int W = TShape<L>::kWidth;

  TBatchChunk(const TBatchArrays& b, int block)
      : posX_(b.PosX + block * b.BlockStride),
        posY_(b.PosY + block * b.BlockStride),
        velX_(b.VelX + block * b.BlockStride),
        velY_(b.VelY + block * b.BlockStride),
        accX_(b.AccX + block * b.BlockStride),
        accY_(b.AccY + block * b.BlockStride),
        first_(static_cast<std::ptrdiff_t>(block) * W) {}

  TVec2Of<L> Pos(int s) const { return {Get(posX_, s), Get(posY_, s)}; }
  TVec2Of<L> Vel(int s) const { return {Get(velX_, s), Get(velY_, s)}; }
  TVec2Of<L> Acc(int s) const { return {Get(accX_, s), Get(accY_, s)}; }
  void SetPos(int s, TVec2Of<L> v) const { Put(posX_, posY_, s, v); }
  void SetVel(int s, TVec2Of<L> v) const { Put(velX_, velY_, s, v); }
  void SetAcc(int s, TVec2Of<L> v) const { Put(accX_, accY_, s, v); }
  L PosY(int s) const { return Get(posY_, s); }
  void SetPosY(int s, L y) const { StoreLanes(y, posY_ + At(s)); }
  void SetPosX(int s, L x) const { StoreLanes(x, posX_ + At(s)); }
  void SetVelX(int s, L x) const { StoreLanes(x, velX_ + At(s)); }
  void SetVelY(int s, L y) const { StoreLanes(y, velY_ + At(s)); }
  L AccY(int s) const { return Get(accY_, s); }
  void SetAccY(int s, L y) const { StoreLanes(y, accY_ + At(s)); }
  L VelY(int s) const { return Get(velY_, s); }

  // A per-ring value.
  L Ring(const double* values) const { return LoadLanes<L>(values + first_); }

 private:
  static std::ptrdiff_t At(int s) { return static_cast<std::ptrdiff_t>(s) * W; }
  static L Get(const double* a, int s) { return LoadLanes<L>(a + At(s)); }
  static void Put(double* x, double* y, int s, TVec2Of<L> v) {
    StoreLanes(v.X, x + At(s));
    StoreLanes(v.Y, y + At(s));
  }

  double* posX_;
  double* posY_;
  double* velX_;
  double* velY_;
  double* accX_;
  double* accY_;
  std::ptrdiff_t first_;
};

// The laws' per-ring parameters, in every slot of a block of type B (each
// register of B holds the same rings' values).
template <typename B, typename L>
laws::TLawParams<B> LawParamsOf(const TBatchArrays& b, const TBatchChunk<L>& c) {
  laws::TLawParams<B> p;
  p.SegLen = c.Ring(b.SegLen);
  p.InvSegLen = c.Ring(b.InvSegLen);
  p.NodeMass = c.Ring(b.NodeMass);
  p.InvNodeMass = c.Ring(b.InvNodeMass);
  p.BendCoeff = c.Ring(b.BendCoeff);
  p.Dissip = c.Ring(b.Dissip);
  p.StretchModulus = c.Ring(b.StretchModulus);
  p.DissipArea = c.Ring(b.DissipArea);
  p.StraightBound = c.Ring(b.StraightBound);
  p.SegLenSq = c.Ring(b.SegLenSq);
  p.ClampedCross = c.Ring(b.ClampedCross);
  p.StandInCross = c.Ring(b.StandInCross);
  p.RampInvBand = c.Ring(b.RampInvBand);
  p.Ramp = b.Ramp;
  return p;
}

// --- The work area ----------------------------------------------------------

// The work area's arrays (batch_kernels.h), entries of W doubles.
template <int W>
class TChunkScratch {
 public:
  TChunkScratch(double* scratch, int slots) : slots_(slots) {
    for (int k = 0; k < kScratchArrays; ++k) arrays_[k] = scratch + static_cast<std::ptrdiff_t>(k) * slots * W;
  }
  // Edge value k (D.X, D.Y, Len, Inv, U.X, U.Y, DV.X, DV.Y).
  double* Edge(int k) const { return arrays_[k]; }
  // The x (xy = 0) or y (1) of the pushes of a kind.
  double* Push(int kind, int xy) const { return arrays_[kEdgeValues + 2 * kind + xy]; }
  double* Base() const { return arrays_[0]; }
  std::ptrdiff_t ArrayDoubles() const { return static_cast<std::ptrdiff_t>(slots_) * W; }

 private:
  double* arrays_[kScratchArrays];
  int slots_;
};

// A block's slots: G consecutive slots from First, or any G slots.
struct TRunOfSlots {
  std::int32_t First;
};
template <int G>
struct TListOfSlots {
  std::int32_t Slots[G];
};

// The block's values of G slots of W rings, slot g from base + slot * W.
template <typename B>
B Gather(const double* base, TRunOfSlots at) {
  return LoadLanes<B>(base + static_cast<std::ptrdiff_t>(at.First) * TShape<B>::kWidth);
}
template <typename B>
B Gather(const double* base, const TListOfSlots<TShape<B>::kSlots>& at) {
  constexpr int W = TShape<B>::kWidth;
  if constexpr (std::is_same_v<B, double>) {
    return base[at.Slots[0]];
  } else {
    B r;
    for (int g = 0; g < TShape<B>::kSlots; ++g)
      r.v[g] = B::LoadVector(base + static_cast<std::ptrdiff_t>(at.Slots[g]) * W);
    return r;
  }
}
template <typename B>
void Scatter(const B& x, double* base, TRunOfSlots at) {
  StoreLanes(x, base + static_cast<std::ptrdiff_t>(at.First) * TShape<B>::kWidth);
}
template <typename B>
void Scatter(const B& x, double* base, const TListOfSlots<TShape<B>::kSlots>& at) {
  constexpr int W = TShape<B>::kWidth;
  if constexpr (std::is_same_v<B, double>) {
    base[at.Slots[0]] = x;
  } else {
    for (int g = 0; g < TShape<B>::kSlots; ++g)
      B::StoreVector(x.v[g], base + static_cast<std::ptrdiff_t>(at.Slots[g]) * W);
  }
}

template <typename B, int W, typename At>
laws::TEdge<B> GatherEdges(const TChunkScratch<W>& w, const At& at) {
  laws::TEdge<B> e;
  e.D = {Gather<B>(w.Edge(0), at), Gather<B>(w.Edge(1), at)};
  e.Len = Gather<B>(w.Edge(2), at);
  e.Inv = Gather<B>(w.Edge(3), at);
  e.U = {Gather<B>(w.Edge(4), at), Gather<B>(w.Edge(5), at)};
  e.DV = {Gather<B>(w.Edge(6), at), Gather<B>(w.Edge(7), at)};
  return e;
}

template <typename B, int W, typename At>
void ScatterEdges(const TChunkScratch<W>& w, const laws::TEdge<B>& e, const At& at) {
  const B* const values[kEdgeValues] = {&e.D.X, &e.D.Y, &e.Len, &e.Inv, &e.U.X, &e.U.Y, &e.DV.X, &e.DV.Y};
  for (int k = 0; k < kEdgeValues; ++k) Scatter(*values[k], w.Edge(k), at);
}

template <typename B, int W, typename At>
void ScatterPush(const TChunkScratch<W>& w, int kind, const TVec2Of<B>& push, const At& at) {
  Scatter(push.X, w.Push(kind, 0), at);
  Scatter(push.Y, w.Push(kind, 1), at);
}

// The block of entries k .. k + G - 1 of list[0 .. count - 1], the entries
// past the end repeating the last (a law then takes its values again and
// stores the same pushes twice).
template <int G>
TListOfSlots<G> BlockOf(const std::int32_t* list, int count, int k) {
  TListOfSlots<G> at;
  for (int g = 0; g < G; ++g) at.Slots[g] = list[std::min(k + g, count - 1)];
  return at;
}

// --- The force passes ---------------------------------------------------------

// The stretch and stretch damping pushes of a block of segments.
template <typename B, typename P, typename D, int W, typename At>
void SegmentBlock(const TChunkScratch<W>& w, const laws::TLawParams<P>& p, D& d, const At& at) {
  const laws::TEdge<B> e = GatherEdges<B>(w, at);
  ScatterPush(w, kStretchPush, laws::StretchPush(e, p, d), at);
  ScatterPush(w, kStretchDampingPush, laws::StretchDampingPush(e, p, d), at);
}

// The bending and bending damping pushes of a block of joints (at their
// first edges, and `second` their second).
template <typename B, typename P, typename D, int W, typename At>
void JointBlock(const TChunkScratch<W>& w, const laws::TLawParams<P>& p, D& d, const At& at, const At& second) {
  const laws::TEdge<B> e1 = GatherEdges<B>(w, at), e2 = GatherEdges<B>(w, second);
  const laws::TJointPushes<B> bend = laws::BendPushes(e1, e2, p, d);
  ScatterPush(w, kBendFirstPush, bend.First, at);
  ScatterPush(w, kBendSecondPush, bend.Second, at);
  const laws::TJointPushes<B> damping = laws::BendDampingPushes(e1, e2, p, d);
  ScatterPush(w, kBendDampingFirstPush, damping.First, at);
  ScatterPush(w, kBendDampingSecondPush, damping.Second, at);
}

// Every edge, then every push of the four passes into the work area, each
// quotient of the laws by the policy D; false when D cannot vouch for some
// lane's quotients. The segments and joints 0 .. n - 5 come in runs of G
// slots while whole runs last; the rest, the closing ones among them, in
// lists.
template <typename L, typename B, template <typename> class D>
[[gnu::flatten]] bool LawPasses(const TBatchArrays& b, const TBatchChunk<L>& c, const laws::TLawParams<B>& pb,
                                const TChunkScratch<TShape<L>::kWidth>& w) {
  constexpr int G = TShape<B>::kSlots;
  const TBatchPlan& plan = b.Plan;
  const int n = b.Slots;
  {
    D<L> d;  // the edges' reciprocals: by the divider in every policy
    for (int k = 0; k < plan.EdgeCount; ++k) {
      const int s = plan.Edges[k], next = s == n - 1 ? 0 : s + 1;
      ScatterEdges(w, laws::EdgeOf(c.Pos(s), c.Pos(next), c.Vel(s), c.Vel(next), d), TRunOfSlots{s});
    }
  }
  D<B> d;
  const int runs = (n - 4) / G * G;  // the elements 0 .. n - 5 that fill whole runs
  for (int k = 0; k < runs; k += G) SegmentBlock<B>(w, pb, d, TRunOfSlots{k});
  for (int k = runs; k < plan.SegmentCount; k += G)
    SegmentBlock<B>(w, pb, d, BlockOf<G>(plan.Segments, plan.SegmentCount, k));
  for (int k = 0; k < runs; k += G) JointBlock<B>(w, pb, d, TRunOfSlots{k}, TRunOfSlots{k + 1});
  for (int k = runs; k < plan.JointCount; k += G)
    JointBlock<B>(w, pb, d, BlockOf<G>(plan.Joints, plan.JointCount, k),
                  BlockOf<G>(plan.JointSecond, plan.JointCount, k));
  return d.Exact();
}

// Slot s's acceleration: gravity plus kRegularSum's pushes in their order.
template <typename L, int W, std::size_t... t>
TVec2Of<L> RegularSum(const TChunkScratch<W>& w, int s, std::index_sequence<t...>) {
  TVec2Of<L> acc{L(0.0), L(-Gravity)};
  const auto term = [&](const TSumTerm& q) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(s + q.Element) * W;
    const TVec2Of<L> push{LoadLanes<L>(w.Push(q.Kind, 0) + at), LoadLanes<L>(w.Push(q.Kind, 1) + at)};
    acc = q.Subtract ? VecSub(acc, push) : VecAdd(acc, push);
  };
  (term(kRegularSum[t]), ...);
  return acc;
}

// Each slot's acceleration: gravity plus its pushes in the reference's
// order.
template <typename L>
void SumPushes(const TBatchArrays& b, const TBatchChunk<L>& c, const TChunkScratch<TShape<L>::kWidth>& w) {
  const TBatchPlan& plan = b.Plan;
  const std::ptrdiff_t y = w.ArrayDoubles();
  for (int s = 0; s < b.Slots; ++s) {
    if (s >= plan.RegularFirst && s <= plan.RegularLast) {
      c.SetAcc(s, RegularSum<L>(w, s, std::make_index_sequence<std::size(kRegularSum)>()));
      continue;
    }
    TVec2Of<L> acc{L(0.0), L(-Gravity)};
    for (int t = plan.TermStart[s]; t < plan.TermStart[s + 1]; ++t) {
      const std::int32_t term = plan.Terms[t];
      const double* x = w.Base() + (term >> 1);
      const TVec2Of<L> push{LoadLanes<L>(x), LoadLanes<L>(x + y)};
      acc = (term & 1) != 0 ? VecSub(acc, push) : VecAdd(acc, push);
    }
    c.SetAcc(s, acc);
  }
}

// Gravity, mirror slots, forces, load, settling damping, DisForce,
// integration and constraints, as laws::RunStepStages; the forces'
// quotients by the policy D where it vouches for them, else by the divider.
// Whether some operation raised a fault flag.
template <typename L, typename B, template <typename> class D>
bool StepChunk(const TBatchArrays& b, int block) {
  const TBatchChunk<L> c(b, block);
  const int n = b.Slots;
  const TChunkScratch<TShape<L>::kWidth> w(b.Scratch, n);
  ClearFpFaults();
  c.SetPos(n - 1, VecMirror(c.Pos(1)));
  c.SetVel(n - 1, VecMirror(c.Vel(1)));
  c.SetPos(n - 2, VecMirror(c.Pos(2)));
  c.SetVel(n - 2, VecMirror(c.Vel(2)));
  c.SetPos(n - 3, VecMirror(c.Pos(n - 7)));
  c.SetVel(n - 3, VecMirror(c.Vel(n - 7)));
  c.SetPos(n - 4, VecMirror(c.Pos(n - 6)));
  c.SetVel(n - 4, VecMirror(c.Vel(n - 6)));

  // The per-ring parameters for every slot of a block, laid out once (a
  // conversion at each use would copy them into place at each use).
  const laws::TLawParams<B> pb = LawParamsOf<B>(b, c);
  if (!b.Moderate || !LawPasses<L, B, D>(b, c, pb, w)) {
    // Flags raised by quotients the divider would not have made.
    ClearFpFaults();
    LawPasses<L, B, TDivider>(b, c, pb, w);
  }
  SumPushes(b, c, w);

  const L nodeMass = c.Ring(b.NodeMass);
  {
    // laws::ApplyLoad
    const L load = c.Ring(b.AttachedLoad);
    const L a = c.AccY(0) - Gravity * load / nodeMass;
    c.SetAccY(0, a * nodeMass / (load + nodeMass));
  }
  const auto settle = c.Ring(b.Settle) > 0.0;
  if (Any(settle)) {
    const L rate = c.Ring(b.SettleRate);
    for (int i = 0; i <= n - 5; ++i) {
      const TVec2Of<L> acc = c.Acc(i), settled = laws::Settled(acc, c.Vel(i), rate);
      c.SetAcc(i, {Select(settle, settled.X, acc.X), Select(settle, settled.Y, acc.Y)});
    }
  }
  const auto disForce = c.Ring(b.DisForce) > 0.0;
  if (Any(disForce)) {
    // laws::ApplyDisForce
    const L radius = c.Ring(b.Radius), ringLength = c.Ring(b.RingLength);
    const L s = Sign(2 * radius * (1 - c.Ring(b.DisForceFraction)) - c.PosY(0));
    const L acc = c.AccY(0);
    c.SetAccY(0, Select(disForce, c.Ring(b.DisForceScale) * s / ringLength / nodeMass + acc, acc));
  }

  const L dt = c.Ring(b.TimeStep), halfDtSq = c.Ring(b.HalfTimeStepSq);
  for (int i = 0; i <= n - 5; ++i) c.SetVel(i, laws::AdvancedVelocity(c.Vel(i), c.Acc(i), dt));
  for (int i = 0; i <= n - 5; ++i) c.SetPos(i, laws::AdvancedPosition(c.Pos(i), c.Vel(i), c.Acc(i), dt, halfDtSq));

  // laws::ApplyConstraints
  const L zero = 0.0;
  for (int i = 1; i <= n - 5; ++i) {
    const L y = c.PosY(i);
    const auto below = y < HalfThickness;
    c.SetPosY(i, Select(below, L(HalfThickness), y));
    c.SetVelY(i, Select(below, zero, c.VelY(i)));
  }
  {
    const L y = c.PosY(0);
    const auto below = y < TopFloorLevel;
    c.SetPosY(0, Select(below, L(TopFloorLevel), y));
    c.SetVelY(0, Select(below, zero, c.VelY(0)));
  }
  c.SetPosX(0, zero);
  c.SetVelX(0, zero);
  c.SetPosX(n - 5, zero);
  c.SetVelX(n - 5, zero);
  for (int i = n / 2; i <= n - 5; ++i) {
    const L y = c.PosY(i), below = c.PosY(i - 1);
    c.SetPosY(i, Select((y > below) & (below < Thickness), below, y));
  }
  return TakeFpFault();
}

// Every lane block that holds a ring to step: L a register of rings, B a
// block of G slots of those rings for the laws.
template <typename L, typename B = L, template <typename> class D = TDivider>
bool StepLanes(const TBatchArrays& b) {
  bool faulted = false;
  for (int block = 0; block < b.Lanes / TShape<L>::kWidth; ++block)
    if (b.BlockBusy[block] != 0) faulted = StepChunk<L, B, D>(b, block) || faulted;
  return faulted;
}

}  // namespace
}  // namespace ringjump
