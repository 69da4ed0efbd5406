#pragma once
// The batched step's work area and its kernels, compiled once per instruction
// set: many rings of one node count, one ring per lane. The rings are kept
// in lane blocks of the kernel's register width W; within a block, each slot
// holds its W rings' coordinates side by side, so a register holds one slot
// of W rings and the step needs no shuffles at all.

#include <cstdint>

namespace ringjump {

// The kinds of push the four force passes make, each a segment's or a
// joint's (at the entry of its first slot).
enum TPushKind : std::int32_t {
  kStretchPush,
  kBendFirstPush,
  kBendSecondPush,
  kStretchDampingPush,
  kBendDampingFirstPush,
  kBendDampingSecondPush,
  kPushKinds
};

// One push of a slot's sum: of which kind, from the element `Element`
// slots on (negative: before), and whether it is subtracted.
struct TSumTerm {
  std::int32_t Kind, Element;
  bool Subtract;
};

// The sum of every slot away from the ring's closing segment and joints
// (slot s with 2 <= s <= n - 5): gravity, then the stretch of segments s - 1
// (pushing it as their second node) and s (as first), the bending of joints
// s - 2 (as third), s - 1 (as middle, both pushes) and s (as first), and the
// two damping passes likewise. The driver checks its plan against it.
inline constexpr TSumTerm kRegularSum[] = {
    {kStretchPush, -1, true},          {kStretchPush, 0, false},           {kBendSecondPush, -2, false},
    {kBendFirstPush, -1, true},        {kBendSecondPush, -1, true},        {kBendFirstPush, 0, false},
    {kStretchDampingPush, -1, true},   {kStretchDampingPush, 0, false},    {kBendDampingSecondPush, -2, false},
    {kBendDampingFirstPush, -1, true}, {kBendDampingSecondPush, -1, true}, {kBendDampingFirstPush, 0, false},
};

// The order of one step's work for the batch's node count n, made once by the
// driver (batch.cpp) from the reference step's passes: the edges it measures,
// the segments and joints its laws take, and for every slot the pushes that
// its sum adds, in the reference's order. Slots RegularFirst .. RegularLast
// add kRegularSum; the others their Terms, each the offset of the push's x in
// the work area (below), doubled, plus 1 where the push is subtracted.
struct TBatchPlan {
  std::int32_t EdgeCount = 0;
  const std::int32_t* Edges = nullptr;  // edge s runs from slot s to the next slot in ring order
  std::int32_t SegmentCount = 0;
  const std::int32_t* Segments = nullptr;  // a segment's edge
  std::int32_t JointCount = 0;
  const std::int32_t* Joints = nullptr;       // a joint's first edge
  const std::int32_t* JointSecond = nullptr;  // and its second
  std::int32_t RegularFirst = 0, RegularLast = -1;
  const std::int32_t* TermStart =
      nullptr;  // Slots + 1 entries: slot s's terms are TermStart[s] .. TermStart[s + 1] - 1
  const std::int32_t* Terms = nullptr;
};

// The kernel's work area for one lane block at a time: arrays of Slots
// entries of W doubles each, the edges' 8 values (edge s at entry s), then
// the x and the y of each kind of push.
inline constexpr int kEdgeValues = 8;
inline constexpr int kScratchArrays = kEdgeValues + 2 * kPushKinds;

// The rings' arrays and their per-ring values. Lane l is lane l % W of lane
// block l / W (W the kernel's lane count); a block's node arrays are
// BlockStride doubles after the previous block's, and hold slot s, lane i at
// s * W + i. Per-ring values are Lanes doubles each, lane by lane.
struct TBatchArrays {
  std::int32_t Slots = 0;  // NodeCount, shared by every ring
  std::int32_t Lanes = 0;  // rings: a multiple of W
  std::int64_t BlockStride = 0;
  bool Ramp = false;  // the ramp law instead of the notch, shared by every ring
  // Every ring's parameters within the range where quotients without the
  // divider are exact (as for the single-ring fast step); else every
  // quotient takes the divider.
  bool Moderate = false;
  TBatchPlan Plan;
  double* Scratch = nullptr;  // kScratchArrays * Slots * W doubles
  // Per lane block: nonzero where some lane holds a ring to step; the
  // others are skipped.
  const unsigned char* BlockBusy = nullptr;

  double* PosX;  // m, lane block 0's
  double* PosY;
  double* VelX;  // m/s
  double* VelY;
  double* AccX;  // m/s^2
  double* AccY;

  // The laws' parameters per ring (laws::TLawParams, as the reference's
  // scalar LawParams computes them).
  const double* SegLen;          // m
  const double* InvSegLen;       // 1/m, by the divider
  const double* InvNodeMass;     // 1/kg, by the divider
  const double* NodeMass;        // kg
  const double* BendCoeff;       // N m
  const double* Dissip;          // Pa s
  const double* StretchModulus;  // N/m^2
  const double* DissipArea;      // Pa s m^4
  const double* StraightBound;   // m^2
  const double* SegLenSq;        // m^2
  const double* ClampedCross;    // m^2
  const double* StandInCross;    // m^2
  const double* RampInvBand;     // 1/m

  const double* SettleRate;    // 1/s, -SettleCoeff / NodeMass
  const double* AttachedLoad;  // kg
  const double* Radius;        // m
  const double* RingLength;    // m
  const double* DisForceFraction;
  const double* DisForceScale;   // N m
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
  int Lanes;  // the kernel's lane count W
};

extern const TBatchKernels kBatchKernelsScalar;
extern const TBatchKernels kBatchKernelsSse2;
extern const TBatchKernels kBatchKernelsAvx2;
extern const TBatchKernels kBatchKernelsAvx512;

}  // namespace ringjump
