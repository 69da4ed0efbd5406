// The time step: gravity, mirror slots, internal forces, external actions,
// integration, constraints and the clock.
#include "step.h"

#include "forces.h"
#include "fpcheck.h"
#include "stages.h"
#include "step_fast.h"

namespace ringjump {

// Segments (i, i+1) and joints (i, i+1, i+2) of the half ring, then those
// that close it through the mirror slots.
void RunForcePasses(TModel& m) {
  const int n = m.NodeCount;
  for (int i = 0; i <= n - 5; ++i) StretchForce(m, i, i + 1);
  StretchForce(m, n - 1, 0);
  for (int i = 0; i <= n - 5; ++i) BendForce(m, i, i + 1, i + 2);
  BendForce(m, n - 2, n - 1, 0);
  BendForce(m, n - 1, 0, 1);
  for (int i = 0; i <= n - 5; ++i) StretchDamping(m, i, i + 1);
  StretchDamping(m, n - 1, 0);
  for (int i = 0; i <= n - 5; ++i) BendDamping(m, i, i + 1, i + 2);
  BendDamping(m, n - 2, n - 1, 0);
  BendDamping(m, n - 1, 0, 1);
}

void StepModelReference(TModel& m) {
  ClearFpFaults();
  SetGravity(m);
  UpdateMirrorSlots(m);
  RunForcePasses(m);
  ApplyLoad(m);
  if (m.StartPosForceOn) ApplySettlingDamping(m);
  if (m.DisForceOn) ApplyDisForce(m);
  Integrate(m);
  ApplyConstraints(m);
  RaiseIfFpFault();
  m.SimTime = m.SimTime + TimeStep;
}

// The variant is chosen once, on first use; the choice is thread-safe and
// every later step only calls through the pointer.
void StepModel(TModel& m) {
  static const TStepFunction step = ChooseStep();
  step(m);
}

void StepBatch(TModel& m) {
  for (int k = 0; k < BatchSize; ++k) StepModel(m);
}

void ToggleLoad(TModel& m) { m.AttachedLoad = m.AttachedLoad <= LoadOffThreshold ? m.LoadMass : 0.0; }

void ToggleStartPosForce(TModel& m) { m.StartPosForceOn = !m.StartPosForceOn; }

void ToggleDisForce(TModel& m) { m.DisForceOn = !m.DisForceOn; }

}  // namespace ringjump
