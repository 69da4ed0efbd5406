#include "batch_runs.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/physics/energy.h"
#include "model/ring_batch.h"

namespace ringjump {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One lane's run: PressAndRelease (experiment.cpp) as a machine that the
// batch advances, told after each of the lane's steps. Its checks come at
// the same steps and in the same order as there.
class TLaneRun {
 public:
  TLaneRun(std::size_t index, const TRunJob& job, const TMeasureOptions& options, const std::atomic<bool>& stop)
      : index_(index), job_(job), options_(options), stop_(stop) {}

  std::size_t Index() const { return index_; }
  TRunOutcome& Outcome() { return out_; }

  // The ring reset for the run and set for the press; false when the reset
  // failed (the outcome then holds the error).
  bool Start(TModel& m) {
    const TParameters& run = job_.Params;
    out_.Job = job_;
    if (std::string fault = ResetForJob(m, job_); !fault.empty()) {
      out_.Fault = std::move(fault);
      out_.Model = m;
      return false;
    }
    out_.Metrics = TJumpMetrics{};
    batchSteps_ = StepsFor(m, RunBatchDuration);
    StartPress(m, run, out_.Metrics);
    stepsLeft_ = batchSteps_;
    return true;
  }

  // What the lane needs after a step.
  enum class TNext {
    Step,  // nothing: step on
    Look,  // the ring, for After
  };
  TNext Stepped() {
    if (phase_ == TRunPhase::Flight) return TNext::Look;
    return --stepsLeft_ == 0 ? TNext::Look : TNext::Step;
  }

  // The lane's ring as the step left it, at a look. Returns true when the run
  // has ended; `changed` is set when m was changed (to be put back).
  bool After(TModel& m, bool& changed) {
    try {
      return phase_ == TRunPhase::Press ? AfterPress(m, changed) : AfterRelease(m, changed);
    } catch (const std::exception& e) {
      Failed(m, e.what());
      return true;
    }
  }
  // After a step of the flight, with the flying ring.
  bool AfterFlight(const TModel& f) { return AfterFlightStep(f); }
  bool Flying() const { return phase_ == TRunPhase::Flight; }

  // The lane's step faulted, leaving m.
  void Faulted(const TModel& m, const std::string& fault) {
    if (phase_ == TRunPhase::Flight) {
      EndFlight(nullptr);  // an unstable flight has no apex; the run stands
      return;
    }
    Failed(m, fault);
  }

 private:
  bool Poll(const TModel& now) {
    if (options_.Progress) options_.Progress(now);
    return stop_.load();
  }

  void Failed(const TModel& m, const std::string& fault) {
    out_.Model = m;
    out_.End = TRunEnd::Cancelled;
    out_.Fault = fault;
    out_.FaultKind = FpFaultOf(out_.Fault);
    out_.FaultTime = m.SimTime;
    out_.FaultInPress = m.StartPosForceOn;
  }

  bool AfterPress(TModel& m, bool& changed) {
    TJumpMetrics& out = out_.Metrics;
    stepsLeft_ = batchSteps_;
    out.MinHeight = std::min(out.MinHeight, HeightOf(m));
    if (Poll(m)) return Cancel(m);
    if (!(m.SimTime > m.PressTime)) return false;
    const TReleaseEnergies energies = MeasureAtRelease(m, out);
    resetPotential_ = energies.ResetPotential;
    releaseEnergy_ = energies.Release;

    Release(m, job_.Params.Press);
    phase_ = TRunPhase::Release;
    changed = true;
    return false;
  }

  bool AfterRelease(TModel& m, bool& changed) {
    TJumpMetrics& out = out_.Metrics;
    stepsLeft_ = batchSteps_;
    changed = true;  // the observables
    ComputeHeight(m);
    if (!LiftedOff(m)) {
      if (m.SimTime > LiftOffTimeout) {
        out.LiftoffTime = out.LiftoffVel = out.ApexEstimate = out.ApexSim = out.ApexTime = kNaN;
        out.KeComLiftoff = out.KeTotalLiftoff = out.Efficiency = kNaN;
        out_.Model = m;
        out_.End = TRunEnd::TimedOut;
        return true;
      }
      if (Poll(m)) return Cancel(m);
      return false;
    }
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
    out_.Model = m;
    out_.End = TRunEnd::LiftedOff;
    if (!options_.Flight) return true;
    // The flight: the lane's ring goes on as the flying copy.
    phase_ = TRunPhase::Flight;
    best_ = HeightOf(m);
    bestTime_ = m.SimTime;
    flightEnd_ = m.SimTime + FlightTimeout;
    sincePoll_ = 0;
    return false;
  }

  bool AfterFlightStep(const TModel& f) {
    const double h = HeightOf(f);
    if (h > best_) {
      best_ = h;
      bestTime_ = f.SimTime;
    }
    if (CenterVelOf(f) < 0) return EndFlight(&f);
    if (f.SimTime > flightEnd_) return EndFlight(nullptr);  // no apex within the cap
    if (++sincePoll_ == batchSteps_) {
      sincePoll_ = 0;
      if (Poll(f)) {
        out_.End = TRunEnd::Cancelled;
        return true;
      }
    }
    return false;
  }

  // The flight ended one step past its apex (apex) or without one.
  bool EndFlight(const TModel* apex) {
    if (!apex) return true;
    TJumpMetrics& out = out_.Metrics;
    out.ApexSim = best_;
    out.ApexTime = bestTime_;
    TModel apexState;  // as in PressAndRelease: left unset when the efficiency faults
    try {
      out.Efficiency = RequireFinite(out_.Model.RingMass * Gravity * best_ / out.StoredEnergy);
      apexState = *apex;
    } catch (const ArithmeticError&) {
    }
    if (out.ApexSim == out.ApexSim) {
      out.Folded = out.Folded || RingFolded(apexState);
      out.Unstable = out.Unstable || Gained(apexState);
    }
    return true;
  }

