#include "plot_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ringjump {

const std::vector<std::string>& DefaultSweepColumns() {
  static const std::vector<std::string> columns = {"apex_estimate_m", "apex_sim_m", "liftoff_vel_m_s"};
  return columns;
}

TJumpOutcome OutcomeOf(double pressedHeight, double liftoffVel, double apexSim) {
  if (std::isnan(pressedHeight)) return TJumpOutcome::NoJump;
  if (std::isnan(liftoffVel)) return TJumpOutcome::NoLiftoff;
  if (std::isnan(apexSim)) return TJumpOutcome::NoApex;
  return TJumpOutcome::Jump;
}

TSweepPoint SweepPointOf(const TJumpRow& row, const std::vector<std::string>& columns) {
  TSweepPoint p;
  p.Length = row.Params.RingLength;
  p.Values.reserve(columns.size());
  for (const std::string& c : columns) {
    const std::optional<TTableLayout> column = LayoutNamed({c});
    const bool measured =
        column && column->front().Kind != TColumn::TKind::Run && column->front().Kind != TColumn::TKind::Status;
    p.Values.push_back(measured ? CellNumber(column->front(), row) : std::numeric_limits<double>::quiet_NaN());
  }
  const TJumpMetrics& x = row.Metrics;
  p.Outcome = OutcomeOf(x.PressedHeight, x.LiftoffVel, x.ApexSim);
  return p;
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
