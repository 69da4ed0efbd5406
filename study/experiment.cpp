#include "experiment.h"

#include <algorithm>
#include <limits>

#include "model/physics/energy.h"

namespace ringjump {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Steps the model, calling the sampler after every SampleEvery-th step of
// the whole experiment; `count` carries the step count across phases.
class TStepper {
 public:
  TStepper(const TRunHooks& hooks, const TRunPhase& phase, double pressEnd)
      : hooks_(hooks), phase_(phase), pressEnd_(pressEnd) {}

  void Run(TModel& m, int steps) {
    if (!hooks_.Sample) {
      for (int k = 0; k < steps; ++k) hooks_.Step(m);
      return;
    }
    for (int k = 0; k < steps; ++k) {
      hooks_.Step(m);
      if (++count_ % hooks_.SampleEvery != 0) continue;
      if (phase_ == TRunPhase::Press)
        hooks_.Sample(phase_, m, m.SimTime, m.SimTime - pressEnd_);
      else
        hooks_.Sample(phase_, m, pressEnd_ + m.SimTime, m.SimTime);
    }
  }

 private:
  const TRunHooks& hooks_;
  const TRunPhase& phase_;
  double pressEnd_;  // s, the clock at the release
  std::int64_t count_ = 0;
};

// Follows a copy of the lifted-off ring until its centre moves down, and
// records the highest centre and when it was reached. The poll is asked as
// often as in the run's other phases, since a flight can last seconds too;
// returns false when it abandoned the flight. `apex` is left one step past
// the highest centre, where the flight ends.
bool FollowFlight(const TModel& liftoff, TStepper& stepper, const TRunHooks& hooks, int batchSteps,
                  TJumpMetrics& metrics, TModel& apex) {
  TModel f = liftoff;
  double best = HeightOf(f), bestTime = f.SimTime;
  const double end = f.SimTime + FlightTimeout;
  int sincePoll = 0;
  try {
    for (;;) {
      stepper.Run(f, 1);
      const double h = HeightOf(f);
      if (h > best) {
        best = h;
        bestTime = f.SimTime;
      }
      if (CenterVelOf(f) < 0) break;
      if (f.SimTime > end) return true;  // no apex within the cap
      if (++sincePoll == batchSteps) {
        sincePoll = 0;
        if (hooks.Poll && hooks.Poll(f)) return false;
      }
    }
  } catch (const ArithmeticError&) {
    return true;  // an unstable flight has no apex; the run itself stands
  }
  metrics.ApexSim = best;
  metrics.ApexTime = bestTime;
  apex = f;  // one step past the highest centre
  metrics.Efficiency = RequireFinite(liftoff.RingMass * Gravity * best / metrics.StoredEnergy);
  return true;
}

}  // namespace

double ResetPotentialEnergy(const TModel& m) {
  TModel reset;
  reset.Resolution = ResolutionInUse(m);
  ResetModel(reset, static_cast<const TParameters&>(m));
  return PotentialEnergy(ComputeEnergies(reset));
}

double PressPhaseEnd(const TModel& m) {
  const int batchSteps = StepsFor(m, RunBatchDuration);
  double t = 0;
  do {
    for (int k = 0; k < batchSteps; ++k) t = t + m.TimeStep;
  } while (!(t > m.PressTime));
  return t;
}

bool LiftedOff(const TModel& m) { return m.Pos[m.NodeCount - 5].Y - HalfThickness > LiftOffClearance; }

