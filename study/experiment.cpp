#include "experiment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/physics/energy.h"

namespace ringjump {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The clock after the first batch of `batchSteps` steps of `timeStep` that
// passes `pressTime`: the running sum, as the clock itself adds up.
double PressEndAt(double timeStep, int batchSteps, double pressTime) {
  double t = 0;
  do {
    for (int k = 0; k < batchSteps; ++k) t = t + timeStep;
  } while (!(t > pressTime));
  return t;
}

// A run alone: its own model.
class TModelRing final : public TRunRing {
 public:
  explicit TModelRing(TModel& m) : m_(m) {}
  double Height() override { return HeightOf(m_); }
  double CenterVel() override { return CenterVelOf(m_); }
  bool LiftedOff() override { return ringjump::LiftedOff(m_); }
  double SimTime() override { return m_.SimTime; }
  const TModel& Model() override { return m_; }
  TModel& Change() override { return m_; }

 private:
  TModel& m_;
};

}  // namespace

double ResetPotentialEnergy(const TModel& m) {
  TModel reset;
  reset.Resolution = ResolutionInUse(m);
  ResetModel(reset, static_cast<const TParameters&>(m));
  return PotentialEnergy(ComputeEnergies(reset));
}

double PressPhaseEnd(const TModel& m) { return PressEndAt(m.TimeStep, StepsFor(m, RunBatchDuration), m.PressTime); }

double MostAPressStores(const TModel& m) {
  // What its forces (the DisForce, the load and the ring's own weight) do
  // over the ring's diameter.
  const double force = (m.DisForceOn ? m.DisForceScale / m.RingLength : 0.0) + (m.AttachedLoad + m.RingMass) * Gravity;
  return force * (2 * m.Radius + Thickness);
}

bool LiftedOffAt(double bottomY) { return bottomY - HalfThickness > LiftOffClearance; }

bool LiftedOff(const TModel& m) { return LiftedOffAt(m.Pos[m.NodeCount - 5].Y); }

TReleaseEnergies MeasureAtRelease(const TModel& m, TJumpMetrics& out) {
  TReleaseEnergies energies;
  out.PressedHeight = HeightOf(m);
  const TEnergies e = ComputeEnergies(m);
  energies.ResetPotential = ResetPotentialEnergy(m);
  out.StoredEnergy = RequireFinite(PotentialEnergy(e) - energies.ResetPotential);
  energies.Release = RequireFinite(out.StoredEnergy + e.KineticTotal);
  out.Folded = RingFolded(m);
  out.Unstable = out.StoredEnergy > MostAPressStores(m);
  return energies;
}

void StartPress(TModel& m, const TParameters& run, TJumpMetrics& out) {
  if (run.Press == TPress::Load)
    m.AttachedLoad = run.LoadMass;
  else
    m.DisForceOn = true;
  m.StartPosForceOn = true;
  out.LoadAttached = m.AttachedLoad;
  out.MinHeight = std::numeric_limits<double>::infinity();
}

void Release(TModel& m, TPress press) {
  if (press == TPress::Load)
    m.AttachedLoad = 0;
  else
    m.DisForceOn = false;
  m.StartPosForceOn = false;
  m.SimTime = 0;
}

// --- The experiment -----------------------------------------------------------

TExperiment::TExperiment(const TParameters& run, const TRunHooks& hooks) : run_(run), hooks_(hooks) {}

void TExperiment::Start(TModel& m) {
  metrics_ = TJumpMetrics{};
  phase_ = TRunPhase::Press;
  end_ = TRunEnd::Cancelled;
  steps_ = 0;
  batchSteps_ = StepsFor(m, RunBatchDuration);
  stepsToTest_ = batchSteps_;
  stepsToSample_ = hooks_.SampleEvery;
  // A press of fixed time ends at a clock known now, and its last
  // RestWindow is watched for rest; one that ends at rest is watched all
  // along.
  pressEnd_ = run_.PressEnd == TPressEnd::Time ? PressEndAt(m.TimeStep, batchSteps_, run_.PressTime) : kNaN;
  restWindowFrom_ = run_.PressEnd == TPressEnd::Time ? pressEnd_ - RestWindow : -1.0;
  resetPotential_ = kNaN;  // when first needed: a ring that cannot be measured faults in its first step first
  metrics_.PressKinetic = 0;
  kineticMax_ = storedMax_ = storedMin_ = {};
  StartPress(m, run_, metrics_);
}

int TExperiment::Steps() const {
  const int toTest = phase_ == TRunPhase::Flight ? 1 : stepsToTest_;
  if (!hooks_.Sample) return toTest;
  return static_cast<int>(std::min<std::int64_t>(toTest, stepsToSample_));
}

