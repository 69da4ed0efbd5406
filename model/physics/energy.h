#pragma once
// The ring's energies, for the energy budget of a jump. The model keeps no
// energy; these observe a state.

#include "state.h"

namespace ringjump {

struct TEnergies {
  double KineticCom;    // J, 1/2 RingMass CenterVel^2: the jump
  double KineticTotal;  // J, 1/2 sum of NodeMass |v|^2 over all nodes: the jump and the ringing
  double Stretch;       // J, 1/2 (E A / SegLen) (L - SegLen)^2 over all segments
  double Bending;       // J, the bending law's moment integrated over each joint's turning angle
  double Gravity;       // J, RingMass g Height: relative to the ring as reset
};

// The energies of the whole ring (both halves) in the state m. Reads the
// integrated nodes only, so stale mirror slots do not matter.
TEnergies ComputeEnergies(const TModel& m);

// Stretch + bending + gravitational energy.
inline double PotentialEnergy(const TEnergies& e) { return e.Stretch + e.Bending + e.Gravity; }

// The energy the bending law stores in one joint turned by `turn` (rad,
// counter-clockwise positive): the law's moment, with its dead zone and its
// clamp, integrated from straight to that angle.
double JointBendingEnergy(const TModel& m, double turn);

}  // namespace ringjump
