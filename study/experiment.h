#pragma once
// One jump experiment on a freshly reset ring: press it down for 1.5 s of
// simulated time, release it, and run it until it lifts off the floor; and
// what the experiment measures besides the apex estimate.

#include <cstdint>
#include <functional>

#include "model/ring.h"

namespace ringjump {

inline constexpr double RunBatchDuration = 100e-6;  // s between the tests of a run (100 steps of 1 us)
inline constexpr double kMaxPressTime = 100.0;      // s, the longest press a run may have (TParameters::PressTime)
inline constexpr double LiftOffClearance = 0.003;   // m the bottom node must clear its contact height by
inline constexpr double LiftOffTimeout = 1.0;       // s after the release without lift-off ends the run
inline constexpr double FlightTimeout = 3.0;        // s after lift-off that the flight to the apex is followed

enum class TRunEnd { LiftedOff, TimedOut, Cancelled };

// The stretch of an experiment that a state belongs to.
enum class TRunPhase {
  Press,    // pressed under the settling damping, before the release
  Release,  // released, on the floor until lift-off
  Flight,   // after lift-off, up to the apex (stepped on a copy of the model)
};

// Called between batches with the model; returning true abandons the run.
using TRunPoll = std::function<bool(const TModel&)>;

// Called every SampleEvery steps of the experiment with the phase, the
// state, and the simulated time since the start of the press and since the
// release (negative before it).
using TRunSampler = std::function<void(TRunPhase, const TModel&, double sinceStart, double sinceRelease)>;

// What one run measured. Quantities that do not exist (no lift-off, no
// apex within FlightTimeout, a flight that faulted) are NaN.
struct TJumpMetrics {
  double LoadAttached = 0;    // kg, load on node 0 during the press (also one left on before the run)
  double PressedHeight = 0;   // m, Height at the release
  double MinHeight = 0;       // m, lowest Height after any batch of the press phase
  double LiftoffTime = 0;     // s from the release to the passing lift-off test
  double LiftoffVel = 0;      // m/s, CenterVel then
  double ApexEstimate = 0;    // m, ApexEstimate then (the result row's apex)
  double ApexSim = 0;         // m, highest Height reached in the flight after lift-off
  double ApexTime = 0;        // s from the release to that height
  double KeComLiftoff = 0;    // J, 1/2 RingMass CenterVel^2 at lift-off
  double KeTotalLiftoff = 0;  // J, kinetic energy of all nodes at lift-off
  double StoredEnergy = 0;    // J, potential energy at the release over that of the ring as reset
  double Efficiency = 0;      // RingMass g ApexSim / StoredEnergy
  double PressDuration = 0;   // s, the clock at the release
  double PressKinetic = 0;    // J, the largest kinetic energy at the tests of the press's last RestWindow
  double AtRest = 0;          // 1 where the ring was at rest at its release (RestShare), else 0
  // Whether the run was a jump of an elastic ring at all (with metrics only):
  bool Folded = false;    // the ring had folded over (RingFolded) at the release, at lift-off or at the apex
  bool Unstable = false;  // it stored more than the press could put in, or gained energy after the release
};

// When a ring counts as at rest at its release (TJumpMetrics::AtRest, and
// the press that ends at rest): at each test of the press's last RestWindow
// its kinetic energy was at most RestShare of the energy it stored then.
inline constexpr double RestWindow = 0.1;  // s
inline constexpr double RestShare = 1e-5;

// The most a rise of the total energy after the release may be, as a fraction
// of the stored energy, before the run counts as unstable: the damping only
// takes energy away, and a run that is right loses 6 to 37 % by its apex.
inline constexpr double MaxEnergyGain = 0.01;

// How a run is carried out beyond its arguments.
struct TRunHooks {
  TRunPoll Poll;                   // between batches; true abandons the run
  TStepFunction Step = StepModel;  // the time step
  TRunSampler Sample;              // every SampleEvery steps, when set
  std::int64_t SampleEvery = 100;  // steps
  bool Flight = true;              // follow the flight to the apex (for the metrics and samples)
};

// The clock's reading when the press phase of a run on m ends: the running
// sum of time steps after the first batch that passes its PressTime.
double PressPhaseEnd(const TModel& m);

// Potential energy of the ring as reset with m's parameters and resolution.
double ResetPotentialEnergy(const TModel& m);

// True once the bottom node stands clear of the floor: a ring still pressed
// flat, or rolling on its bottom, never passes.
bool LiftedOff(const TModel& m);

// The energies (J) a run's flight is checked against: the potential energy
// of the ring as reset, and the total energy at the release.
struct TReleaseEnergies {
  double ResetPotential = 0;
  double Release = 0;
};

// The ring at the end of its press, measured into `out` (its pressed height,
// the energy it stores, whether it folded or stored more than the press
// could put in); throws ArithmeticError for an energy beyond a double.
TReleaseEnergies MeasureAtRelease(const TModel& m, TJumpMetrics& out);

// Starts the press of `run` (its Press, with its LoadMass for a load) under
// the settling damping, and readies `out` for it: the load it starts with,
// no lowest height yet.
void StartPress(TModel& m, const TParameters& run, TJumpMetrics& out);

// Ends the press of a run pressed by `press`: the load or the DisForce and
// the settling damping go off, and the clock restarts from the release.
void Release(TModel& m, TPress press);

// Presses the ring as `run` says (its Press, with its LoadMass for a load),
// releases it and runs it until lift-off, the timeout or a cancel, each time
// step taken by `step`. At lift-off Height, CenterVel and
// ApexEstimate hold the launch values; SimTime counts from the release.
// Throws ArithmeticError.
TRunEnd PressAndRelease(TModel& m, const TParameters& run, const TRunPoll& poll = {}, TStepFunction step = StepModel);

// The same run, observed: fills `metrics` (when not null) and calls the
// sampler. The model ends exactly as without observers; the flight to the
// apex runs on a copy, and a fault in it only leaves the flight's metrics NaN.
TRunEnd PressAndRelease(TModel& m, const TParameters& run, const TRunHooks& hooks, TJumpMetrics* metrics);

}  // namespace ringjump
