/*
 * Compares a run's time step with the stability limit for its ring and words the refusal; the
 * default resolution skips the comparison.
 */
#include "guard.h"

#include <cmath>

#include "text/number_text.h"

namespace ringjump {

bool GuardedResolution(TResolution r) {
  return !(r.Nodes == kDefaultNodes && r.TimeStep == kDefaultTimeStep && r.BendLaw == TBendLaw::Notch);
}

std::optional<std::string> RefusedResolution(const TParameters& p, TResolution r, const std::string& sep) {
  if (!GuardedResolution(r)) return std::nullopt;
  const double limit = StableTimeStep(p, r);
  if (r.TimeStep <= limit) return std::nullopt;
  // Three digits, rounded down, so that the step named is itself stable.
  double shown = limit;
  // Scales the limit to three whole digits, floors it and scales back: 1.2345e-6 reaches 123.45 at
  // scale 1e8 and is shown as 1.23e-6. Limits under 1e-9 stay unrounded.
  for (double scale = 1; scale < 1e12; scale *= 10)
    if (limit * scale >= 100) {
      shown = std::floor(limit * scale) / scale;
      break;
    }
  return "the step is unstable at " + std::to_string(r.Nodes) + " nodes and " + FormatGeneral(r.TimeStep, sep) +
         " s for a ring of " + FormatGeneral(p.RingLength, sep) + " m with these parameters: the largest stable " +
         "time step there is " + FormatGeneral(shown, sep) + " s";
}

}  // namespace ringjump
