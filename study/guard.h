#pragma once
// Resolutions the tool refuses to run: beyond the step's stability limit for
// the run's parameters (model/physics/stability.h), a run does not mean what
// its numbers say even when nothing overflows.

#include <optional>
#include <string>

#include "model/ring.h"

namespace ringjump {

// Whether the guard applies: every resolution but the model's own, 40 nodes
// and 1 us with the notch law, whose runs (faults included) are the model's
// as designed and which the per-run checks of a jump watch instead.
bool GuardedResolution(TResolution r);

// Why a ring of these parameters may not run at `r`: the largest stable time
// step at its node count, numbers with the decimal separator `sep`; empty
// when it may.
std::optional<std::string> RefusedResolution(const TParameters& p, TResolution r, const std::string& sep);

}  // namespace ringjump
