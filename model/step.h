#pragma once
// The time step and the three toggles.

#include "state.h"

namespace ringjump {

// One time step of some implementation.
using TStepFunction = void (*)(TModel& m);

// Steps 3-6 of a time step: the stretch, bend, stretch-damping and
// bend-damping passes over all segments and joints, adding into Acc.
void RunForcePasses(TModel& m);

// One time step of TimeStep, written as the straightforward sequence of
// passes; the reference that every faster step must match bit for bit.
// Throws ArithmeticError (before SimTime advances) on a division by zero,
// an invalid operation or an overflow: the kind of the step's first faulting
// operation, with the arrays as the step had written them up to it.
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

// One time step, by the fastest implementation available on this machine.
void StepModel(TModel& m);

// BatchDuration of steps in a row: 500 steps of 1 us.
void StepBatch(TModel& m);

// Attaches LoadMass to node 0, or detaches an attached load.
void ToggleLoad(TModel& m);

// Switches the settling damping on or off.
void ToggleStartPosForce(TModel& m);

// Switches the DisForce on node 0 on or off.
void ToggleDisForce(TModel& m);

}  // namespace ringjump
