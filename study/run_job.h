#pragma once
// One run as a study, a sweep, the window or Python asks for it: its
// parameters, its ring's resolution and the toggles it starts with. The
// parameter table (parameters.h) names every field.

#include "model/ring.h"

namespace ringjump {

struct TRunJob {
  TParameters Params;
  TResolution Resolution;
  // A load left on the top node before the run (the parameter `load`), and
  // its mass, which the run's reset keeps: the weight as its entry gives it
  // back, or the mass the window's load was hung with (0 for none).
  bool LoadOn = false;
  double AttachedLoad = 0;  // kg
  bool DisForceOn = false;  // a DisForce left on before the run (the parameter `disforce`)
};

}  // namespace ringjump
