#include "results.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "field_count.h"

namespace ringjump {

namespace {

const TResultInfo kTable[] = {
    {TResult::LoadAttached, "load_attached_kg", "kg", "load attached",
     "the load on the top node during the press (the weight in mode load, or one left on)",
     &TJumpMetrics::LoadAttached},
    {TResult::PressedHeight, "pressed_height_m", "m", "pressed height",
     "height of the centre of mass at the release (a rise above the ring at rest; negative when pressed)",
     &TJumpMetrics::PressedHeight},
    {TResult::MinHeight, "min_height_m", "m", "lowest height", "the lowest height after any 100 us batch of the press",
     &TJumpMetrics::MinHeight},
    {TResult::LiftoffTime, "liftoff_time_s", "s", "take-off time",
     "from the release to the passing lift-off test (a multiple of the 100 us test interval)",
     &TJumpMetrics::LiftoffTime},
    {TResult::LiftoffVel, "liftoff_vel_m_s", "m/s", "take-off speed",
     "vertical velocity of the centre of mass at lift-off: the take-off speed", &TJumpMetrics::LiftoffVel},
    {TResult::ApexEstimate, "apex_estimate_m", "m", "apex estimate", "the apex estimate at lift-off (with air drag)",
     &TJumpMetrics::ApexEstimate},
    {TResult::ApexSim, "apex_sim_m", "m", "simulated apex",
     "the highest height reached in flight, checked after every step until the ring falls (at most 3 s); the "
     "model has no air drag",
     &TJumpMetrics::ApexSim},
    {TResult::ApexTime, "apex_time_s", "s", "apex time", "from the release to that apex", &TJumpMetrics::ApexTime},
    {TResult::KeComLiftoff, "ke_com_liftoff_j", "J", "kinetic energy of the centre at take-off",
     "kinetic energy of the centre-of-mass motion at lift-off: the jump", &TJumpMetrics::KeComLiftoff},
    {TResult::KeTotalLiftoff, "ke_total_liftoff_j", "J", "kinetic energy at take-off",
     "kinetic energy of all nodes at lift-off: the jump and the ringing", &TJumpMetrics::KeTotalLiftoff},
    {TResult::StoredEnergy, "stored_energy_j", "J", "stored energy",
     "stretch + bending + gravitational energy at the release minus the same for the ring as reset",
     &TJumpMetrics::StoredEnergy},
    {TResult::Efficiency, "efficiency", "", "efficiency", "M g apex_sim_m / stored_energy_j (M the ring's mass)",
     &TJumpMetrics::Efficiency},
    {TResult::PressDuration, "press_duration_s", "s", "press duration",
     "how long the press lasted: the clock at the release", &TJumpMetrics::PressDuration},
    {TResult::PressKinetic, "press_ke_j", "J", "ringing at the release",
     "the largest kinetic energy of all nodes at the tests of the press's last 0.1 s: how much the ring still "
     "rang as it was released",
     &TJumpMetrics::PressKinetic},
    {TResult::AtRest, "at_rest", "", "at rest at the release",
     "1 where the ring was at rest at its release (over the press's last 0.1 s its kinetic energy stayed at most "
     "1e-5 of the energy it stored, and that energy varied by at most 1e-4 of itself), else 0",
     &TJumpMetrics::AtRest, true},
};
static_assert(std::size(kTable) == kResults, "a row for every result");
// Every measure of TJumpMetrics has its row; Folded and Unstable make a
// run's status instead.
static_assert(FieldCount<TJumpMetrics>() == kResults + 2, "every field of TJumpMetrics has its row in the table");

}  // namespace

std::span<const TResultInfo> Results() { return kTable; }

const TResultInfo& InfoOf(TResult r) { return kTable[IndexOf(r)]; }

std::optional<TResult> ResultNamed(std::string_view column) {
  for (const TResultInfo& info : kTable)
    if (column == info.Column) return info.Id;
  return std::nullopt;
}

TJumpMetrics NoResults(const TJumpMetrics& metrics, std::span<const TResult> keep) {
  TJumpMetrics out = metrics;
  for (const TResultInfo& info : kTable)
    if (std::find(keep.begin(), keep.end(), info.Id) == keep.end())
      out.*info.Field = std::numeric_limits<double>::quiet_NaN();
  return out;
}

}  // namespace ringjump
