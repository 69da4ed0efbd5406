#pragma once
// The batched step's work area and its kernels, compiled once per instruction
// set: many rings of one node count, one ring per lane. The rings are kept
// in lane blocks of the kernel's register width W; within a block, each slot
// holds its W rings' coordinates side by side, so a register holds one slot
// of W rings and the step needs no shuffles at all.

#include <cstdint>

#include "model/physics/external.h"
#include "model/physics/laws.h"
#include "model/physics/passes.h"

namespace ringjump {

// The order of one step's work for the batch's node count n, made once by the
// driver (batch.cpp) from the passes' description (model/physics/passes.h):
// the edges the reference measures, in its order, the segments and the
// joints the laws take, and for every slot the pushes that its sum adds, in
// the reference's order. Slots RegularFirst .. RegularLast add
// laws::kRegularSum; the others their Terms, each the offset of the push's x
// in the work area (below), doubled, plus 1 where the push is subtracted.
struct TBatchPlan {
  std::int32_t EdgeCount = 0;
  const std::int32_t* Edges = nullptr;  // edge s runs from slot s to the next slot in ring order
  // The segments (Elements[0]) and the joints (Elements[1]) by their first
  // edges (a joint's second is the next).
  struct TElementList {
    std::int32_t Count = 0;
    const std::int32_t* First = nullptr;
    const std::int32_t* Second = nullptr;
  } Elements[2];
  std::int32_t RegularFirst = 0, RegularLast = -1;
  const std::int32_t* TermStart =
      nullptr;  // Slots + 1 entries: slot s's terms are TermStart[s] .. TermStart[s + 1] - 1
  const std::int32_t* Terms = nullptr;
};

// The kernel's work area for one lane block at a time: arrays of Slots
// entries of W doubles each, the edges' 8 values (edge s at entry s), then
// the x and the y of each kind of push.
inline constexpr int kEdgeValues = 8;
inline constexpr int kScratchArrays = kEdgeValues + 2 * laws::kPushKinds;

// The rings' arrays and their per-ring values. Lane l is lane l % W of lane
// block l / W (W the kernel's lane count); a block's node arrays are
// BlockStride doubles after the previous block's, and hold slot s, lane i at
// s * W + i. Per-ring values are Lanes doubles each, lane by lane.
struct TBatchArrays {
  std::int32_t Slots = 0;  // NodeCount, shared by every ring
  std::int32_t Lanes = 0;  // rings: a multiple of W
  std::int64_t BlockStride = 0;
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

  // Per ring, as the reference computes them from each ring's model: the
  // laws' values (Law.Ramp, the ramp law instead of the notch, is shared by
  // every ring), with the reciprocals by the divider, and the other
  // stages'.
  laws::TLawParams<const double*> Law;
  laws::TStageValues<const double*> Stage;
};

// One step of every ring but the clock: the reference step's stages in its
// order, each lane one ring. Returns whether some fault flag was raised: by
// some ring's own step, or possibly by a lane that a toggle leaves out. The
// flags are left clear.
using TBatchKernel = bool (*)(const TBatchArrays& b);

struct TBatchKernels {
  TBatchKernel Step;
  int Lanes;  // the kernel's lane count W
  int Slots;  // the slots of a block the laws take at once
};

extern const TBatchKernels kBatchKernelsScalar;
extern const TBatchKernels kBatchKernelsSse2;
// The wide kernels, per block size (batch_kernels_wide.cpp.in): which
// serves best depends on the CPU's registers and units, not only on the
// instruction set (batch.cpp's table).
extern const TBatchKernels kBatchKernelsAvx2Slots2;
extern const TBatchKernels kBatchKernelsAvx2Slots3;
extern const TBatchKernels kBatchKernelsAvx2Slots4;
extern const TBatchKernels kBatchKernelsAvx512Slots3;
extern const TBatchKernels kBatchKernelsAvx512Slots4;
extern const TBatchKernels kBatchKernelsAvx512Slots5;
extern const TBatchKernels kBatchKernelsAvx512Slots6;

}  // namespace ringjump
