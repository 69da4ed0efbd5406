// StepModel: the widest fast step variant this CPU runs, or the reference.
#include "fast_step.h"
#include "model/ring.h"

namespace ringjump {

TStepFunction ChooseStep() {
  for (const TStepVariant& v : StepVariants())
    if (v.Supported()) return v.Step;
  return StepModelReference;
}

const char* StepModelVariant() {
  static const char* const name = [] {
    for (const TStepVariant& v : StepVariants())
      if (v.Supported()) return v.Name;
    return "reference";
  }();
  return name;
}

// The variant is chosen once, on first use; the choice is thread-safe and
// every later step only calls through the pointer.
void StepModel(TModel& m) {
  static const TStepFunction step = ChooseStep();
  step(m);
}

void StepBatch(TModel& m) {
  const int steps = StepsFor(m, BatchDuration);
  for (int k = 0; k < steps; ++k) StepModel(m);
}

}  // namespace ringjump
