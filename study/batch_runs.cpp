#include "batch_runs.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/ring_batch.h"

namespace ringjump {

namespace {

// A run's ring, stepped in a lane of the batch or alone: what its experiment
// sees of it, and the changes it makes, which go back into the lane before
// the next step.
class TRunInBatch final : public TRunRing {
 public:
  TRunInBatch(std::optional<TRingBatch>& batch, int lane, const TModel& alone)
      : batch_(batch), lane_(lane), alone_(alone) {}

  bool InLane() const { return lane_ >= 0; }
  int Lane() const { return lane_; }
  TModel& Alone() { return alone_; }

  // The run leaves its lane and goes on alone from where the lane is.
  void LeaveLane() {
    alone_ = batch_->Ring(lane_);
    lane_ = -1;
  }

  // The observables read in the batch, without copying the ring out.
  double Height() override {
    if (!InLane()) return HeightOf(alone_);
    const TRingBatch::TLaneColumn y = batch_->PosY(lane_);
    return HeightFrom(batch_->Model(lane_), [y](int i) { return y[i]; });
  }
  double CenterVel() override {
    if (!InLane()) return CenterVelOf(alone_);
    const TRingBatch::TLaneColumn vy = batch_->VelY(lane_);
    return CenterVelFrom(batch_->Model(lane_), [vy](int i) { return vy[i]; });
  }
  bool LiftedOff() override {
    if (!InLane()) return ringjump::LiftedOff(alone_);
    return LiftedOffAt(batch_->PosY(lane_)[batch_->Model(lane_).NodeCount - 5]);
  }
  double SimTime() override { return InLane() ? batch_->SimTime(lane_) : alone_.SimTime; }
  const TModel& Model() override { return InLane() ? batch_->Ring(lane_) : alone_; }
  TModel& Change() override {
    if (!InLane()) return alone_;
    if (!changed_) {
      alone_ = batch_->Ring(lane_);
      changed_ = true;
    }
    return alone_;
  }
  // The changes, into the lane.
  void PutBack() {
    if (!changed_) return;
    changed_ = false;
    batch_->Put(lane_, alone_);
  }

 private:
  std::optional<TRingBatch>& batch_;
  int lane_;      // the batch's lane, or -1: alone
  TModel alone_;  // the ring stepped alone; in a lane, the changed copy to put back
  bool changed_ = false;
};

// A run under way: its experiment, its ring and what it has come to.
struct TUnderWay {
  TUnderWay(std::size_t index, const TRunJob& job, const TRunHooks& hooks, std::optional<TRingBatch>& batch, int lane,
            const TModel& m)
      : Index(index), Experiment(job.Params, hooks), Ring(batch, lane, m) {}

