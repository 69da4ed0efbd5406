#pragma once
// The batched step's kernel, written once over the lane type L of one
// register of rings: a double (one ring at a time, where no SIMD is built) or
// a SIMD register (lanes.h), one ring per lane. It is the reference step with
// the same laws and passes (model/physics/laws.h, passes.h) and the same
// stages (model/physics/external.h, through the accessor TBatchChunk) over
// lanes instead of doubles; each branch of the reference on a ring's state or
// toggles is a mask per lane.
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
#include "model/physics/external.h"
#include "model/physics/laws.h"
#include "model/physics/passes.h"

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
  using Lane = L;
  static constexpr int W = TShape<L>::kWidth;

  TBatchChunk(const TBatchArrays& b, int block)
      : slots_(b.Slots),
        posX_(b.PosX + block * b.BlockStride),
        posY_(b.PosY + block * b.BlockStride),
        velX_(b.VelX + block * b.BlockStride),
        velY_(b.VelY + block * b.BlockStride),
        accX_(b.AccX + block * b.BlockStride),
        accY_(b.AccY + block * b.BlockStride),
        first_(static_cast<std::ptrdiff_t>(block) * W) {}

  int Slots() const { return slots_; }
  TVec2Of<L> Pos(int s) const { return {Get(posX_, s), Get(posY_, s)}; }
  TVec2Of<L> Vel(int s) const { return {Get(velX_, s), Get(velY_, s)}; }
  TVec2Of<L> Acc(int s) const { return {Get(accX_, s), Get(accY_, s)}; }
  void SetPos(int s, TVec2Of<L> v) const { Put(posX_, posY_, s, v); }
  void SetVel(int s, TVec2Of<L> v) const { Put(velX_, velY_, s, v); }
  void SetAcc(int s, TVec2Of<L> v) const { Put(accX_, accY_, s, v); }
  L PosY(int s) const { return Get(posY_, s); }
  L VelY(int s) const { return Get(velY_, s); }
  L AccY(int s) const { return Get(accY_, s); }
  void SetPosX(int s, L x) const { StoreLanes(x, posX_ + At(s)); }
  void SetPosY(int s, L y) const { StoreLanes(y, posY_ + At(s)); }
  void SetVelX(int s, L x) const { StoreLanes(x, velX_ + At(s)); }
  void SetVelY(int s, L y) const { StoreLanes(y, velY_ + At(s)); }
  void SetAccY(int s, L y) const { StoreLanes(y, accY_ + At(s)); }

  // A per-ring value.
  L Ring(const double* values) const { return LoadLanes<L>(values + first_); }

 private:
  static std::ptrdiff_t At(int s) { return static_cast<std::ptrdiff_t>(s) * W; }
  static L Get(const double* a, int s) { return LoadLanes<L>(a + At(s)); }
  static void Put(double* x, double* y, int s, TVec2Of<L> v) {
    StoreLanes(v.X, x + At(s));
    StoreLanes(v.Y, y + At(s));
  }

  int slots_;
  double* posX_;
  double* posY_;
  double* velX_;
  double* velY_;
  double* accX_;
  double* accY_;
  std::ptrdiff_t first_;
};

