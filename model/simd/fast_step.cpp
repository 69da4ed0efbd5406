// The fast step's driver: runs the kernels of one instruction set and does
// the few scalar parts itself (the slots where the ring closes, node 0's
// external actions, the mirror slots, the constraints) with the reference's
// stages on doubles; and the table of the compiled variants.
#include "fast_step.h"

#include <cmath>

#include "cpu_features.h"
#include "kernels.h"
#include "model/arith/fault.h"
#include "model/physics/external.h"
#include "model/physics/passes.h"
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
  w.Law = laws::LawParams<double>(m, /*reciprocals=*/true);
  w.Stage = laws::StageValues<double>(m);
  w.SettleRate = laws::SettleRate(m.SettleCoeff, m.NodeMass);
}

// The slots that the kernels do not sum, from a block's pushes: gravity and
// the slot's pushes in the reference's order (laws::SlotSum), the slot at
// lane `lane` of the block and an element e slots on from it at lane
// lane + e. Where the ring closes, in ring order slots n-2, n-1, 0 and 1 sit
// at lanes 0 to 3 of the first block; the mirror slots n-4 and n-3 in the
// last. Their sums are those of the default ring's slots at the same places
// for every ring (tests/model/step_test.cpp holds them to it).
template <int kSlot>
TVec2 SumFromBlock(const TBlockPushes& p, int lane) {
  constexpr int slot = kSlot < 0 ? kNodeSlots + kSlot : kSlot;
  return laws::SumOfSlot<double, laws::SlotSum(kNodeSlots, slot)>([&]<laws::TSumTerm q>() {
    return TVec2{p.X[q.Kind][lane + q.Element], p.Y[q.Kind][lane + q.Element]};
  });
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
  // The mirror slots take the mirror images of their nodes at the start of
  // the step.
  TVec2 mirrorPos[4], mirrorVel[4];
  for (int k = 0; k < 4; ++k) {
    const TMirrorSlot mirror = MirrorSlots(n)[k];
    mirrorPos[k] = VecMirror(m.Pos[mirror.Node]);
    mirrorVel[k] = VecMirror(m.Vel[mirror.Node]);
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
  // DisForce in the reference's order, on the model itself; the kernels
  // settle the other nodes.
  const laws::TModelNodes<double> nodes(m);
  m.Acc[0] = SumFromBlock<0>(w.First, kSlotInRing);
  laws::ApplyExternal(nodes, w.Law, w.Stage, 0);
  const TVec2 acc1 = SumFromBlock<1>(w.First, kSlotInRing + 1);
  w.Slot0AccX = m.Acc[0].X;
  w.Slot0AccY = m.Acc[0].Y;
  w.Slot1AccX = acc1.X;
  w.Slot1AccY = acc1.Y;
  kernels.Integrate(w);

  // The mirror slots n-4 and n-3 from the last block's pushes, where slot
  // n-4 is at lane n-4 + 2 - 21 (blocks - 1).
  const int blocks = BlockCount(n);
  const int lane = n - 4 + kSlotInRing - kBlockSlots * (blocks - 1);
  const TBlockPushes& last = blocks == 1 ? w.First : w.Last;
  m.Acc[n - 4] = SumFromBlock<-4>(last, lane);
  m.Acc[n - 3] = SumFromBlock<-3>(last, lane + 1);
  m.Acc[n - 2] = SumFromBlock<-2>(w.First, 0);
  m.Acc[n - 1] = SumFromBlock<-1>(w.First, 1);
  for (int k = 0; k < 4; ++k) {
    const TMirrorSlot mirror = MirrorSlots(n)[k];
    m.Pos[mirror.Slot] = mirrorPos[k];
    m.Vel[mirror.Slot] = mirrorVel[k];
  }
  laws::ApplyConstraints(nodes);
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
