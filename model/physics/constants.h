#pragma once
// The model's constants (SI units) and the resolutions a ring may have.

#include <cstdint>

namespace ringjump {

// Slots in each node array for the default ring of 40 nodes: 21 integrated
// nodes (0 top .. 20 bottom) and 4 mirror slots (21..24) holding the mirror
// images of nodes 19, 18, 2, 1. A ring of n nodes has n/2 + 5 slots.
inline constexpr std::int32_t kNodeSlots = 25;

// The resolutions a ring may have: an even number of nodes of the whole
// ring, and the time step.
inline constexpr std::int32_t kDefaultNodes = 40;
inline constexpr std::int32_t kMinNodes = 12;
inline constexpr std::int32_t kMaxNodes = 400;
inline constexpr std::int32_t kMaxSlots = kMaxNodes / 2 + 5;
inline constexpr double kDefaultTimeStep = 1e-6;  // s
inline constexpr double kMinTimeStep = 5e-8;      // s
inline constexpr double kMaxTimeStep = 5e-6;      // s
inline constexpr double kMaxRampWidth = 100.0;    // dead zones, the widest band of the ramp bending law

// Constants of the model (SI units); the parameters are in parameters.h.
inline constexpr double Thickness = 0.00605;          // m, side of the square cross-section
inline constexpr double HalfThickness = 0.003025;     // m, floor contact level of a node centre
inline constexpr double TopFloorLevel = 0.009075;     // m, lowest level of node 0 (HalfThickness + Thickness)
inline constexpr double NaturalBendRadius = 0.15875;  // m, radius at which the bending moment vanishes
inline constexpr double AreaMomentValue = 1.1164525052083334e-10;  // m^4, 0.00605^4 / 12
inline constexpr double Gravity = 9.81;                            // m/s^2
inline constexpr double SettleCoeffAt40Nodes = 0.005;  // kg/s per node of a 40-node ring, the settling damping
inline constexpr double LoadOffThreshold = 0.0001;     // kg, a load at or below counts as none
inline constexpr double BatchDuration = 0.5e-3;        // s of simulated time per StepBatch (500 steps of 1 us)
inline constexpr double Pi = 3.141592653589793;        // the double nearest to pi

}  // namespace ringjump
