#include "step.h"

#include <algorithm>
#include <cmath>

#include "model/arith/checked.h"
#include "model/arith/fault.h"
#include "stages.h"

namespace ringjump {

void ReplayFaultingStep(TModel& m) {
  ClearFpFaults();
  laws::RunStepStages<TChecked>(m);
  // The checked operations compute on plain doubles too.
  ClearFpFaults();
}

void StepModelReference(TModel& m) {
  // The integrated nodes as the step finds them: all a replay needs (the
  // step writes every Acc and mirror slot before reading it).
  const int last = m.NodeCount - 5;
  TVec2 startPos[kMaxSlots], startVel[kMaxSlots];
  std::copy_n(m.Pos.begin(), last + 1, startPos);
  std::copy_n(m.Vel.begin(), last + 1, startVel);

  ClearFpFaults();
  laws::RunStepStages<double>(m);
  if (TakeFpFault()) {
    std::copy_n(startPos, last + 1, m.Pos.begin());
    std::copy_n(startVel, last + 1, m.Vel.begin());
    ReplayFaultingStep(m);
  }
  m.SimTime = m.SimTime + m.TimeStep;
}

int StepsFor(TResolution r, double seconds) { return std::max(1, static_cast<int>(std::lround(seconds / r.TimeStep))); }

int StepsFor(const TModel& m, double seconds) { return StepsFor(TResolution{m.Nodes, m.TimeStep}, seconds); }

void ToggleLoad(TModel& m) { m.AttachedLoad = m.AttachedLoad <= LoadOffThreshold ? m.LoadMass : 0.0; }

void ToggleStartPosForce(TModel& m) { m.StartPosForceOn = !m.StartPosForceOn; }

void ToggleDisForce(TModel& m) { m.DisForceOn = !m.DisForceOn; }

}  // namespace ringjump