void TExperiment::Sample(TRunRing& ring) {
  const double t = ring.SimTime();
  if (phase_ == TRunPhase::Press)
    hooks_.Sample(phase_, ring.Model(), t, t - pressEnd_);
  else
    hooks_.Sample(phase_, ring.Model(), pressEnd_ + t, t);
}

bool TExperiment::Polled(TRunRing& ring) {
  const bool stop = (hooks_.Stop && hooks_.Stop->load()) || (hooks_.Poll && hooks_.Poll(ring.Model()));
  if (!stop) return false;
  // The ring as the last test left it, its height computed after the release.
  if (phase_ == TRunPhase::Release) ring.Change().Height = height_;
  end_ = TRunEnd::Cancelled;
  return true;
}

TExperiment::TLook TExperiment::Look(TRunRing& ring) {
  const int taken = Steps();
  steps_ += taken;
  if (hooks_.Sample) {
    stepsToSample_ -= taken;
    if (stepsToSample_ == 0) {
      stepsToSample_ = hooks_.SampleEvery;
      Sample(ring);
    }
  }
  if (phase_ == TRunPhase::Flight) return AfterFlightStep(ring);
  stepsToTest_ -= taken;
  if (stepsToTest_ > 0) return TLook::Step;
  stepsToTest_ = batchSteps_;
  return phase_ == TRunPhase::Press ? AfterPressTest(ring) : AfterReleaseTest(ring);
}

void TExperiment::TWindowExtreme::Add(double t, double v) {
  while (!Tests.empty() && !(Tests.front().first > t - RestWindow)) Tests.pop_front();
  while (!Tests.empty() && Tests.back().second <= v) Tests.pop_back();
  Tests.emplace_back(t, v);
}

// The energies at a test of the press, for the ring's rest: at every test of
// a press that ends at rest, and in the last RestWindow of one of fixed time.
void TExperiment::TrackRest(TRunRing& ring) {
  const double t = ring.SimTime();
  if (run_.PressEnd == TPressEnd::Time && !(t > restWindowFrom_)) return;
  const TModel& m = ring.Model();
  if (std::isnan(resetPotential_)) resetPotential_ = ResetPotentialEnergy(m);
  const TEnergies e = ComputeEnergies(m);
  const double stored = PotentialEnergy(e) - resetPotential_;
  lastStored_ = stored;
  kineticMax_.Add(t, e.KineticTotal);
  storedMax_.Add(t, stored);
  storedMin_.Add(t, -stored);
}

// Whether the ring has been at rest over the last RestWindow, at a test at
// `t` where it stores `stored`.
bool TExperiment::Rested(double t, double stored) const {
  if (kineticMax_.Tests.empty() || !(t >= RestWindow)) return false;
  return kineticMax_.Value() <= RestKineticShare * stored &&
         storedMax_.Value() + storedMin_.Value() <= RestSettleShare * stored;
}

TExperiment::TLook TExperiment::AfterPressTest(TRunRing& ring) {
  metrics_.MinHeight = std::min(metrics_.MinHeight, ring.Height());
  if (Polled(ring)) return TLook::Ended;
  TrackRest(ring);
  const double t = ring.SimTime();
  const bool atRest = run_.PressEnd == TPressEnd::Rest && Rested(t, lastStored_);
  if (!(t > run_.PressTime) && !atRest) return TLook::Step;

  metrics_.PressDuration = t;
  if (run_.PressEnd == TPressEnd::Rest) pressEnd_ = t;
  const TReleaseEnergies energies = MeasureAtRelease(ring.Model(), metrics_);
  metrics_.PressKinetic = kineticMax_.Tests.empty() ? 0.0 : kineticMax_.Value();
  metrics_.AtRest = Rested(t, metrics_.StoredEnergy) ? 1.0 : 0.0;
  resetPotential_ = energies.ResetPotential;
  releaseEnergy_ = energies.Release;
  // Release; the clock now counts from here.
  Release(ring.Change(), run_.Press);
  phase_ = TRunPhase::Release;
  return TLook::Step;
}

