#pragma once
// The batched step's work area and its kernels, compiled once per instruction
// set: many rings of one node count, one ring per lane. For every node slot the
// rings' coordinates lie side by side, so a lane block holds one slot of
// consecutive rings and the step needs no shuffles at all.

#include <cstdint>

namespace ringjump {

// The rings' arrays, each of Slots * Lanes doubles with the lanes of one slot
// together (slot s, lane l at s * Lanes + l), and the per-ring values, each of
// Lanes doubles. Lanes is a multiple of the kernel's own lane count.
struct TBatchArrays {
  std::int32_t Slots = 0;  // NodeCount, shared by every ring
  std::int32_t Lanes = 0;  // rings
  bool Ramp = false;       // the ramp law instead of the notch, shared by every ring
  // Every ring's parameters within the range where quotients without the
  // divider are exact (as for the single-ring fast step); else every
  // quotient takes the divider.
  bool Moderate = false;

  double* PosX;  // m
  double* PosY;
  double* VelX;  // m/s
  double* VelY;
  double* AccX;  // m/s^2
  double* AccY;

  // The laws' parameters per ring (laws::TLawParams, as the reference's
  // scalar LawParams computes them).
  const double* SegLen;         // m
  const double* InvSegLen;      // 1/m, by the divider
  const double* InvNodeMass;    // 1/kg, by the divider
  const double* NodeMass;       // kg
  const double* BendCoeff;      // N m
  const double* Dissip;         // Pa s
  const double* DissipArea;     // Pa s m^4
  const double* StraightBound;  // m^2
  const double* SegLenSq;       // m^2
  const double* ClampedCross;   // m^2
  const double* StandInCross;   // m^2
  const double* RampInvBand;    // 1/m

  const double* SettleRate;      // 1/s, -SettleCoeff / NodeMass
  const double* AttachedLoad;    // kg
  const double* Radius;          // m
  const double* RingLength;      // m
  const double* TimeStep;        // s
  const double* HalfTimeStepSq;  // s^2
  const double* Settle;          // 1 where StartPosForceOn, else 0
  const double* DisForce;        // 1 where DisForceOn, else 0
};

// One step of every ring but the clock: the reference step's stages in its
// order, each lane one ring. Returns whether some fault flag was raised: by
// some ring's own step, or possibly by a lane that a toggle leaves out. The
// flags are left clear.
using TBatchKernel = bool (*)(const TBatchArrays& b);

struct TBatchKernels {
  TBatchKernel Step;
  int Lanes;  // the kernel's lane count: TBatchArrays::Lanes is a multiple
};

extern const TBatchKernels kBatchKernelsScalar;
extern const TBatchKernels kBatchKernelsSse2;
extern const TBatchKernels kBatchKernelsAvx2;
extern const TBatchKernels kBatchKernelsAvx512;

}  // namespace ringjump
