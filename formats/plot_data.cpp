#include "plot_data.h"

namespace ringjump {

TSweepPoint SweepPointOf(const TJumpRow& row) {
  const TJumpMetrics& x = row.Metrics;
  return {row.Params.RingLength, x.ApexEstimate, x.ApexSim, x.LiftoffVel};
}

TTimeSeries SeriesOf(const std::vector<TSeriesPoint>& points) {
  TTimeSeries s;
  s.SinceRelease = true;
  for (const TSeriesPoint& p : points) {
    s.Time.push_back(p.SinceRelease);
    s.Height.push_back(p.Height);
    s.Vel.push_back(p.Vel);
    s.Est.push_back(p.Est);
    s.Energies.push_back(p.Energies);
    s.Phases.push_back(p.Phase);
  }
  return s;
}

std::optional<std::size_t> TStudyData::ColumnIndex(const std::string& name) const {
  for (std::size_t i = 0; i < Columns.size(); ++i)
    if (Columns[i] == name) return i;
  return std::nullopt;
}

}  // namespace ringjump
