#pragma once
// The four internal force laws. Each adds accelerations (force / NodeMass)
// into Acc of the slots it is given, in the order a, b (, c, b); the pushes of
// one call sum to zero. Slots are indices into the node arrays.

#include "state.h"

namespace ringjump {

// Tension along segment (a, b) in proportion to its strain.
void StretchForce(TModel& m, int a, int b);

// Straightening pushes at joint b of the triple (a, b, c).
void BendForce(TModel& m, int a, int b, int c);

// Damping along segment (a, b) in proportion to its lengthening rate.
void StretchDamping(TModel& m, int a, int b);

// Damping of the bending rate at joint b of the triple (a, b, c).
void BendDamping(TModel& m, int a, int b, int c);

}  // namespace ringjump
