#pragma once
// The batched step's kernel, written once over the lane type L: a double
// (one ring at a time, where no SIMD is built) or a SIMD lane block
// (lanes.h), one ring per lane. It is the reference step's stages
// (model/step/stages.h and model/physics/external.h) in their order, with
// the same laws (model/physics/laws.h) over lanes instead of doubles; each
// branch of the reference on a ring's state or toggles is a mask per lane.
//
// Everything has internal linkage: the header is compiled once per
// instruction set.

#include <cstddef>
#include <initializer_list>
#include <type_traits>

#include "batch_kernels.h"
#include "model/arith/division.h"
#include "model/arith/fault.h"
#include "model/physics/constants.h"
#include "model/physics/laws.h"

namespace ringjump {
namespace {

template <typename L>
constexpr int LaneCountOf() {
  if constexpr (std::is_same_v<L, double>)
    return 1;
  else
    return L::kLanes;
}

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

// The rings of lanes first .. first + LaneCountOf<L>() - 1 of the batch.
// (It holds its own copies of the arrays' addresses, offset to its first
// lane: read through the TBatchArrays, every store to a node array could
// change them, and the compiler would read them again after each.)
template <typename L>
class TBatchChunk {
 public:
  TBatchChunk(const TBatchArrays& b, int first)
      : posX_(b.PosX + first),
        posY_(b.PosY + first),
        velX_(b.VelX + first),
        velY_(b.VelY + first),
        accX_(b.AccX + first),
        accY_(b.AccY + first),
        first_(first),
        stride_(b.Lanes) {}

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
  std::ptrdiff_t At(int s) const { return static_cast<std::ptrdiff_t>(s) * stride_; }
  L Get(const double* a, int s) const { return LoadLanes<L>(a + At(s)); }
  void Put(double* x, double* y, int s, TVec2Of<L> v) const {
    StoreLanes(v.X, x + At(s));
    StoreLanes(v.Y, y + At(s));
  }

