#include "state.h"

namespace ringjump {

bool ValidResolution(TResolution r) {
  return r.Nodes >= kMinNodes && r.Nodes <= kMaxNodes && r.Nodes % 2 == 0 && r.TimeStep >= kMinTimeStep &&
         r.TimeStep <= kMaxTimeStep &&
         (r.BendLaw == TBendLaw::Notch || (r.RampWidth > 0 && r.RampWidth <= kMaxRampWidth));
}

// Slots N-1, N-2, N-3, N-4 mirror nodes 1, 2, N-7, N-6: the ring continues
// past both axis nodes so the force passes see whole-ring neighbourhoods.
void UpdateMirrorSlots(TModel& m) {
  const int n = m.NodeCount;
  m.Pos[n - 1] = VecMirror(m.Pos[1]);
  m.Vel[n - 1] = VecMirror(m.Vel[1]);
  m.Pos[n - 2] = VecMirror(m.Pos[2]);
  m.Vel[n - 2] = VecMirror(m.Vel[2]);
  m.Pos[n - 3] = VecMirror(m.Pos[n - 7]);
  m.Vel[n - 3] = VecMirror(m.Vel[n - 7]);
  m.Pos[n - 4] = VecMirror(m.Pos[n - 6]);
  m.Vel[n - 4] = VecMirror(m.Vel[n - 6]);
}

}  // namespace ringjump