TReleaseEnergies MeasureAtRelease(const TModel& m, TJumpMetrics& out) {
  TReleaseEnergies energies;
  out.PressedHeight = HeightOf(m);
  const TEnergies e = ComputeEnergies(m);
  energies.ResetPotential = ResetPotentialEnergy(m);
  out.StoredEnergy = RequireFinite(PotentialEnergy(e) - energies.ResetPotential);
  energies.Release = RequireFinite(out.StoredEnergy + e.KineticTotal);
  out.Folded = RingFolded(m);
  // The press can store at most what its forces (the DisForce, the load
  // and the ring's own weight) do over the ring's diameter.
  const double force = (m.DisForceOn ? m.DisForceScale / m.RingLength : 0.0) + (m.AttachedLoad + m.RingMass) * Gravity;
  out.Unstable = out.StoredEnergy > force * (2 * m.Radius + Thickness);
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

TRunEnd PressAndRelease(TModel& m, const TParameters& run, const TRunPoll& poll, TStepFunction step) {
  TRunHooks hooks;
  hooks.Poll = poll;
  hooks.Step = step;
  hooks.Flight = false;
  return PressAndRelease(m, run, hooks, nullptr);
}

TRunEnd PressAndRelease(TModel& m, const TParameters& run, const TRunHooks& hooks, TJumpMetrics* metrics) {
  TJumpMetrics unused;
  TJumpMetrics& out = metrics ? *metrics : unused;
  out = TJumpMetrics{};
  TRunPhase phase = TRunPhase::Press;
  TStepper stepper(hooks, phase, hooks.Sample ? PressPhaseEnd(m) : 0.0);
  const int batchSteps = StepsFor(m, RunBatchDuration);

  // Press: the load or the DisForce, under the settling damping.
  StartPress(m, run, out);
  do {
    stepper.Run(m, batchSteps);
    if (metrics) out.MinHeight = std::min(out.MinHeight, HeightOf(m));
    if (hooks.Poll && hooks.Poll(m)) return TRunEnd::Cancelled;
  } while (!(m.SimTime > m.PressTime));
  const TReleaseEnergies energies = metrics ? MeasureAtRelease(m, out) : TReleaseEnergies{};
  const double releaseEnergy = energies.Release, resetPotential = energies.ResetPotential;  // J

  // Release; the clock now counts from here.
  Release(m, run.Press);
  phase = TRunPhase::Release;

  for (;;) {
    stepper.Run(m, batchSteps);
    ComputeHeight(m);
    if (LiftedOff(m)) {
      ComputeCenterVel(m);
      ComputeApexEstimate(m);
      break;
    }
    if (m.SimTime > LiftOffTimeout) {
      out.LiftoffTime = out.LiftoffVel = out.ApexEstimate = out.ApexSim = out.ApexTime = kNaN;
      out.KeComLiftoff = out.KeTotalLiftoff = out.Efficiency = kNaN;
      return TRunEnd::TimedOut;
    }
    if (hooks.Poll && hooks.Poll(m)) return TRunEnd::Cancelled;
  }

  out.LiftoffTime = m.SimTime;
  out.LiftoffVel = m.CenterVel;
  out.ApexEstimate = m.ApexEstimate;
  out.ApexSim = out.ApexTime = out.Efficiency = kNaN;
  // After the release only gravity and the floor act besides the damping:
  // the total energy can only fall.
  const auto gained = [&](const TModel& state) {
    const TEnergies e = ComputeEnergies(state);
    return PotentialEnergy(e) - resetPotential + e.KineticTotal - releaseEnergy >
           MaxEnergyGain * std::fabs(out.StoredEnergy);
  };
  if (metrics) {
    const TEnergies e = ComputeEnergies(m);
    out.KeComLiftoff = e.KineticCom;
    out.KeTotalLiftoff = e.KineticTotal;
    out.Folded = out.Folded || RingFolded(m);
    out.Unstable = out.Unstable || gained(m);
  }
  if (hooks.Flight) {
    phase = TRunPhase::Flight;
    TModel apex;
    if (!FollowFlight(m, stepper, hooks, batchSteps, out, apex)) return TRunEnd::Cancelled;
    if (metrics && out.ApexSim == out.ApexSim) {
      out.Folded = out.Folded || RingFolded(apex);
      out.Unstable = out.Unstable || gained(apex);
    }
  }
  return TRunEnd::LiftedOff;
}

}  // namespace ringjump
