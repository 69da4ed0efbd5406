#pragma once
// The ring's whole state: node arrays, parameters, derived quantities, clock,
// switches and observables. One TModel is one ring; the window owns one, and
// the headless sweep owns one per worker thread.

#include <array>
#include <cstdint>

#include "constants.h"
#include "model/arith/vec2.h"

namespace ringjump {

// Node arrays hold the largest ring; a ring uses its first NodeCount slots.
using TNodeArray = std::array<TVec2, kMaxSlots>;

// How finely the ring is resolved in space and time.
struct TResolution {
  std::int32_t Nodes = kDefaultNodes;  // nodes of the whole ring: even, kMinNodes..kMaxNodes
  double TimeStep = kDefaultTimeStep;  // s, kMinTimeStep..kMaxTimeStep
};

// Whether a ring can be built with this resolution.
bool ValidResolution(TResolution r);

struct TModel {
  // The resolution the next reset builds the ring with.
  TResolution Resolution;

  // Node arrays. NodeCount is 0 until the first reset (the arrays count as
  // empty), Resolution.Nodes / 2 + 5 from then on (25 for 40 nodes).
  std::int32_t NodeCount = 0;
  TNodeArray Pos{};  // m
  TNodeArray Vel{};  // m/s
  TNodeArray Acc{};  // m/s^2, accumulated during the current step

  // Parameters (BendCoeff and Dissip hold values even before the first reset).
  double RingLength = 0.0;      // m, circumference
  double LoadMass = 0.0;        // kg, mass of the load that ToggleLoad attaches
  double BendCoeff = 0.001675;  // N m, bending force coefficient
  double Dissip = 5000.0;       // Pa s, stretch and bending damping coefficient

  // Derived quantities (ResetModel).
  double Radius = 0.0;      // m
  double RingMass = 0.0;    // kg
  double NodeMass = 0.0;    // kg
  double SegLen = 0.0;      // m, rest length of a segment
  double AreaMoment = 0.0;  // m^4
  double DragCoeff = 0.0;   // 1/m

  // Resolution in use, set by the reset from Resolution.
  std::int32_t Nodes = kDefaultNodes;         // nodes of the whole ring
  double TimeStep = kDefaultTimeStep;         // s
  double HalfTimeStepSq = 5e-13;              // s^2, TimeStep^2 / 2
  double AngleStep = Pi / 20;                 // rad between neighbouring nodes, 2 pi / Nodes
  double SettleCoeff = SettleCoeffAt40Nodes;  // kg/s per node, scaled by 40 / Nodes

  // Clock and switches.
  double SimTime = 0.0;       // s
  double AttachedLoad = 0.0;  // kg, 0 or a copy of LoadMass
  bool StartPosForceOn = false;
  bool DisForceOn = false;

  // Observables, computed on demand only.
  double Height = 0.0;        // m
  double CenterVel = 0.0;     // m/s
  double ApexEstimate = 0.0;  // m
};

// Refreshes the four mirror slots from nodes 1, 2, N-7 and N-6 (Pos and Vel).
void UpdateMirrorSlots(TModel& m);

}  // namespace ringjump
