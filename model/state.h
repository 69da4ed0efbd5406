#pragma once
// The ring's whole state: node arrays, parameters, derived quantities, clock,
// switches and observables. One TModel is one ring; the window owns one, and
// the headless sweep owns one per worker thread.

#include <array>
#include <cstdint>

#include "vec2.h"

namespace ringjump {

// Slots in each node array: 21 integrated nodes (0 top .. 20 bottom) and
// 4 mirror slots (21..24) holding the mirror images of nodes 19, 18, 2, 1.
inline constexpr std::int32_t kNodeSlots = 25;

// Constants of the model (SI units).
inline constexpr double Thickness = 0.00605;           // m, side of the square cross-section
inline constexpr double HalfThickness = 0.003025;      // m, floor contact level of a node centre
inline constexpr double TopFloorLevel = 0.009075;      // m, lowest level of node 0 (HalfThickness + Thickness)
inline constexpr double StretchModulus = 1718800.0;    // N/m^2, tension per unit strain and area
inline constexpr double NaturalBendRadius = 0.15875;   // m, radius at which the bending moment vanishes
inline constexpr double AreaMomentValue = 1.1164525052083334e-10;  // m^4, 0.00605^4 / 12
inline constexpr double Gravity = 9.81;                // m/s^2
inline constexpr double TimeStep = 1e-6;               // s
inline constexpr double HalfTimeStepSq = 5e-13;        // s^2, TimeStep^2 / 2
inline constexpr double DisForceFraction = 0.3333;     // DisForce target 2 Radius (1 - fraction)
inline constexpr double DisForceScale = 5.0;           // N m, the DisForce is DisForceScale / RingLength newtons
inline constexpr double StartPosDampingCoeff = 0.005;  // kg/s, settling damping per unit velocity
inline constexpr double LoadOffThreshold = 0.0001;     // kg, a load at or below counts as none
inline constexpr int BatchSize = 500;                  // steps per StepBatch
inline constexpr double Pi = 3.141592653589793;        // the double nearest to pi
inline constexpr double AngleStep = Pi / 20;           // rad between neighbouring nodes (0.15707963267948966)

using TNodeArray = std::array<TVec2, kNodeSlots>;

struct TModel {
  // Node arrays. NodeCount is 0 until the first reset (the arrays count as
  // empty), 25 from then on.
  std::int32_t NodeCount = 0;
  TNodeArray Pos{};  // m
  TNodeArray Vel{};  // m/s
  TNodeArray Acc{};  // m/s^2, accumulated during the current step

  // Parameters (the values before the first reset are the historic ones).
  double RingLength = 0.0;  // m, circumference
  double LoadMass = 0.0;    // kg, mass of the load that ToggleLoad attaches
  double BendCoeff = 0.001675;  // N m, bending force coefficient
  double Dissip = 5000.0;       // Pa s, stretch and bending damping coefficient

  // Derived quantities (ResetModel).
  double Radius = 0.0;      // m
  double RingMass = 0.0;    // kg
  double NodeMass = 0.0;    // kg
  double SegLen = 0.0;      // m, rest length of a segment
  double AreaMoment = 0.0;  // m^4
  double DragCoeff = 0.0;   // 1/m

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
