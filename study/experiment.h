#pragma once
// One jump experiment on a freshly reset ring: press it down (for its press
// time, or until it is at rest), release it, run it until it lifts off the
// floor and follow its flight to the apex; and what the experiment measures.
// The experiment is one machine (TExperiment) that a driver advances: a run
// alone (PressAndRelease, MeasureRun) or a lane of a batch of rings
// (batch_runs.h) steps the ring and shows it to the experiment at the steps
// the experiment asks for.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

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
// release (negative before it; NaN in a press that ends at rest, whose end
// is not known before it comes).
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
  double AtRest =
      0;  // 1 where the ring was at rest at its release (RestWindow, RestKineticShare, RestSettleShare), else 0
  // Whether the run was a jump of an elastic ring at all (with metrics only):
  bool Folded = false;    // the ring had folded over (RingFolded) at the release, at lift-off or at the apex
  bool Unstable = false;  // it stored more than the press could put in, or gained energy after the release
};

// When a ring counts as at rest (TJumpMetrics::AtRest at its release, and
// the press that ends at rest): over the press's last RestWindow, at its
// tests, its kinetic energy stayed at most RestKineticShare of the energy it
// stores now, and the energy it stored varied by at most RestSettleShare of
// it. A ring still ringing, or still creeping into its pressed shape, is
// not at rest; one whose DisForce holds its top node in a small cycle at
// the target is.
inline constexpr double RestWindow = 0.1;  // s
inline constexpr double RestKineticShare = 1e-5;
inline constexpr double RestSettleShare = 1e-4;

// The most a rise of the total energy after the release may be, as a fraction
// of the stored energy, before the run counts as unstable: the damping only
// takes energy away, and a run that is right loses 6 to 37 % by its apex.
inline constexpr double MaxEnergyGain = 0.01;

// How a run is carried out beyond its arguments.
struct TRunHooks {
  const std::atomic<bool>* Stop = nullptr;  // raised: the run is abandoned between batches
  TRunPoll Poll;                            // between batches; true abandons the run
  TStepFunction Step = StepModel;           // the time step
  TRunSampler Sample;                       // every SampleEvery steps, when set
  std::int64_t SampleEvery = 100;           // steps
  bool Flight = true;                       // follow the flight to the apex (for the metrics and samples)
};

// The clock's reading when the press phase of a run on m ends: the running
// sum of time steps after the first batch that passes its PressTime (for a
// press that ends at rest, the latest it ends).
double PressPhaseEnd(const TModel& m);

// Potential energy of the ring as reset with m's parameters and resolution.
double ResetPotentialEnergy(const TModel& m);

// True once the bottom node stands clear of the floor: a ring still pressed
// flat, or rolling on its bottom, never passes; of a ring, or of its bottom
// node's height.
bool LiftedOff(const TModel& m);

// J, the most energy the forces acting on the ring now (its DisForce, its
// load, its own weight) can store in it above the ring as reset: what they
// do over its diameter. A ring that holds more made no jump (its step did
// not hold).
double MostAPressStores(const TModel& m);
bool LiftedOffAt(double bottomY);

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

// A ring as an experiment sees it between steps: its observables as the
// last step left it, the whole ring where more is needed (the energies, a
// poll, a sample), and changes of its toggles and clock, which take effect
// at the next step. A run alone shows its model; a lane of a batch reads
// from the batch.
class TRunRing {
 public:
  virtual ~TRunRing() = default;
  virtual double Height() = 0;     // m, HeightOf
  virtual double CenterVel() = 0;  // m/s, CenterVelOf
  virtual bool LiftedOff() = 0;    // ::LiftedOff
  virtual double SimTime() = 0;    // s
  virtual const TModel& Model() = 0;
  virtual TModel& Change() = 0;  // the ring to change; the driver puts it back before the next step
};

// One run's experiment. Start it on the ring reset for the run, then step
// the ring Steps() times, show it to Look, and so on until Look says the run
// has ended; a step that faults goes to Faulted instead.
class TExperiment {
 public:
  TExperiment(const TParameters& run, const TRunHooks& hooks);

  // Readies the reset ring for the press: the load or the DisForce and the
  // settling damping on, the metrics cleared.
  void Start(TModel& m);

  // Steps before the next look (at least 1).
  int Steps() const;

  enum class TLook {
    Step,       // step on
    LiftedOff,  // the ring has lifted off: the driver keeps this state as the run's (Model); the flight steps on
    Ended,      // the run has ended (End() says how)
  };
  // The ring after Steps() steps. Throws ArithmeticError for a fault of the
  // run's own measures (an energy beyond a double).
  TLook Look(TRunRing& ring);

  // The ring's step faulted; the run ends (a flight's fault only leaves the
  // flight's metrics NaN, and the run stands).
  void Faulted();

  TRunPhase Phase() const { return phase_; }
  TRunEnd End() const { return end_; }
  TJumpMetrics& Metrics() { return metrics_; }
  // The clock at the release: known from the start with a press of fixed
  // time, once it comes with one that ends at rest (NaN until then).
  double PressEnd() const { return pressEnd_; }

 private:
  TLook AfterPressTest(TRunRing& ring);
  TLook AfterReleaseTest(TRunRing& ring);
  TLook AfterFlightStep(TRunRing& ring);
  void Sample(TRunRing& ring);
  bool Polled(TRunRing& ring);
  void TrackRest(TRunRing& ring);
  TLook EndFlight(TRunRing* apex);
  bool Gained(const TModel& state) const;

  TParameters run_;
  const TRunHooks& hooks_;
  TJumpMetrics metrics_;
  TRunPhase phase_ = TRunPhase::Press;
  TRunEnd end_ = TRunEnd::Cancelled;
  int batchSteps_ = 0;
  int stepsToTest_ = 0;             // steps until the next test (or, in flight, the next poll)
  std::int64_t stepsToSample_ = 0;  // steps until the next sample, when sampling
  std::int64_t steps_ = 0;          // steps taken so far
  double pressEnd_ = 0;             // s
  double restWindowFrom_ = 0;       // s, the press's tests from here on are in its last RestWindow (fixed time)
  double height_ = 0;               // m, at the last test after the release
  double resetPotential_ = 0, releaseEnergy_ = 0;   // J
  double best_ = 0, bestTime_ = 0, flightEnd_ = 0;  // m, s, s
  // The largest and smallest values at the tests of the last RestWindow
  // (s, J), the extremes first: the kinetic energy, the stored energy and
  // its negative.
  struct TWindowExtreme {
    std::deque<std::pair<double, double>> Tests;
    void Add(double t, double v);
    double Value() const { return Tests.front().second; }
  };
  TWindowExtreme kineticMax_, storedMax_, storedMin_;
  double lastStored_ = 0;  // J, at the last test watched
  bool Rested(double t, double stored) const;
};

// Presses the ring as `run` says (its Press, with its LoadMass for a load,
// for its PressTime or until at rest by its PressEnd), releases it and runs
// it until lift-off, the timeout or a cancel, each time step taken by
// `step`. At lift-off Height, CenterVel and ApexEstimate hold the launch
// values; SimTime counts from the release. Throws ArithmeticError.
TRunEnd PressAndRelease(TModel& m, const TParameters& run, const TRunPoll& poll = {}, TStepFunction step = StepModel);

// The same run, observed: fills `metrics` (when not null) and calls the
// sampler. The model ends exactly as without observers; the flight to the
// apex runs on a copy, and a fault in it only leaves the flight's metrics NaN.
TRunEnd PressAndRelease(TModel& m, const TParameters& run, const TRunHooks& hooks, TJumpMetrics* metrics);

}  // namespace ringjump
