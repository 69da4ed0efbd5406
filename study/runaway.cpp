#include "runaway.h"

#include <algorithm>

#include "experiment.h"
#include "model/physics/energy.h"
#include "text/number_text.h"

namespace ringjump {

std::string RunawayText(const TRunaway& r, const std::string& sep) {
  const std::string at = " at simulated time " + FormatGeneral(r.SimTime, sep) + " s";
  if (r.Kind == TRunaway::TKind::Folded)
    return "the ring folded over" + at +
           " (it crossed itself or its top node went through it): what follows is no elastic ring";
  return "the ring's energy grew beyond what its forces can put in" + at +
         ": the step does not hold, and what follows means nothing";
}

TRunawayWatch::TRunawayWatch(const TModel& asReset) : resetPotential_(ResetPotentialEnergy(asReset)) { Note(asReset); }

void TRunawayWatch::Note(const TModel& m) { most_ = std::max(most_, MostAPressStores(m)); }

std::optional<TRunaway> TRunawayWatch::Check(const TModel& m) {
  if (found_) return std::nullopt;
  Note(m);
  const TEnergies e = ComputeEnergies(m);
  const double gained = PotentialEnergy(e) - resetPotential_ + e.KineticTotal;
  // A NaN (an overflowed state) runs away too.
  if (!(gained <= most_))
    found_ = TRunaway{TRunaway::TKind::Unstable, m.SimTime};
  else if (RingFolded(m))
    found_ = TRunaway{TRunaway::TKind::Folded, m.SimTime};
  return found_;
}

}  // namespace ringjump
