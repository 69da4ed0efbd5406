#pragma once
// The ring's whole state: its model (parameters and the quantities a reset
// derives from them) apart from its data (node arrays, clock, switches and
// observables). One TModel is one ring; the window owns one, and the
// headless sweep owns one per worker thread.

#include <array>
#include <cstdint>

#include "constants.h"
#include "model/arith/vec2.h"
#include "parameters.h"

namespace ringjump {

// Node arrays hold the largest ring; a ring uses its first NodeCount slots.
using TNodeArray = std::array<TVec2, kMaxSlots>;

// How the bending law treats a nearly straight joint (model/physics/laws.h).
enum class TBendLaw {
  Notch,  // no moment within the dead zone: a turn of the 40-node ring's sine 1/1000, as a curvature
  Ramp,   // no dead zone: the moment grows from zero over a band of RampWidth dead zones
};

// How finely the ring is resolved in space and time, and how its bending law
// meets the straight joint that finer rings resolve.
struct TResolution {
  std::int32_t Nodes = kDefaultNodes;  // nodes of the whole ring: even, kMinNodes..kMaxNodes
  double TimeStep = kDefaultTimeStep;  // s, kMinTimeStep..kMaxTimeStep
  TBendLaw BendLaw = TBendLaw::Notch;
  double RampWidth = 1.0;  // dead zones (curvatures), the ramp law's band; > 0

  bool operator==(const TResolution&) const = default;
};

// Whether a ring can be built with this resolution.
bool ValidResolution(TResolution r);

// The ring's model: its parameters, the resolution it was reset with and what
// the reset derives from them; constant from one reset to the next.
struct TRingModel : TParameters {
  // Slots of the node arrays: 0 until the first reset (the arrays count as
  // empty), Nodes / 2 + 5 from then on (25 for 40 nodes).
  std::int32_t NodeCount = 0;

  // Derived quantities (ResetModel).
  double Radius = 0.0;      // m
  double RingMass = 0.0;    // kg
  double NodeMass = 0.0;    // kg
  double SegLen = 0.0;      // m, rest length of a segment
  double AreaMoment = 0.0;  // m^4
  double DragCoeff = 0.0;   // 1/m
  // The bending law's straight joint (model/physics/reset.h): the dead
  // zone's sine bound as a divisor (1000 for 40 nodes), and 1 / the ramp's
  // band in m (0 for the notch law).
  double StraightDivisor = 1000.0;
  double RampInvBand = 0.0;  // m

  // Resolution in use, set by the reset from TModel::Resolution.
  std::int32_t Nodes = kDefaultNodes;         // nodes of the whole ring
  double TimeStep = kDefaultTimeStep;         // s
  double HalfTimeStepSq = 5e-13;              // s^2, TimeStep^2 / 2
  double AngleStep = Pi / 20;                 // rad between neighbouring nodes, 2 pi / Nodes
  double SettleCoeff = SettleCoeffAt40Nodes;  // kg/s per node, scaled by 40 / Nodes
  TBendLaw BendLaw = TBendLaw::Notch;
  double RampWidth = 1.0;  // dead zones

  bool operator==(const TRingModel&) const = default;
};

// The ring's state: node arrays, clock, switches and observables.
struct TRingData {
  TNodeArray Pos{};  // m
  TNodeArray Vel{};  // m/s
  TNodeArray Acc{};  // m/s^2, accumulated during the current step

  // Clock and switches.
  double SimTime = 0.0;       // s
  double AttachedLoad = 0.0;  // kg, 0 or a copy of LoadMass
  bool StartPosForceOn = false;
  bool DisForceOn = false;

  // Observables, computed on demand only.
  double Height = 0.0;        // m
  double CenterVel = 0.0;     // m/s
  double ApexEstimate = 0.0;  // m

  bool operator==(const TRingData&) const = default;
};

// One ring: its model and its state.
struct TModel : TRingModel, TRingData {
  // BendCoeff and Dissip hold values even before the first reset.
  TModel() {
    BendCoeff = 0.001675;  // N m
    Dissip = 5000.0;       // Pa s
  }

  // The resolution the next reset builds the ring with.
  TResolution Resolution;

  bool operator==(const TModel&) const = default;
};

// The resolution the ring was last reset with (Resolution is the next one's).
inline TResolution ResolutionInUse(const TRingModel& m) { return {m.Nodes, m.TimeStep, m.BendLaw, m.RampWidth}; }

// Slots n-1, n-2, n-3, n-4 of a ring of n slots mirror nodes 1, 2, n-7 and
// n-6: the ring continues past both axis nodes, so that the force passes
// see whole-ring neighbourhoods.
struct TMirrorSlot {
  std::int32_t Slot, Node;
};
constexpr std::array<TMirrorSlot, 4> MirrorSlots(int n) {
  return {{{n - 1, 1}, {n - 2, 2}, {n - 3, n - 7}, {n - 4, n - 6}}};
}

// Refreshes the four mirror slots from their nodes (Pos and Vel).
void UpdateMirrorSlots(TModel& m);

}  // namespace ringjump
