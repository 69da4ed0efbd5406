// The fast step's driver: runs the kernels of one instruction set and does
// the few scalar parts itself (the slots where the ring closes, node 0's
// external actions, the mirror slots, the constraints) with the laws on
// doubles; and the table of the compiled variants.
#include "fast_step.h"

#include <cmath>

#include "cpu_features.h"
#include "kernels.h"
#include "model/arith/fault.h"
#include "model/physics/external.h"
#include "model/step/step.h"

namespace ringjump {

#if defined(RINGJUMP_FAST_STEP) && defined(__x86_64__)

namespace {

// The parameters for which the stand-in values of lanes that the reference
// never evaluates stay far from overflow, and for which the division
// routines' numerators stay far from underflow (dividers.h); other
// rings take the reference.
bool FastStepApplies(const TModel& m) {
  const auto moderate = [](double x) { return std::fabs(x) >= 1e-30 && std::fabs(x) <= 1e30; };
  const auto zeroOrModerate = [&](double x) { return x == 0.0 || moderate(x); };
  return m.NodeCount >= kMinNodes / 2 + 5 && m.NodeCount <= kMaxSlots && m.SegLen > 0 && moderate(m.SegLen) &&
         m.NodeMass > 0 && moderate(m.NodeMass) && zeroOrModerate(m.BendCoeff) && zeroOrModerate(m.Dissip) &&
         zeroOrModerate(m.StretchModulus) && zeroOrModerate(m.AreaMoment);
}

// The model's arrays and the parameters, as the kernels take them.
void Prepare(TModel& m, TStepScratch& w) {
  w.Pos = reinterpret_cast<unsigned char*>(m.Pos.data());
  w.Vel = reinterpret_cast<unsigned char*>(m.Vel.data());
  w.Acc = reinterpret_cast<unsigned char*>(m.Acc.data());
  w.Slots = m.NodeCount;
  w.Law = laws::LawParams<double>(m.SegLen, m.NodeMass, m.BendCoeff, m.Dissip, m.StretchModulus, m.AreaMoment,
                                  {m.StraightDivisor, m.RampInvBand});
  w.Law.InvSegLen = 1.0 / m.SegLen;
  w.Law.InvNodeMass = 1.0 / m.NodeMass;
  w.SettleRate = laws::SettleRate<double>(m);
  w.Settle = m.StartPosForceOn;
  w.TimeStep = m.TimeStep;
  w.HalfTimeStepSq = m.HalfTimeStepSq;
}

// One pass's pushes as the kernels store them, read as vectors.
struct TPushArrays {
  const double* X;
  const double* Y;
  TVec2 operator[](int k) const { return {X[k], Y[k]}; }
};

// The slots that the kernels do not sum. Each adds one pass of segments and
// one of joints, in the passes' order; at the ends of the half ring the
// closing segment (n-1, 0) and the closing joints (n-2, n-1, 0) and
// (n-1, 0, 1) come last in each pass, and the mirror slots n-4 and n-3 lack
// the segments and joints past the half ring.

// Slot 0: segments (0, 1), (n-1, 0); joints (0, 1, 2), (n-2, n-1, 0), (n-1, 0, 1).
TVec2 AddToSlot0(TVec2 a, TPushArrays segment, TPushArrays first, TPushArrays second) {
  a = VecAdd(a, segment[2]);
  a = VecSub(a, segment[1]);
  a = VecAdd(a, first[2]);
  a = VecAdd(a, second[0]);
  a = VecSub(a, first[1]);
  a = VecSub(a, second[1]);
  return a;
}

// Slot 1: segments (0, 1), (1, 2); joints (0, 1, 2), (1, 2, 3), (n-1, 0, 1).
TVec2 AddToSlot1(TVec2 a, TPushArrays segment, TPushArrays first, TPushArrays second) {
  a = VecSub(a, segment[2]);
  a = VecAdd(a, segment[3]);
  a = VecSub(a, first[2]);
  a = VecSub(a, second[2]);
  a = VecAdd(a, first[3]);
  a = VecAdd(a, second[1]);
  return a;
}

// Slot n-1: segment (n-1, 0); joints (n-2, n-1, 0), (n-1, 0, 1).
TVec2 AddToSlotNMinus1(TVec2 a, TPushArrays segment, TPushArrays first, TPushArrays second) {
  a = VecAdd(a, segment[1]);
  a = VecSub(a, first[0]);
  a = VecSub(a, second[0]);
  a = VecAdd(a, first[1]);
  return a;
}

// Slot n-2: joint (n-2, n-1, 0) only.
TVec2 AddToSlotNMinus2(TVec2 a, TPushArrays, TPushArrays first, TPushArrays) { return VecAdd(a, first[0]); }

// Slot n-4 (the pushes from its lane on): segment (n-5, n-4); joints
// (n-6, n-5, n-4), (n-5, n-4, n-3).
TVec2 AddToSlotNMinus4(TVec2 a, TPushArrays segment, TPushArrays first, TPushArrays second) {
  a = VecSub(a, segment[1]);
  a = VecAdd(a, second[0]);
  a = VecSub(a, first[1]);
  a = VecSub(a, second[1]);
  return a;
}

// Slot n-3 (the pushes from the lane of joint (n-5, n-4, n-3) on): that joint only.
TVec2 AddToSlotNMinus3(TVec2 a, TPushArrays, TPushArrays, TPushArrays second) { return VecAdd(a, second[0]); }

// Gravity, then the elastic passes, then the damping passes, with the pushes
// from lane `lane` on.
template <TVec2 (*AddTo)(TVec2, TPushArrays, TPushArrays, TPushArrays)>
TVec2 SumPasses(const TBlockPushes& p, int lane = 0) {
  TVec2 a{0.0, -Gravity};
  a = AddTo(a, {p.StretchX + lane, p.StretchY + lane}, {p.BendFirstX + lane, p.BendFirstY + lane},
            {p.BendSecondX + lane, p.BendSecondY + lane});
  return AddTo(a, {p.StretchDampX + lane, p.StretchDampY + lane}, {p.BendDampFirstX + lane, p.BendDampFirstY + lane},
               {p.BendDampSecondX + lane, p.BendDampSecondY + lane});
}

// How the kernels compute their quotients (TStepVariant): from the divider's
// reciprocals through fused multiply-add sequences, by the divider alone, or
// from the CPU's estimate of the reciprocals too.
enum class TQuotients { FmaSequences, Divider, Estimates };

// The time step with the given kernels; the reference for rings outside the
// fast step's range.
void StepFast(TModel& m, const TStepKernels& kernelSet, TQuotients quotients) {
  if (!FastStepApplies(m)) {
    StepModelReference(m);
    return;
  }
  const TRingKernels& kernels = m.NodeCount == kNodeSlots ? kernelSet.DefaultRing : kernelSet.AnyRing;
  ClearFpFaults();
  static_assert(sizeof(TVec2) == 2 * sizeof(double), "the kernels read the node arrays as pairs of doubles");
  const int n = m.NodeCount;
  // The mirror slots take the mirror images of nodes n-6, n-7, 2 and 1 at
  // the start of the step.
  const int mirrored[] = {n - 6, n - 7, 2, 1};
  TVec2 mirrorPos[4], mirrorVel[4];
  for (int k = 0; k < 4; ++k) {
    mirrorPos[k] = VecMirror(m.Pos[mirrored[k]]);
    mirrorVel[k] = VecMirror(m.Vel[mirrored[k]]);
  }
  TStepScratch w;
  Prepare(m, w);
  const auto forces = quotients == TQuotients::FmaSequences ? kernels.Forces
                      : quotients == TQuotients::Divider    ? kernels.ForcesDividing
                                                            : kernels.ForcesEstimating;
  if (!forces(w)) {
    // A lane outside the division routines' range: the flags that their
    // sequences raised are not the divider's.
    ClearFpFaults();
    kernels.ForcesDividing(w);
  }

  // Node 0: its force sums, then the load, the settling damping and the
  // DisForce in the reference's order, on the model itself.
  m.Acc[0] = SumPasses<AddToSlot0>(w.First);
  laws::ApplyLoad<double>(m);
  if (m.StartPosForceOn) laws::SettleNode<double>(m, 0);
  if (m.DisForceOn) laws::ApplyDisForce<double>(m);
  const TVec2 acc1 = SumPasses<AddToSlot1>(w.First);
  w.Slot0AccX = m.Acc[0].X;
  w.Slot0AccY = m.Acc[0].Y;
  w.Slot1AccX = acc1.X;
  w.Slot1AccY = acc1.Y;
  kernels.Integrate(w);

  // The mirror slots n-4 and n-3 from the last block's pushes, where slot
  // n-4 is at lane n-4 - 21 (blocks - 1).
  const int blocks = BlockCount(n);
  const int lane = n - 4 - kBlockSlots * (blocks - 1);
  const TBlockPushes& last = blocks == 1 ? w.First : w.Last;
  m.Acc[n - 4] = SumPasses<AddToSlotNMinus4>(last, lane);
  m.Acc[n - 3] = SumPasses<AddToSlotNMinus3>(last, lane + 1);
  m.Acc[n - 2] = SumPasses<AddToSlotNMinus2>(w.First);
  m.Acc[n - 1] = SumPasses<AddToSlotNMinus1>(w.First);
  for (int k = 0; k < 4; ++k) {
    m.Pos[n - 4 + k] = mirrorPos[k];
    m.Vel[n - 4 + k] = mirrorVel[k];
  }
  laws::ApplyConstraints<double>(m);
  if (TakeFpFault()) {
    // Back to the step's start, which the kernels copied, and through the
    // checked reference: the error names the first faulting operation.
    for (int i = 0; i <= n - 5; ++i) {
      m.Pos[i] = {w.SlotPosX[i], w.SlotPosY[i]};
      m.Vel[i] = {w.SlotVelX[i], w.SlotVelY[i]};
    }
    ReplayFaultingStep(m);
  }
  m.SimTime = m.SimTime + m.TimeStep;
}

bool Always() { return true; }
using cpu::HasAvx2AndFma;
using cpu::HasAvx512f;

// Each variant's entry points; plain functions, so that the table below is
// a constant.
template <const TStepKernels& kKernels, TQuotients kQuotients>
void Step(TModel& m) {
  StepFast(m, kKernels, kQuotients);
}
template <const TStepKernels& kKernels>
void Reciprocals(const double* b, double* y, int count) {
  kKernels.Reciprocals(b, y, count);
}
template <const TStepKernels& kKernels>
void Quotients(const double* a, const double* b, double* q, int count) {
  kKernels.Quotients(a, b, q, count);
}
template <const TStepKernels& kKernels>
constexpr TStepVariant Variant(const char* name, bool (*supported)()) {
  return {name,
          supported,
          Step<kKernels, TQuotients::FmaSequences>,
          Step<kKernels, TQuotients::Divider>,
          Step<kKernels, TQuotients::Estimates>,
          Reciprocals<kKernels>,
          Quotients<kKernels>};
}

constexpr TStepVariant kVariants[] = {
    Variant<kKernelsAvx512>("avx512f", HasAvx512f),
    Variant<kKernelsAvx2>("avx2", HasAvx2AndFma),
    Variant<kKernelsSse2>("sse2", Always),
};

}  // namespace

std::span<const TStepVariant> StepVariants() { return kVariants; }

#else

std::span<const TStepVariant> StepVariants() { return {}; }

#endif

}  // namespace ringjump
