// The time step: gravity, mirror slots, internal forces, external actions,
// integration, constraints and the clock.
#include "step.h"

#include "forces.h"
#include "fpcheck.h"

namespace ringjump {

namespace {

// Step 1: every slot, mirror slots included, starts from gravity.
void SetGravity(TModel& m) {
  for (int i = 0; i <= m.NodeCount - 1; ++i) m.Acc[i] = {0.0, -Gravity};
}

// Step 7: node 0 carries the load: (NodeMass a - g AttachedLoad) / (NodeMass + AttachedLoad).
void ApplyLoad(TModel& m) {
  m.Acc[0].Y = m.Acc[0].Y - 9.81 * m.AttachedLoad / m.NodeMass;
  m.Acc[0].Y = m.Acc[0].Y * m.NodeMass / (m.AttachedLoad + m.NodeMass);
}

// Step 8: settling damping -StartPosDampingCoeff v on every integrated node.
void ApplySettlingDamping(TModel& m) {
  for (int i = 0; i <= m.NodeCount - 5; ++i)
    m.Acc[i] = VecAdd(m.Acc[i], VecScale(m.Vel[i], -StartPosDampingCoeff / m.NodeMass));
}

// Step 9: DisForceScale / RingLength newtons drive node 0 towards the
// height 2 Radius (1 - DisForceFraction).
void ApplyDisForce(TModel& m) {
  const double s = Sign(2 * m.Radius * (1 - DisForceFraction) - m.Pos[0].Y);
  m.Acc[0].Y = DisForceScale * s / m.RingLength / m.NodeMass + m.Acc[0].Y;
}

// Steps 10-11: v += a dt, then x += v dt + a dt^2/2 with the new v.
void Integrate(TModel& m) {
  for (int i = 0; i <= m.NodeCount - 5; ++i) {
    m.Vel[i] = VecAdd(VecScale(m.Acc[i], TimeStep), m.Vel[i]);
  }
  for (int i = 0; i <= m.NodeCount - 5; ++i) {
    m.Pos[i] = VecAdd(VecAdd(VecScale(m.Vel[i], TimeStep), m.Pos[i]), VecScale(m.Acc[i], HalfTimeStepSq));
  }
}

// Steps 12-15: frictionless floor without bounce, top-node floor, axis, and
// the flattening of the contact zone.
void ApplyConstraints(TModel& m) {
  const int n = m.NodeCount;
  for (int i = 1; i <= n - 5; ++i) {
    if (m.Pos[i].Y < HalfThickness) {
      m.Pos[i].Y = HalfThickness;
      m.Vel[i].Y = 0.0;
    }
  }
  if (m.Pos[0].Y < TopFloorLevel) {
    m.Pos[0].Y = TopFloorLevel;
    m.Vel[0].Y = 0.0;
  }
  m.Pos[0].X = 0.0;
  m.Vel[0].X = 0.0;
  m.Pos[n - 5].X = 0.0;
  m.Vel[n - 5].X = 0.0;
  // Upward from the middle: a node is lowered to its neighbour's (already
  // corrected) height while that neighbour lies within a Thickness of the floor.
  for (int i = n / 2; i <= n - 5; ++i) {
    if (m.Pos[i].Y > m.Pos[i - 1].Y && m.Pos[i - 1].Y < Thickness) m.Pos[i].Y = m.Pos[i - 1].Y;
  }
}

}  // namespace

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

void StepModel(TModel& m) { StepModelReference(m); }

void StepBatch(TModel& m) {
  for (int k = 0; k < BatchSize; ++k) StepModel(m);
}

void ToggleLoad(TModel& m) { m.AttachedLoad = m.AttachedLoad <= LoadOffThreshold ? m.LoadMass : 0.0; }

void ToggleStartPosForce(TModel& m) { m.StartPosForceOn = !m.StartPosForceOn; }

void ToggleDisForce(TModel& m) { m.DisForceOn = !m.DisForceOn; }

}  // namespace ringjump
