#pragma once
// What acts on single nodes of the ring from outside: the load and the
// DisForce on the top node, the settling damping's rate, and the floor and
// axis constraints. Templates over the lane type, as the force laws
// (laws.h); they act on the model's own nodes, which only the reference's
// stages and the fast step's driver touch one by one.

#include "laws.h"
#include "state.h"

namespace ringjump::laws {

// Node 0's vertical force plus the load's weight, over the mass of both:
// (NodeMass a - g AttachedLoad) / (NodeMass + AttachedLoad).
template <typename S>
void ApplyLoad(TModel& m) {
  const S nodeMass = m.NodeMass, load = m.AttachedLoad;
  const S a = S(m.Acc[0].Y) - Gravity * load / nodeMass;
  m.Acc[0].Y = static_cast<double>(a);
  m.Acc[0].Y = static_cast<double>(a * nodeMass / (load + nodeMass));
}

// The settling damping's drag per unit velocity over the node's mass (1/s).
template <typename S>
S SettleRate(const TModel& m) {
  return -S(m.SettleCoeff) / m.NodeMass;
}

// The settling damping on node i; on node 0 it comes after the load, so it
// is divided by NodeMass alone.
template <typename S>
void SettleNode(TModel& m, int i) {
  m.Acc[i] = Store(Settled(Load<S>(m.Acc[i]), Load<S>(m.Vel[i]), SettleRate<S>(m)));
}

// DisForceScale / RingLength newtons drive node 0 towards the height
// 2 Radius (1 - DisForceFraction): down while above it, up while below.
template <typename S>
void ApplyDisForce(TModel& m) {
  const S radius = m.Radius, ringLength = m.RingLength, nodeMass = m.NodeMass;
  const S s = Sign(2 * radius * (1 - m.DisForceFraction) - m.Pos[0].Y);
  m.Acc[0].Y = static_cast<double>(m.DisForceScale * s / ringLength / nodeMass + m.Acc[0].Y);
}

// Floor, top node, axis and the flattening of the contact zone, after the
// integration. Only comparisons can fault here (a NaN height).
template <typename S>
void ApplyConstraints(TModel& m) {
  const int n = m.NodeCount;
  // Frictionless floor without bounce: only Y is touched, whatever its velocity.
  for (int i = 1; i <= n - 5; ++i) {
    if (S(m.Pos[i].Y) < HalfThickness) {
      m.Pos[i].Y = HalfThickness;
      m.Vel[i].Y = 0.0;
    }
  }
  if (S(m.Pos[0].Y) < TopFloorLevel) {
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
    if (S(m.Pos[i].Y) > m.Pos[i - 1].Y && S(m.Pos[i - 1].Y) < Thickness) m.Pos[i].Y = m.Pos[i - 1].Y;
  }
}

}  // namespace ringjump::laws
