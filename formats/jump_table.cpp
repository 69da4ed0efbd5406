#include "jump_table.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ringjump {

TJumpRow JumpRowOf(const TModel& m, const TJumpMetrics& metrics) {
  TJumpMetrics shown = metrics;
  if (metrics.Folded || metrics.Unstable) {
    // No jump of an elastic ring: nothing it measured means what its name
    // says. The load that hung on it is still what it was.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    shown = TJumpMetrics{
        metrics.LoadAttached, kNone,           kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
        metrics.Folded,       metrics.Unstable};
  }
  return TJumpRow{m, ResolutionInUse(m), shown};
}

const char* NoJumpReason(const TJumpMetrics& metrics) {
  if (metrics.Folded) return "the ring folded over (it crossed itself or its top node went through it)";
  if (metrics.Unstable) return "the ring stored or gained more energy than was put in (the step did not hold)";
  return nullptr;
}

const std::vector<std::string>& JumpTableColumns() {
  static const std::vector<std::string> columns = {"length_m",
                                                   "bend_n_m",
                                                   "dissip_pa_s",
                                                   "weight_kg",
                                                   "mode",
                                                   "load_attached_kg",
                                                   "pressed_height_m",
                                                   "min_height_m",
                                                   "liftoff_time_s",
                                                   "liftoff_vel_m_s",
                                                   "apex_estimate_m",
                                                   "apex_sim_m",
                                                   "apex_time_s",
                                                   "ke_com_liftoff_j",
                                                   "ke_total_liftoff_j",
                                                   "stored_energy_j",
                                                   "efficiency",
                                                   "nodes",
                                                   "dt_s"};
  return columns;
}

std::string JumpTableHeader() {
  std::string line;
  for (const std::string& name : JumpTableColumns()) line += (line.empty() ? "" : ",") + name;
  return line;
}

std::string RoundTripText(double v) {
  if (std::isnan(v)) return {};
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::vector<double> JumpTableValues(const TJumpRow& r) {
  const TParameters& p = r.Params;
  const TJumpMetrics& x = r.Metrics;
  return {p.RingLength,         p.BendCoeff,         p.Dissip,
          p.LoadMass,           ModeNumber(p.Press), x.LoadAttached,
          x.PressedHeight,      x.MinHeight,         x.LiftoffTime,
          x.LiftoffVel,         x.ApexEstimate,      x.ApexSim,
          x.ApexTime,           x.KeComLiftoff,      x.KeTotalLiftoff,
          x.StoredEnergy,       x.Efficiency,        double(r.Resolution.Nodes),
          r.Resolution.TimeStep};
}

std::string JumpTableLine(const TJumpRow& r) {
  std::string line;
  for (double v : JumpTableValues(r)) line += RoundTripText(v) + ',';
  line.pop_back();  // the comma after the last field
  return line;
}

}  // namespace ringjump
