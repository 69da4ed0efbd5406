#pragma once
// The work area of one fast time step and the kernels that fill it, compiled
// once per instruction set. The kernels see plain arrays only (no TModel), so
// nothing compiled for a wide instruction set is shared with other files.
//
// Ring order: for a ring of n slots (NodeCount), slots n-2, n-1, 0, 1, ...,
// n-5, n-4, n-3 are n consecutive nodes of the whole ring, indexed by r;
// slot s sits at r = s + 2. Edge i joins r = i and r = i + 1 (n - 1 edges);
// joint j is centred on r = j + 1 and has the edges j and j + 1 (n - 2
// joints). Edges 1 to n - 3 are the stretch segments.
//
// The kernels take the ring in blocks of 24 lanes: block b holds edges
// 21 b .. 21 b + 23 and the joints between them, and sums the pushes of the
// slots 21 b .. 21 b + 20, whose segments and joints all lie in the block.
// Neighbouring blocks share three edges and two joints; a ring of 40 nodes
// is one block.

#include <cstdint>

#include "model/physics/external.h"
#include "model/physics/laws.h"
#include "model/physics/passes.h"

namespace ringjump {

inline constexpr int kBlockLanes = 24;  // edges of a block, and the lanes of every kernel value
inline constexpr int kBlockSlots = 21;  // slots a block sums
inline constexpr int kSlotInRing = 2;   // r of slot 0
// Room for every lane of the largest ring's blocks (10 blocks for 400
// nodes: r up to 21 * 9 + 24), rounded up.
inline constexpr int kLaneArray = 224;

// Blocks for a ring of n slots: enough for its n - 4 integrated slots.
constexpr int BlockCount(int slots) { return (slots - 4 + kBlockSlots - 1) / kBlockSlots; }

// The pushes of every pass of one block, lane by lane, by their kind
// (laws::PushKind).
struct TBlockPushes {
  alignas(64) double X[laws::kPushKinds][kBlockLanes];
  alignas(64) double Y[laws::kPushKinds][kBlockLanes];
};

struct TStepScratch {
  // The model's node arrays, each of (x, y) pairs of doubles: Forces reads
  // Pos and Vel, Integrate writes Pos, Vel and Acc of the integrated slots
  // (and may write anything into the mirror slots, which the caller then
  // rewrites).
  unsigned char* Pos;
  unsigned char* Vel;
  unsigned char* Acc;
  std::int32_t Slots;  // NodeCount, n

  // Inputs, written before Forces: the laws' parameters (with the
  // reciprocals, by the divider), and the other stages'.
  laws::TLawParams<double> Law;
  laws::TStageValues<double> Stage;
  double SettleRate;  // 1/s, laws::SettleRate

  // Positions and velocities at the start of the step, copied by Forces: by
  // slot (0..n-5 at least), and in ring order (r = 0 .. the last block's
  // end; past n - 1 the nodes n - 2 and n - 1 repeat, so that the edges
  // there are copies of edge n - 2, turned back and forth).
  alignas(64) double SlotPosX[kLaneArray], SlotPosY[kLaneArray], SlotVelX[kLaneArray], SlotVelY[kLaneArray];
  alignas(64) double RingPosX[kLaneArray], RingPosY[kLaneArray], RingVelX[kLaneArray], RingVelY[kLaneArray];

  // The pushes of the first and of the last block, written by Forces (for a
  // ring of one block, First only), from which the caller sums the slots
  // where the ring closes (0, 1, n - 2 and n - 1) and the mirror slots n - 4
  // and n - 3. A segment's pushes are at the lane of its edge, a joint's at
  // the lane of its first edge: the element whose first node is at r sits
  // at lane r. Straight joints push zero; the lanes of edges and joints
  // that the reference does not have (edges 0 and n - 2, the padding, each
  // block's lane 23 of joints) hold harmless values that no sum reads.
  TBlockPushes First, Last;

  // Acc by slot (s = 0..n-5): the regular sums of the passes' pushes
  // (laws::kRegularSum), right for every slot but 0 and 1, written by Forces.
  alignas(64) double AccX[kLaneArray], AccY[kLaneArray];
  // Acc of slots 0 and 1, written by the caller for Integrate: slot 0's
  // final, slot 1's before the settling damping.
  double Slot0AccX, Slot0AccY, Slot1AccX, Slot1AccY;
};

// The kernels of one instruction set, for a ring of any size.
struct TRingKernels {
  // Every push of the force passes, and their sums per slot: with the
  // division-free quotients (reciprocals by the divider), with the divider
  // for every quotient (always true), and with the reciprocals from the
  // CPU's estimate too (the arcsine series' quotient alone left to the
  // divider, in trig.h). False when some lane is outside
  // the division routines' range: then ForcesDividing, from the same work
  // area, gives the step's values (after the fault flags are cleared).
  bool (*Forces)(TStepScratch& w);
  bool (*ForcesDividing)(TStepScratch& w);
  bool (*ForcesEstimating)(TStepScratch& w);
  // Settling damping (slots 1..n-5), the integration of slots 0..n-5, and
  // the store of their Pos, Vel and Acc.
  void (*Integrate)(TStepScratch& w);
};

struct TStepKernels {
  TRingKernels AnyRing;
  TRingKernels DefaultRing;  // the same for kNodeSlots slots only, faster
  // The division routines over arrays, lane by lane as the kernels use
  // them (with the divider for the lanes they do not vouch for): y = 1 / b
  // from the estimate, and q = a / b from the divider's reciprocal.
  void (*Reciprocals)(const double* b, double* y, int count);
  void (*Quotients)(const double* a, const double* b, double* q, int count);
};

extern const TStepKernels kKernelsSse2;
extern const TStepKernels kKernelsAvx2;
extern const TStepKernels kKernelsAvx512;

}  // namespace ringjump