// The block's rings' values of one list (laws::TLawParams, laws::TStageValues),
// for every slot of a block of type B (each register of B holds the same
// rings' values).
template <typename B, typename L, template <typename> class TValues>
TValues<B> RingValues(const TValues<const double*>& arrays, const TBatchChunk<L>& c) {
  TValues<B> v;
  const auto load = [&](B& to, const double* from) { to = c.Ring(from); };
  if constexpr (std::is_same_v<TValues<B>, laws::TLawParams<B>>) {
    laws::ForEachLawValue(load, v, arrays);
    v.Ramp = arrays.Ramp;
  } else {
    laws::ForEachStageValue(load, v, arrays);
  }
  return v;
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

// The pushes of every pass over segments or over joints (kElements) of a
// block of them, each from its first edges (at `at`) and, for joints, its
// second (at `second`).
template <laws::TElements kElements, typename B, typename P, typename D, int W, typename At>
void ElementBlock(const TChunkScratch<W>& w, const laws::TLawParams<P>& p, D& d, const At& at, const At& second) {
  const laws::TEdge<B> e1 = GatherEdges<B>(w, at);
  const laws::TEdge<B> e2 = kElements == laws::TElements::Joints ? GatherEdges<B>(w, second) : e1;
  laws::ForEachPass([&]<int k>() {
    constexpr laws::TPass pass = laws::kPasses[k];
    if constexpr (pass.Elements == kElements) {
      const auto pushes = laws::LawPushes<pass.Law>(e1, e2, p, d);
      laws::ForEachIndex<laws::PushesPerElement(kElements)>(
          [&]<int j>() { ScatterPush(w, laws::PushKind(k, j), laws::PushOf<j>(pushes), at); });
    }
  });
}

// Every edge, then every push of the passes into the work area, each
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
      const int s = plan.Edges[k], next = laws::NextSlot(n, s);
      ScatterEdges(w, laws::EdgeOf(c.Pos(s), c.Pos(next), c.Vel(s), c.Vel(next), d), TRunOfSlots{s});
    }
  }
  D<B> d;
  const int runs = (n - 4) / G * G;  // the elements 0 .. n - 5 that fill whole runs
  const auto elements = [&]<laws::TElements kind>() {
    const TBatchPlan::TElementList& list = plan.Elements[static_cast<int>(kind)];
    for (int k = 0; k < runs; k += G) ElementBlock<kind, B>(w, pb, d, TRunOfSlots{k}, TRunOfSlots{k + 1});
    for (int k = runs; k < list.Count; k += G)
      ElementBlock<kind, B>(w, pb, d, BlockOf<G>(list.First, list.Count, k), BlockOf<G>(list.Second, list.Count, k));
  };
  elements.template operator()<laws::TElements::Segments>();
  elements.template operator()<laws::TElements::Joints>();
  return d.Exact();
}

// Each slot's acceleration: gravity plus its pushes in the reference's
// order.
template <typename L>
void SumPushes(const TBatchArrays& b, const TBatchChunk<L>& c, const TChunkScratch<TShape<L>::kWidth>& w) {
  constexpr int W = TShape<L>::kWidth;
  const TBatchPlan& plan = b.Plan;
  const std::ptrdiff_t y = w.ArrayDoubles();
  for (int s = 0; s < b.Slots; ++s) {
    if (s >= plan.RegularFirst && s <= plan.RegularLast) {
      c.SetAcc(s, laws::SumOfSlot<L, laws::kRegularSum>([&]<laws::TSumTerm q>() {
                 const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(s + q.Element) * W;
                 return TVec2Of<L>{LoadLanes<L>(w.Push(q.Kind, 0) + at), LoadLanes<L>(w.Push(q.Kind, 1) + at)};
               }));
      continue;
    }
    TVec2Of<L> acc = laws::Weight<L>();
    for (int t = plan.TermStart[s]; t < plan.TermStart[s + 1]; ++t) {
      const std::int32_t term = plan.Terms[t];
      const double* x = w.Base() + (term >> 1);
      acc = laws::AddTerm(acc, TVec2Of<L>{LoadLanes<L>(x), LoadLanes<L>(x + y)}, (term & 1) != 0);
    }
    c.SetAcc(s, acc);
  }
}

// Mirror slots, forces (from gravity), load, settling damping, DisForce,
// integration and constraints, as laws::RunStepStages; the forces' quotients
// by the policy D where it vouches for them, else by the divider. Whether
// some operation raised a fault flag.
template <typename L, typename B, template <typename> class D>
bool StepChunk(const TBatchArrays& b, int block) {
  const TBatchChunk<L> c(b, block);
  const int n = b.Slots;
  const TChunkScratch<TShape<L>::kWidth> w(b.Scratch, n);
  ClearFpFaults();
  laws::UpdateMirrorSlots(c);

  // The per-ring parameters for every slot of a block, laid out once (a
  // conversion at each use would copy them into place at each use).
  const laws::TLawParams<B> pb = RingValues<B>(b.Law, c);
  if (!b.Moderate || !LawPasses<L, B, D>(b, c, pb, w)) {
    // Flags raised by quotients the divider would not have made.
    ClearFpFaults();
    LawPasses<L, B, TDivider>(b, c, pb, w);
  }
  SumPushes(b, c, w);

  const laws::TLawParams<L> p = RingValues<L>(b.Law, c);
  const laws::TStageValues<L> v = RingValues<L>(b.Stage, c);
  laws::ApplyExternal(c, p, v, n - 5);
  laws::Integrate(c, v);
  laws::ApplyConstraints(c);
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
