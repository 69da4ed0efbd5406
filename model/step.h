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
// an invalid operation or an overflow.
void StepModelReference(TModel& m);

// One time step, by the fastest implementation available on this machine.
void StepModel(TModel& m);

// BatchSize (500) steps in a row.
void StepBatch(TModel& m);

// Attaches LoadMass to node 0, or detaches an attached load.
void ToggleLoad(TModel& m);

// Switches the settling damping on or off.
void ToggleStartPosForce(TModel& m);

// Switches the DisForce on node 0 on or off.
void ToggleDisForce(TModel& m);

}  // namespace ringjump
