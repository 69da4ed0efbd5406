#pragma once
// One run as a study, a sweep, the window or Python asks for it: its
// parameters, its ring's resolution and the toggles it starts with. The
// parameter table (parameters.h) names every field.

#include "model/ring.h"

namespace ringjump {

struct TRunJob {
  TParameters Params;
  TResolution Resolution;
  double AttachedLoad = 0;  // kg, a load left on the top node before the run (the parameter `load`)
  bool DisForceOn = false;  // a DisForce left on before the run (the parameter `disforce`)
};

}  // namespace ringjump