  std::size_t Index;
  TExperiment Experiment;
  TRunInBatch Ring;
  TRunOutcome Out;
  int StepsLeft = 0;  // before the next look
};

// The outcome of a run whose step faulted with `fault` at the ring `m`.
void Failed(TRunOutcome& out, const TModel& m, const std::string& fault) {
  out.Model = m;
  out.End = TRunEnd::Cancelled;
  out.Fault = fault;
  out.FaultKind = FpFaultOf(out.Fault);
  out.FaultTime = m.SimTime;
  out.FaultInPress = m.StartPosForceOn;
}

}  // namespace

bool Batchable(const TMeasureOptions& options) {
  return options.Step == StepModel && !options.Sampler && options.SeriesEvery <= 0;
}

void MeasureBatched(int rings, const TTakeRun& take, const TMeasureOptions& options, const std::atomic<bool>& stop,
                    const TRunDone& done, std::string_view way) {
  std::optional<TRingBatch> batch(std::in_place, rings, way);
  TRunSeries noSeries;  // batched runs record none
  const TRunHooks hooks = HooksOf(options, stop, noSeries);
  // The runs under way, at most `rings` (one per lane of the batch): each in a lane,
  // or stepped alone (a ring that cannot join the batch, or one of the few
  // left at the end, when a step of the batch would cost more than theirs).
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
    batch->Free(u.Ring.Lane());
    laneTaken[u.Ring.Lane()] = false;
  };
  // Fills the slot with the next run that can start, if one is left.
  const auto fill = [&](std::optional<TUnderWay>& slot) {
    while (more) {
      const auto next = take();
      if (!next) {
        more = false;
        break;
      }
      const auto [index, job] = *next;
      TModel m;
      TRunOutcome out;
      out.Job = *job;
      out.Fault = ResetForJob(m, *job);
      if (!out.Fault.empty()) {
        out.Model = m;
        done(index, std::move(out));
        continue;
      }
      // A batch left empty takes rings of any size.
      if (inBatch() == 0 && !batch->Fits(m)) batch.emplace(rings, way);
      const int lane = batch->Fits(m) ? freeLane() : -1;
      slot.emplace(index, *job, hooks, batch, lane, m);
      slot->Out = std::move(out);
      TExperiment& x = slot->Experiment;
      x.Start(slot->Ring.Alone());
      if (lane >= 0) {
        batch->Put(lane, slot->Ring.Alone());
        laneTaken[lane] = true;
      }
      slot->StepsLeft = x.Steps();
      return;
    }
  };
  // The batch's rings go on alone.
  const auto leaveBatch = [&] {
    for (auto& slot : runs)
      if (slot && slot->Ring.InLane()) {
        const int lane = slot->Ring.Lane();
        slot->Ring.LeaveLane();
        batch->Free(lane);
        laneTaken[lane] = false;
      }
  };
  // After a step of the run's ring: whether its run has ended.
  const auto advance = [&](TUnderWay& u) {
    TExperiment& x = u.Experiment;
    if (u.Ring.InLane() && !batch->Busy(u.Ring.Lane())) {
      // Its step faulted: the batch has stepped it again alone to name the fault.
      x.Faulted();
      if (x.Phase() != TRunPhase::Flight) Failed(u.Out, batch->Ring(u.Ring.Lane()), batch->Fault(u.Ring.Lane()));
      return true;
    }
    if (--u.StepsLeft > 0) return false;
    try {
      const TExperiment::TLook look = x.Look(u.Ring);
      if (u.Ring.InLane()) u.Ring.PutBack();
      // The run's state: as it lifted off, or as it ended before its flight.
      if (look == TExperiment::TLook::LiftedOff ||
          (look == TExperiment::TLook::Ended && x.Phase() != TRunPhase::Flight))
        u.Out.Model = u.Ring.Model();
      if (look == TExperiment::TLook::Ended) return true;
    } catch (const std::exception& e) {
      Failed(u.Out, u.Ring.Model(), e.what());
      return true;
    }
    u.StepsLeft = x.Steps();
    return false;
  };

  for (auto& slot : runs) fill(slot);
  while (std::any_of(runs.begin(), runs.end(), [](const auto& slot) { return slot.has_value(); })) {
    // Every slot is taken here, or no run is left to start: a batch at most
    // half full costs more per step than its rings alone.
    if (const int n = inBatch(); n > 0 && 2 * n <= batch->Lanes()) leaveBatch();
    if (inBatch() > 0) batch->Step();
    for (auto& slot : runs) {
      if (!slot) continue;
      bool ended = false;
      if (!slot->Ring.InLane()) {
        try {
          options.Step(slot->Ring.Alone());
        } catch (const std::exception& e) {
          TExperiment& x = slot->Experiment;
          x.Faulted();
          if (x.Phase() != TRunPhase::Flight) Failed(slot->Out, slot->Ring.Alone(), e.what());
          ended = true;
        }
      }
      if (!ended && !advance(*slot)) continue;
      TUnderWay& u = *slot;
      if (u.Out.Fault.empty()) u.Out.End = u.Experiment.End();
      u.Out.Metrics = u.Experiment.Metrics();
      done(u.Index, std::move(u.Out));
      if (u.Ring.InLane()) release(u);
      slot.reset();
      fill(slot);
    }
  }
}

}  // namespace ringjump