  double* posX_;
  double* posY_;
  double* velX_;
  double* velY_;
  double* accX_;
  double* accY_;
  int first_;
  std::ptrdiff_t stride_;
};

template <typename L>
void AddSegmentPush(const TBatchChunk<L>& c, int a, int b, TVec2Of<L> push) {
  c.SetAcc(a, VecAdd(c.Acc(a), push));
  c.SetAcc(b, VecSub(c.Acc(b), push));
}

template <typename L>
void AddJointPushes(const TBatchChunk<L>& c, int a, int b, int cc, const laws::TJointPushes<L>& q) {
  c.SetAcc(a, VecAdd(c.Acc(a), q.First));
  c.SetAcc(b, VecSub(c.Acc(b), q.First));
  c.SetAcc(cc, VecAdd(c.Acc(cc), q.Second));
  c.SetAcc(b, VecSub(c.Acc(b), q.Second));
}

template <typename L>
laws::TLawParams<L> LawParamsOf(const TBatchArrays& b, const TBatchChunk<L>& c) {
  laws::TLawParams<L> p;
  p.SegLen = c.Ring(b.SegLen);
  p.InvSegLen = c.Ring(b.InvSegLen);
  p.NodeMass = c.Ring(b.NodeMass);
  p.InvNodeMass = c.Ring(b.InvNodeMass);
  p.BendCoeff = c.Ring(b.BendCoeff);
  p.Dissip = c.Ring(b.Dissip);
  p.DissipArea = c.Ring(b.DissipArea);
  p.StraightBound = c.Ring(b.StraightBound);
  p.SegLenSq = c.Ring(b.SegLenSq);
  p.ClampedCross = c.Ring(b.ClampedCross);
  p.StandInCross = c.Ring(b.StandInCross);
  p.RampInvBand = c.Ring(b.RampInvBand);
  p.Ramp = b.Ramp;
  return p;
}

// The four force passes, as laws::RunForcePasses, each quotient by the
// policy D; false when D cannot vouch for some lane's quotients.

template <typename L, template <typename> class D>
[[gnu::flatten]] bool ForcePasses(const TBatchArrays& b, const TBatchChunk<L>& c) {
  D<L> d;
  const laws::TLawParams<L> p = LawParamsOf(b, c);
  const int n = b.Slots;
  laws::TEdge<L> edge[kMaxSlots];
  const auto next = [n](int s) { return s == n - 1 ? 0 : s + 1; };
  const auto measure = [&](int s) { edge[s] = laws::EdgeGeometry(c.Pos(s), c.Pos(next(s))); };
  const auto complete = [&](int s) { laws::CompleteEdge(edge[s], c.Vel(s), c.Vel(next(s)), d); };

  // Each edge is completed before its stretch push, which reads its
  // reciprocal length where D multiplies (the reference completes it after,
  // as its divider reads none; the values are the same).
  for (int i = 0; i <= n - 5; ++i) {
    measure(i);
    complete(i);
    AddSegmentPush(c, i, i + 1, laws::StretchPush(edge[i], p, d));
  }
  measure(n - 1);
  complete(n - 1);
  AddSegmentPush(c, n - 1, 0, laws::StretchPush(edge[n - 1], p, d));
  for (int s : {n - 4, n - 2}) {
    measure(s);
    complete(s);
  }

  const auto joints = [&](auto pushes) {
    for (int i = 0; i <= n - 5; ++i) AddJointPushes(c, i, i + 1, i + 2, pushes(edge[i], edge[i + 1], p, d));
    AddJointPushes(c, n - 2, n - 1, 0, pushes(edge[n - 2], edge[n - 1], p, d));
    AddJointPushes(c, n - 1, 0, 1, pushes(edge[n - 1], edge[0], p, d));
  };
  // (Lambdas, not pointers to the laws: calls the flattening can inline.)
  joints([](const laws::TEdge<L>& e1, const laws::TEdge<L>& e2, const laws::TLawParams<L>& q, D<L>& dd) {
    return laws::BendPushes(e1, e2, q, dd);
  });
  for (int i = 0; i <= n - 5; ++i) AddSegmentPush(c, i, i + 1, laws::StretchDampingPush(edge[i], p, d));
  AddSegmentPush(c, n - 1, 0, laws::StretchDampingPush(edge[n - 1], p, d));
  joints([](const laws::TEdge<L>& e1, const laws::TEdge<L>& e2, const laws::TLawParams<L>& q, D<L>& dd) {
    return laws::BendDampingPushes(e1, e2, q, dd);
  });
  return d.Exact();
}

// Gravity, mirror slots, forces, load, settling damping, DisForce,
// integration and constraints, as laws::RunStepStages; the forces'
// quotients by the policy D where it vouches for them, else by the divider.
// Whether some operation raised a fault flag.
template <typename L, template <typename> class D>
bool StepChunk(const TBatchArrays& b, int first) {
  const TBatchChunk<L> c(b, first);
  const int n = b.Slots;
  ClearFpFaults();
  const auto gravity = [&] {
    for (int i = 0; i <= n - 1; ++i) c.SetAcc(i, {L(0.0), L(-Gravity)});
  };
  gravity();
  c.SetPos(n - 1, VecMirror(c.Pos(1)));
  c.SetVel(n - 1, VecMirror(c.Vel(1)));
  c.SetPos(n - 2, VecMirror(c.Pos(2)));
  c.SetVel(n - 2, VecMirror(c.Vel(2)));
  c.SetPos(n - 3, VecMirror(c.Pos(n - 7)));
  c.SetVel(n - 3, VecMirror(c.Vel(n - 7)));
  c.SetPos(n - 4, VecMirror(c.Pos(n - 6)));
  c.SetVel(n - 4, VecMirror(c.Vel(n - 6)));

  if (!b.Moderate || !ForcePasses<L, D>(b, c)) {
    // Flags raised by quotients the divider would not have made.
    ClearFpFaults();
    gravity();
    ForcePasses<L, TDivider>(b, c);
  }

  const L nodeMass = c.Ring(b.NodeMass);
  {
    // laws::ApplyLoad
    const L load = c.Ring(b.AttachedLoad);
    const L a = c.AccY(0) - 9.81 * load / nodeMass;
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
    const L s = Sign(2 * radius * (1 - DisForceFraction) - c.PosY(0));
    const L acc = c.AccY(0);
    c.SetAccY(0, Select(disForce, DisForceScale * s / ringLength / nodeMass + acc, acc));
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

template <typename L, template <typename> class D = TDivider>
bool StepLanes(const TBatchArrays& b) {
  bool faulted = false;
  for (int first = 0; first < b.Lanes; first += LaneCountOf<L>()) faulted = StepChunk<L, D>(b, first) || faulted;
  return faulted;
}

}  // namespace
}  // namespace ringjump
