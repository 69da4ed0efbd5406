// External actions on the ring: gravity, the load, settling damping, DisForce.
#include "stages.h"

namespace ringjump {

void SetGravity(TModel& m) {
  for (int i = 0; i <= m.NodeCount - 1; ++i) m.Acc[i] = {0.0, -Gravity};
}

// Node 0's vertical force plus the load's weight, over the mass of both:
// (NodeMass a - g AttachedLoad) / (NodeMass + AttachedLoad).
void ApplyLoad(TModel& m) {
  m.Acc[0].Y = m.Acc[0].Y - 9.81 * m.AttachedLoad / m.NodeMass;
  m.Acc[0].Y = m.Acc[0].Y * m.NodeMass / (m.AttachedLoad + m.NodeMass);
}

// A drag of StartPosDampingCoeff per unit velocity; on node 0 divided by
// NodeMass alone, since it comes after the load.
void SettleNode(TModel& m, int i) {
  m.Acc[i] = VecAdd(m.Acc[i], VecScale(m.Vel[i], -StartPosDampingCoeff / m.NodeMass));
}

void ApplySettlingDamping(TModel& m) {
  for (int i = 0; i <= m.NodeCount - 5; ++i) SettleNode(m, i);
}

// DisForceScale / RingLength newtons drive node 0 towards the height
// 2 Radius (1 - DisForceFraction): down while above it, up while below.
void ApplyDisForce(TModel& m) {
  const double s = Sign(2 * m.Radius * (1 - DisForceFraction) - m.Pos[0].Y);
  m.Acc[0].Y = DisForceScale * s / m.RingLength / m.NodeMass + m.Acc[0].Y;
}

}  // namespace ringjump
