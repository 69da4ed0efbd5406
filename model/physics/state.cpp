#include "state.h"

#include "external.h"

namespace ringjump {

bool ValidResolution(TResolution r) {
  return r.Nodes >= kMinNodes && r.Nodes <= kMaxNodes && r.Nodes % 2 == 0 && r.TimeStep >= kMinTimeStep &&
         r.TimeStep <= kMaxTimeStep &&
         (r.BendLaw == TBendLaw::Notch || (r.RampWidth > 0 && r.RampWidth <= kMaxRampWidth));
}

void UpdateMirrorSlots(TModel& m) { laws::UpdateMirrorSlots(laws::TModelNodes<double>(m)); }

}  // namespace ringjump
