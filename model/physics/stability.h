#pragma once
// The largest time step at which the explicit step stays stable for a ring's
// parameters and resolution.
//
// The step advances a node with a = -w^2 x - g v (stiffness w^2, damping
// rate g) as v' = v + a h, x' = x + v' h + a h^2 / 2. Its amplification
// matrix has trace 2 - 1.5 w^2 h^2 - g h and determinant 1 - g h - w^2 h^2 / 2,
// so the linear bound is w^2 h^2 + g h < 2. Beyond half of it, the damping
// reverses a mode's velocity at every step, and the model's couplings (the
// turn read from rest lengths, the law's kinks) pump energy in: a 320-node
// ring of 0.67 m at 1 us (w^2 h^2 + g h = 1.55) ends its press with 13 % too
// much stored energy without ever overflowing. And a stiff mode that the
// step resolves coarsely (w h = 0.67 for that ring with Dissip 50) moves the
// apex by 4 % though nothing grows. So the limit is
//   w^2 h^2 + g h <= 1  and  w h <= 1/3
// for the ring's stiffest mode, the zigzag of neighbouring nodes, taken for
// stretch and bending apart (a straight chain of segment length l and node
// mass m):
//   stretch  w^2 = 4 EA / (l m),     g = 4 A Dissip / (l m)
//   bending  w^2 = 16 EI / (l^3 m),  g = 16 Dissip I / (l^3 m)
// with EA = Thickness^2 StretchModulus, EI = |BendCoeff| NaturalBendRadius,
// or the ramp law's steeper BendCoeff / band within its band; the settling
// damping adds SettleCoeff / m to both rates.

#include <cstdint>

#include "parameters.h"
#include "state.h"

namespace ringjump {

// The largest phase (rad) the step may advance the stiffest mode by.
inline constexpr double kMaxStiffPhase = 1.0 / 3.0;

// The stiffness figures of a ring that say how far it is from a thin
// elastic ring.
struct TRingStiffness {
  double BendingStiffness = 0;  // N m^2, EI = |BendCoeff| NaturalBendRadius
  double StretchStiffness = 0;  // N, EA = Thickness^2 StretchModulus
  double Slenderness = 0;       // EI / (EA R^2): 0 for a thin ring; a real strip has t^2 / (12 R^2)
};
// (Of the ring's RingLength, BendCoeff and StretchModulus.)
TRingStiffness RingStiffnessOf(const TParameters& p);

// The largest stable time step (s) for a ring of these parameters at this
// many nodes with this bending law.
double StableTimeStep(const TParameters& p, TResolution res);

}  // namespace ringjump