  bool Cancel(const TModel& m) {
    out_.Model = m;
    out_.End = TRunEnd::Cancelled;
    return true;
  }

  // After the release the total energy can only fall.
  bool Gained(const TModel& state) const {
    const TEnergies e = ComputeEnergies(state);
    return PotentialEnergy(e) - resetPotential_ + e.KineticTotal - releaseEnergy_ >
           MaxEnergyGain * std::fabs(out_.Metrics.StoredEnergy);
  }

  std::size_t index_;
  const TRunJob& job_;
  const TMeasureOptions& options_;
  const std::atomic<bool>& stop_;
  TRunOutcome out_;
  TRunPhase phase_ = TRunPhase::Press;
  int batchSteps_ = 0;
  int stepsLeft_ = 0;
  double resetPotential_ = 0, releaseEnergy_ = 0;   // J
  double best_ = 0, bestTime_ = 0, flightEnd_ = 0;  // m, s, s
  int sincePoll_ = 0;
};

}  // namespace

bool Batchable(const TMeasureOptions& options) {
  return options.Step == StepModel && !options.Sampler && options.SeriesEvery <= 0;
}

void MeasureBatched(int rings, const TTakeRun& take, const TMeasureOptions& options, const std::atomic<bool>& stop,
                    const TRunDone& done, std::string_view way) {
  std::optional<TRingBatch> batch(std::in_place, rings, way);
  // The runs under way, at most `rings` (one per lane of the batch): each in a lane,
  // or stepped alone (a ring that cannot join the batch, or one of the few
  // left at the end, when a step of the batch would cost more than theirs).
  struct TUnderWay {
    TLaneRun Run;
    int Lane = -1;  // the batch's lane, or -1: alone, in Alone
    TModel Alone;
  };
  std::vector<std::optional<TUnderWay>> runs(std::max(1, std::min(rings, batch->Lanes())));
  // A lane stays taken until its run has ended, also when a fault freed it.
  std::vector<bool> laneTaken(batch->Lanes(), false);
  bool more = true;

  const auto inBatch = [&] { return static_cast<int>(std::count(laneTaken.begin(), laneTaken.end(), true)); };
  const auto freeLane = [&]() {
    const auto l = std::find(laneTaken.begin(), laneTaken.end(), false);
    return l == laneTaken.end() ? -1 : static_cast<int>(l - laneTaken.begin());
  };
  // The run's lane given back to the batch.
  const auto release = [&](TUnderWay& u) {
    batch->Free(u.Lane);
    laneTaken[u.Lane] = false;
    u.Lane = -1;
  };
  // Fills the slot with the next run that can start, if one is left.
  const auto fill = [&](std::optional<TUnderWay>& slot) {
    while (more) {
      const auto next = take();
      if (!next) {
        more = false;
        break;
      }
      TLaneRun run(next->first, *next->second, options, stop);
      TModel m;
      if (!run.Start(m)) {
        done(run.Index(), std::move(run.Outcome()));
        continue;
      }
      // A batch left empty takes rings of any size.
      if (inBatch() == 0 && !batch->Fits(m)) batch.emplace(rings, way);
      slot.emplace(TUnderWay{std::move(run), -1, {}});
      const int lane = batch->Fits(m) ? freeLane() : -1;
      if (lane < 0) {
        slot->Alone = m;
        return;
      }
      batch->Put(lane, m);
      laneTaken[lane] = true;
      slot->Lane = lane;
      return;
    }
  };
  // The batch's rings go on alone.
  const auto leaveBatch = [&] {
    for (auto& slot : runs)
      if (slot && slot->Lane >= 0) {
        slot->Alone = batch->Ring(slot->Lane);
        release(*slot);
      }
  };
  // After a step of the run's ring: whether its run has ended.
  const auto advance = [&](TUnderWay& u) {
    TLaneRun& run = u.Run;
    if (u.Lane >= 0 && !batch->Busy(u.Lane)) {
      run.Faulted(batch->Ring(u.Lane), batch->Fault(u.Lane));
      return true;
    }
    if (run.Stepped() == TLaneRun::TNext::Step) return false;
    if (u.Lane < 0) {
      if (run.Flying()) return run.AfterFlight(u.Alone);
      bool changed = false;
      return run.After(u.Alone, changed);
    }
    if (run.Flying()) return run.AfterFlight(batch->Ring(u.Lane));
    TModel m = batch->Ring(u.Lane);
    bool changed = false;
    const bool ended = run.After(m, changed);
    if (!ended && changed) batch->Put(u.Lane, m);
    return ended;
  };

  for (auto& slot : runs) fill(slot);
  while (std::any_of(runs.begin(), runs.end(), [](const auto& slot) { return slot.has_value(); })) {
    // Every slot is taken here, or no run is left to start: a batch at most
    // half full costs more per step than its rings alone.
    if (const int n = inBatch(); n > 0 && 2 * n <= batch->Lanes()) leaveBatch();
    if (inBatch() > 0) batch->Step();
    for (auto& slot : runs) {
      if (!slot) continue;
      bool faulted = false;
      if (slot->Lane < 0) {
        try {
          options.Step(slot->Alone);
        } catch (const std::exception& e) {
          slot->Run.Faulted(slot->Alone, e.what());
          faulted = true;
        }
      }
      if (!faulted && !advance(*slot)) continue;
      done(slot->Run.Index(), std::move(slot->Run.Outcome()));
      if (slot->Lane >= 0) release(*slot);
      slot.reset();
      fill(slot);
    }
  }
}

}  // namespace ringjump
