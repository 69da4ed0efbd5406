#pragma once
// The time series of one experiment (press, release, flight to the apex):
// tab-separated rows with the user's decimal separator, like `trace`.

#include <string>

#include "model/ring.h"
#include "study/experiment.h"

namespace ringjump {

// "phase\ttime\tsince_release\theight\tvel\test\tke_com\tke_total\tstretch\tbending\tgravity"
std::string TimeSeriesHeader();

// The row of one sample: the phase's name ("press", "release", "flight"),
// the time since the start of the press and since the release (negative
// before it), the observables and the energies (J) of the state.
std::string TimeSeriesRow(TRunPhase phase, const TModel& m, double sinceStart, double sinceRelease,
                          const std::string& decimalSeparator);

// The phase's name in the time series.
const char* PhaseName(TRunPhase phase);

}  // namespace ringjump
