#pragma once
// Parameters and reset: derived quantities and the initial ring.

#include <functional>

#include "parameters.h"
#include "state.h"

namespace ringjump {

enum class TParameter { RingLength, LoadMass, BendCoeff, Dissip };

// Supplies one parameter's value, or throws to abort the reset.
using TReadParameter = std::function<double(TParameter)>;

// Reads the four parameters of the window's entries in the order
// RingLength, LoadMass, BendCoeff, Dissip (each stored before the next is
// asked for), derives the quantities the force laws need and stands the ring
// upright and at rest on the floor; the model's other parameters stay as
// they are. An exception from read leaves the parameters read so far stored
// and everything after them untouched. AttachedLoad, DisForceOn and the
// observables are left as they were.
void ResetModel(TModel& m, const TReadParameter& read);

// The curvature (1/m) of the bending law's dead zone for a ring of this
// radius: the turn whose sine is 1/1000 on a segment of 40 nodes. Every node
// count keeps it, so that finer rings resolve the same law.
double DeadZoneCurvature(double radius);

// The bending law's treatment of straight joints for a ring of this radius
// at this resolution (TModel::StraightDivisor, TModel::RampInvBand).
struct TStraightJoint {
  double StraightDivisor = 1000;
  double RampInvBand = 0;  // m
};
TStraightJoint StraightJointOf(double radius, TResolution res);

// ResetModel with every parameter from p: the four of the entries through a
// source that returns them, the others stored first.
void ResetModel(TModel& m, const TParameters& p);

}  // namespace ringjump
