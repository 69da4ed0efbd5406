#pragma once
// The ring model as the rest of the tool uses it: one ring's state, its
// parameters and reset, the time step (by the fastest way this CPU has), the
// toggles and the observables. Arithmetic faults are ArithmeticError.

#include "model/arith/fault.h"
#include "model/physics/observables.h"
#include "model/physics/reset.h"
#include "model/physics/stability.h"
#include "model/physics/state.h"
#include "model/step/step.h"

namespace ringjump {

// One time step, by the widest fast step variant that this CPU runs (bit for
// bit the reference step, StepModelReference).
void StepModel(TModel& m);

// BatchDuration of steps in a row: 500 steps of 1 us.
void StepBatch(TModel& m);

// Name of the way StepModel steps: "avx512f", "avx2", "sse2" or "reference".
const char* StepModelVariant();

}  // namespace ringjump
