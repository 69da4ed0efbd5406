#pragma once
// The stages of a time step, in the order the step runs them. Each fast step
// variant reuses the stages it does not replace.

#include "state.h"

namespace ringjump {

// Step 1: every slot, mirror slots included, starts from gravity.
void SetGravity(TModel& m);

// Step 7: node 0 carries the load AttachedLoad.
void ApplyLoad(TModel& m);

// Step 8: settling damping on every integrated node (while StartPosForceOn).
void ApplySettlingDamping(TModel& m);

// Step 8 on node i alone.
void SettleNode(TModel& m, int i);

// Step 9: the DisForce on node 0 (while DisForceOn).
void ApplyDisForce(TModel& m);

// Steps 10-11: velocities, then positions, of the integrated nodes.
void Integrate(TModel& m);

// Steps 12-15: floor, top node, axis and the flattening of the contact zone.
void ApplyConstraints(TModel& m);

}  // namespace ringjump
