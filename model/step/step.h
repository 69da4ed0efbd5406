#pragma once
// The reference time step, the replay that names a step's fault, the steps
// that a stretch of simulated time takes, and the three toggles.

#include "model/physics/state.h"

namespace ringjump {

// One time step of some implementation.
using TStepFunction = void (*)(TModel& m);

// One time step of TimeStep, written as the straightforward sequence of
// stages (stages.h); the reference that every faster step must match bit for
// bit. Throws ArithmeticError (before SimTime advances) on a division by
// zero, an invalid operation or an overflow: the kind of the step's first
// faulting operation, with the arrays as the step had written them up to it.
void StepModelReference(TModel& m);

// A step whose run raised a fault flag, run again from the same start (the
// caller has put back the integrated nodes' Pos and Vel) with every
// operation checked: throws ArithmeticError at the first faulting operation.
// Returns normally, with the step done but for the clock, if none faults.
void ReplayFaultingStep(TModel& m);

// Whole time steps in `seconds` of simulated time (at least one), for the
// resolution the ring was reset with, or for a resolution to run with.
int StepsFor(const TModel& m, double seconds);
int StepsFor(TResolution r, double seconds);

// Attaches LoadMass to node 0, or detaches an attached load.
void ToggleLoad(TModel& m);

// Switches the settling damping on or off.
void ToggleStartPosForce(TModel& m);

// Switches the DisForce on node 0 on or off.
void ToggleDisForce(TModel& m);

}  // namespace ringjump
