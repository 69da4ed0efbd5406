#pragma once
// The force laws on chosen slots of a model, one segment or joint at a time,
// for tests that place nodes by hand: the laws' templates instantiated on
// doubles, with the reference step's division and order of pushes.

#include "model/arith/division.h"
#include "model/physics/laws.h"
#include "model/step/stages.h"

namespace ringjump::test {

inline laws::TEdge<double> EdgeOfSlots(const TModel& m, int a, int b) {
  TDivider<double> d;
  return laws::EdgeOf(m.Pos[a], m.Pos[b], m.Vel[a], m.Vel[b], d);
}

// Tension along segment (a, b) in proportion to its strain.
inline void StretchForce(TModel& m, int a, int b) {
  TDivider<double> d;
  laws::AddSegmentPush(m, a, b, laws::StretchPush(EdgeOfSlots(m, a, b), laws::LawParams<double>(m), d));
}

// Damping along segment (a, b) in proportion to its lengthening rate.
inline void StretchDamping(TModel& m, int a, int b) {
  TDivider<double> d;
  laws::AddSegmentPush(m, a, b, laws::StretchDampingPush(EdgeOfSlots(m, a, b), laws::LawParams<double>(m), d));
}

// Straightening pushes at joint b of the triple (a, b, c).
inline void BendForce(TModel& m, int a, int b, int c) {
  TDivider<double> d;
  laws::AddJointPushes(m, a, b, c,
                       laws::BendPushes(EdgeOfSlots(m, a, b), EdgeOfSlots(m, b, c), laws::LawParams<double>(m), d));
}

// Damping of the bending rate at joint b of the triple (a, b, c).
inline void BendDamping(TModel& m, int a, int b, int c) {
  TDivider<double> d;
  laws::AddJointPushes(
      m, a, b, c, laws::BendDampingPushes(EdgeOfSlots(m, a, b), EdgeOfSlots(m, b, c), laws::LawParams<double>(m), d));
}

}  // namespace ringjump::test
