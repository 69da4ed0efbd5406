#include "time_series.h"

#include "model/physics/energy.h"
#include "model/ring.h"
#include "text/number_text.h"

namespace ringjump {

std::string TimeSeriesHeader() {
  return "phase\ttime\tsince_release\theight\tvel\test\tke_com\tke_total\tstretch\tbending\tgravity";
}

const char* PhaseName(TRunPhase phase) {
  switch (phase) {
    case TRunPhase::Press: return "press";
    case TRunPhase::Release: return "release";
    case TRunPhase::Flight: return "flight";
  }
  return "";
}

std::string TimeSeriesRow(TRunPhase phase, const TModel& m, double sinceStart, double sinceRelease,
                          const std::string& sep) {
  const double height = HeightOf(m), vel = CenterVelOf(m);
  const TEnergies e = ComputeEnergies(m);
  std::string row = PhaseName(phase);
  for (double v : {sinceStart, sinceRelease, height, vel, ApexEstimateOf(m, height, vel), e.KineticCom, e.KineticTotal,
                   e.Stretch, e.Bending, e.Gravity}) {
    row += '\t';
    row += FormatGeneral(v, sep);
  }
  return row;
}

}  // namespace ringjump