TExperiment::TLook TExperiment::AfterReleaseTest(TRunRing& ring) {
  TJumpMetrics& out = metrics_;
  FpChecked([&] { height_ = ring.Height(); });  // as ComputeHeight: a fault here is the run's
  const double height = height_;
  if (!ring.LiftedOff()) {
    if (ring.SimTime() > LiftOffTimeout) {
      ring.Change().Height = height;
      out.LiftoffTime = out.LiftoffVel = out.ApexEstimate = out.ApexSim = out.ApexTime = kNaN;
      out.KeComLiftoff = out.KeTotalLiftoff = out.Efficiency = kNaN;
      end_ = TRunEnd::TimedOut;
      return TLook::Ended;
    }
    return Polled(ring) ? TLook::Ended : TLook::Step;
  }
  // The launch: the observables as the window's labels would show them.
  TModel& m = ring.Change();
  m.Height = height;
  ComputeCenterVel(m);
  ComputeApexEstimate(m);
  out.LiftoffTime = m.SimTime;
  out.LiftoffVel = m.CenterVel;
  out.ApexEstimate = m.ApexEstimate;
  out.ApexSim = out.ApexTime = out.Efficiency = kNaN;
  const TEnergies e = ComputeEnergies(m);
  out.KeComLiftoff = e.KineticCom;
  out.KeTotalLiftoff = e.KineticTotal;
  out.Folded = out.Folded || RingFolded(m);
  out.Unstable = out.Unstable || Gained(m);
  end_ = TRunEnd::LiftedOff;
  if (!hooks_.Flight) return TLook::Ended;
  // The flight goes on from here, until the centre moves down.
  phase_ = TRunPhase::Flight;
  best_ = height;
  bestTime_ = m.SimTime;
  flightEnd_ = m.SimTime + FlightTimeout;
  stepsToTest_ = batchSteps_;
  return TLook::LiftedOff;
}

TExperiment::TLook TExperiment::AfterFlightStep(TRunRing& ring) {
  const double h = ring.Height();
  if (h > best_) {
    best_ = h;
    bestTime_ = ring.SimTime();
  }
  if (ring.CenterVel() < 0) return EndFlight(&ring);
  if (ring.SimTime() > flightEnd_) return EndFlight(nullptr);  // no apex within the cap
  // The poll as often as in the other phases: a flight can last seconds too.
  if (--stepsToTest_ == 0) {
    stepsToTest_ = batchSteps_;
    if (Polled(ring)) return TLook::Ended;
  }
  return TLook::Step;
}

// The flight ended one step past its apex (at `apex`), or without one.
TExperiment::TLook TExperiment::EndFlight(TRunRing* apex) {
  end_ = TRunEnd::LiftedOff;
  if (!apex) return TLook::Ended;
  TJumpMetrics& out = metrics_;
  out.ApexSim = best_;
  out.ApexTime = bestTime_;
  // A ring that stored no energy has no efficiency that means its name.
  const double efficiency = apex->Model().RingMass * Gravity * best_ / out.StoredEnergy;
  out.Efficiency = std::isfinite(efficiency) ? efficiency : kNaN;
  out.Folded = out.Folded || RingFolded(apex->Model());
  out.Unstable = out.Unstable || Gained(apex->Model());
  return TLook::Ended;
}

void TExperiment::Faulted() {
  // An unstable flight has no apex; the run itself stands.
  if (phase_ == TRunPhase::Flight) end_ = TRunEnd::LiftedOff;
}

// After the release only gravity and the floor act besides the damping: the
// total energy can only fall.
bool TExperiment::Gained(const TModel& state) const {
  const TEnergies e = ComputeEnergies(state);
  return PotentialEnergy(e) - resetPotential_ + e.KineticTotal - releaseEnergy_ >
         MaxEnergyGain * std::fabs(metrics_.StoredEnergy);
}

// --- A run alone ----------------------------------------------------------------

TRunEnd PressAndRelease(TModel& m, const TParameters& run, const TRunPoll& poll, TStepFunction step) {
  TRunHooks hooks;
  hooks.Poll = poll;
  hooks.Step = step;
  hooks.Flight = false;
  return PressAndRelease(m, run, hooks, nullptr);
}

TRunEnd PressAndRelease(TModel& m, const TParameters& run, const TRunHooks& hooks, TJumpMetrics* metrics) {
  TExperiment x(run, hooks);
  // What the run measured, also up to a fault.
  struct TKeep {
    TExperiment& x;
    TJumpMetrics* to;
    ~TKeep() {
      if (to) *to = x.Metrics();
    }
  } keep{x, metrics};
  x.Start(m);
  TModel flight;  // the flight goes on from a copy: m stays as it lifted off
  TModel* ring = &m;
  TModelRing shown(m), flying(flight);
  TRunRing* view = &shown;
  for (;;) {
    const int steps = x.Steps();
    try {
      for (int k = 0; k < steps; ++k) hooks.Step(*ring);
    } catch (const ArithmeticError&) {
      if (x.Phase() != TRunPhase::Flight) throw;
      x.Faulted();
      break;
    }
    const TExperiment::TLook look = x.Look(*view);
    if (look == TExperiment::TLook::Ended) break;
    if (look == TExperiment::TLook::LiftedOff) {
      flight = m;
      ring = &flight;
      view = &flying;
    }
  }
  return x.End();
}

}  // namespace ringjump
