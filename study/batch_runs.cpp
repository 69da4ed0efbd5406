#include "batch_runs.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/ring_batch.h"

namespace ringjump {

namespace {

// A run's ring, stepped in a lane of a batch or alone: what its experiment
// sees of it, and the changes it makes, which go back into the lane before
// the next step. The batch is the one of the worker that steps the run.
class TRunInBatch final : public TRunRing {
 public:
  TRunInBatch(std::optional<TRingBatch>* batch, const TModel& alone) : batch_(batch), alone_(alone) {}

  bool InLane() const { return lane_ >= 0; }
  int Lane() const { return lane_; }
  TModel& Alone() { return alone_; }

  // The ring goes into the lane from where it is alone.
  void JoinLane(int lane) {
    (*batch_)->Put(lane, alone_);
    lane_ = lane;
  }
  // The run leaves its lane and goes on alone from where the lane is.
  void LeaveLane() {
    alone_ = (*batch_)->Ring(lane_);
    lane_ = -1;
  }
  // Alone, the run moves to another worker's batch.
  void MoveTo(std::optional<TRingBatch>* batch) { batch_ = batch; }

  // The observables read in the batch, without copying the ring out.
  double Height() override {
    if (!InLane()) return HeightOf(alone_);
    const TRingBatch::TLaneColumn y = (*batch_)->PosY(lane_);
    return HeightFrom((*batch_)->Model(lane_), [y](int i) { return y[i]; });
  }
  double CenterVel() override {
    if (!InLane()) return CenterVelOf(alone_);
    const TRingBatch::TLaneColumn vy = (*batch_)->VelY(lane_);
    return CenterVelFrom((*batch_)->Model(lane_), [vy](int i) { return vy[i]; });
  }
  bool LiftedOff() override {
    if (!InLane()) return ringjump::LiftedOff(alone_);
    return LiftedOffAt((*batch_)->PosY(lane_)[(*batch_)->Model(lane_).NodeCount - 5]);
  }
  double SimTime() override { return InLane() ? (*batch_)->SimTime(lane_) : alone_.SimTime; }
  const TModel& Model() override { return InLane() ? (*batch_)->Ring(lane_) : alone_; }
  TModel& Change() override {
    if (!InLane()) return alone_;
    if (!changed_) {
      alone_ = (*batch_)->Ring(lane_);
      changed_ = true;
    }
    return alone_;
  }
  // The changes, into the lane.
  void PutBack() {
    if (!changed_) return;
    changed_ = false;
    (*batch_)->Put(lane_, alone_);
  }

 private:
  std::optional<TRingBatch>* batch_;
  int lane_ = -1;  // the batch's lane, or -1: alone
  TModel alone_;   // the ring stepped alone; in a lane, the changed copy to put back
  bool changed_ = false;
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

// s from the release to the end of a run on a ring of `length` m: fitted to
// the default sweep (lift-off some 0.05 s a metre of ring after the
// release; the apex 0.53 s after it for 0.32 m, 0.24 s for 1.195 m).
double AfterRelease(double length, bool flight) {
  if (!(length > 0)) return 0;
  return std::min(flight ? 0.126 + 0.131 / length : 0.05 * length, LiftOffTimeout + FlightTimeout);
}

}  // namespace

// A run under way: its experiment, its ring and what it has come to.
struct TRunShare::TUnderWay {
  TUnderWay(std::size_t index, const TRunJob& job, const TRunHooks& hooks, std::optional<TRingBatch>* batch,
            const TModel& m, double steps)
      : Index(index), Experiment(job.Params, hooks), Ring(batch, m), Steps(steps), Nodes(job.Resolution.Nodes) {}

  // What is left to do, as RunCost counts.
  double Left() const { return std::max(0.0, Steps - static_cast<double>(Stepped)) * Nodes; }

  std::size_t Index;
  TExperiment Experiment;
  TRunInBatch Ring;
  TRunOutcome Out;
  int StepsLeft = 0;  // before the next look
  double Steps;       // the steps the run is expected to take
  double Nodes;
  std::int64_t Stepped = 0;
};

bool Batchable(const TMeasureOptions& options) {
  return options.Step == StepModel && !options.Sampler && options.SeriesEvery <= 0;
}

double RunCost(const TRunJob& job, bool flight) {
  const double dt = job.Resolution.TimeStep > 0 ? job.Resolution.TimeStep : kDefaultTimeStep;
  return (job.Params.PressTime + AfterRelease(job.Params.RingLength, flight)) / dt * job.Resolution.Nodes;
}

TRunShare::TRunShare(const std::vector<TRunJob>& jobs, const TMeasureOptions& options, const std::atomic<bool>& stop,
                     TRunDone done, std::size_t workers, int rings, std::string_view way)
    : jobs_(jobs),
      options_(options),
      done_(std::move(done)),
      rings_(rings),
      way_(way),
      hooks_(HooksOf(options, stop, noSeries_)),
      window_(std::max<std::size_t>(1, workers) * static_cast<std::size_t>(std::max(1, rings))),
      held_(std::max<std::size_t>(1, workers)) {
  cost_.reserve(jobs.size());
  for (const TRunJob& job : jobs) cost_.push_back(RunCost(job, options.Flight));
  queued_ = jobs.size();
  anyQueued_ = queued_;
  Refill();
}

TRunShare::~TRunShare() = default;

void TRunShare::Refill() {
  if (!ahead_.empty()) return;
  while (ahead_.size() < window_ && next_ < jobs_.size()) ahead_.push_back(next_++);
}

std::optional<std::size_t> TRunShare::TakeLocked(const std::optional<TKind>& like) {
  if (stopped_ || ahead_.empty()) return std::nullopt;
  // The costliest ahead, of the batch's kind when one is; the first in
  // sweep order among equals.
  const auto kindOf = [this](std::size_t i) {
    const TResolution& r = jobs_[i].Resolution;
    return TKind{r.Nodes, r.BendLaw == TBendLaw::Ramp};
  };
  auto best = ahead_.end();
  bool bestLike = false;
  for (auto i = ahead_.begin(); i != ahead_.end(); ++i) {
    const bool isLike = like && kindOf(*i) == *like;
    if (best == ahead_.end() || (isLike && !bestLike) || (isLike == bestLike && cost_[*i] > cost_[*best])) {
      best = i;
      bestLike = isLike;
    }
  }
  const std::size_t index = *best;
  ahead_.erase(best);
  Refill();
  --queued_;
  anyQueued_.store(queued_, std::memory_order_relaxed);
  ++inFlight_;
  return index;
}

std::vector<std::size_t> TRunShare::StopStarting() {
  std::vector<std::size_t> never;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    never = std::move(ahead_);
    ahead_.clear();
    for (; next_ < jobs_.size(); ++next_) never.push_back(next_);
    queued_ = 0;
    anyQueued_ = 0;
  }
  changed_.notify_all();
  std::sort(never.begin(), never.end());
  return never;
}

void TRunShare::Ended() {
  std::lock_guard lock(mutex_);
  if (--inFlight_ == 0) changed_.notify_all();
}

void TRunShare::PublishHungry() {
  hungry_.store(waiting_ > handoffs_.size() ? waiting_ - handoffs_.size() : 0, std::memory_order_relaxed);
}

TShareCounts TRunShare::Counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

void TRunShare::Work(std::size_t worker) {
  std::optional<TRingBatch> batch(std::in_place, rings_, way_);
  // The runs this worker holds, at most one per lane of the batch: each in
  // a lane, or stepped alone (a ring that cannot join the batch, or one of
  // the few left at the end, when a step of the batch would cost more than
  // theirs).
  std::vector<TRun> runs(std::max(1, std::min(rings_, batch->Lanes())));
  // A lane stays taken until its run has ended, also when a fault freed it.
  std::vector<bool> laneTaken(batch->Lanes(), false);
  std::atomic<int>& held = held_[worker];
  TShareCounts counts;
  bool more = true;  // runs may be left to start

  const auto inBatch = [&] { return static_cast<int>(std::count(laneTaken.begin(), laneTaken.end(), true)); };
  const auto freeLane = [&]() {
    const auto l = std::find(laneTaken.begin(), laneTaken.end(), false);
    return l == laneTaken.end() ? -1 : static_cast<int>(l - laneTaken.begin());
  };
  const auto leaveLane = [&](TUnderWay& u) {
    const int lane = u.Ring.Lane();
    u.Ring.LeaveLane();
    batch->Free(lane);
    laneTaken[lane] = false;
  };
  const auto holding = [&] {
    return static_cast<int>(std::count_if(runs.begin(), runs.end(), [](const TRun& r) { return r != nullptr; }));
  };
  // The kind of the batch's rings, to take more of.
  const auto batchKind = [&]() -> std::optional<TKind> {
    for (const TRun& r : runs)
      if (r && r->Ring.InLane()) {
        const TRingModel& m = batch->Model(r->Ring.Lane());
        return TKind{m.NodeCount, m.RampInvBand > 0};
      }
    return std::nullopt;
  };
  // Starts the run in the empty slot: its ring reset, its press begun.
  // False when its reset failed (and the run has ended).
  const auto start = [&](TRun& slot, std::size_t index) {
    const TRunJob& job = jobs_[index];
    TModel m;
    TRunOutcome out;
    out.Job = job;
    out.Fault = ResetForJob(m, job);
    if (!out.Fault.empty()) {
      out.Model = m;
      done_(index, std::move(out));
      Ended();
      return false;
    }
    slot = std::make_unique<TUnderWay>(index, job, hooks_, &batch, m, cost_[index] / job.Resolution.Nodes);
    slot->Out = std::move(out);
    TExperiment& x = slot->Experiment;
    x.Start(slot->Ring.Alone());
    slot->StepsLeft = x.Steps();
    // A batch left empty takes rings of any size.
    if (inBatch() == 0 && !batch->Fits(m)) batch.emplace(rings_, way_);
    if (batch->Fits(slot->Ring.Alone()))
      if (const int lane = freeLane(); lane >= 0) {
        slot->Ring.JoinLane(lane);
        laneTaken[lane] = true;
      }
    return true;
  };
  // The other workers that hold no run.
  const auto idle = [&] {
    return static_cast<std::size_t>(
               std::count_if(held_.begin(), held_.end(),
                             [](const std::atomic<int>& h) { return h.load(std::memory_order_relaxed) == 0; })) -
           (held.load(std::memory_order_relaxed) == 0 ? 1 : 0);
  };
  // Fills the empty slots with runs from the queue, of the batch's kind
  // first, leaving a run for each other worker without one: a few runs
  // fill some batches and step alone on the other workers.
  const auto fill = [&] {
    for (TRun& slot : runs) {
      while (!slot && more) {
        std::optional<std::size_t> index;
        {
          const std::size_t queued = anyQueued_.load(std::memory_order_relaxed);
          if (holding() > 0 && queued <= idle()) {
            more = queued > 0;
            break;
          }
          const std::optional<TKind> kind = batchKind();
          std::lock_guard lock(mutex_);
          index = TakeLocked(kind);
        }
        if (!index) {
          more = false;
          break;
        }
        start(slot, *index);
        held.store(holding(), std::memory_order_relaxed);
      }
    }
    held.store(holding(), std::memory_order_relaxed);
  };
  // With no run of its own: one handed over, or none when every run has
  // ended; false then.
  const auto wait = [&] {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!handoffs_.empty()) {
        TRun& slot = runs.front();
        slot = std::move(handoffs_.back());
        handoffs_.pop_back();
        PublishHungry();
        slot->Ring.MoveTo(&batch);
        held.store(1, std::memory_order_relaxed);
        return true;
      }
      if (queued_ > 0 && !stopped_) {
        more = true;
        return true;
      }
      if (inFlight_ == 0) return false;
      ++waiting_;
      PublishHungry();
      changed_.wait(lock);
      --waiting_;
      PublishHungry();
    }
  };
  // A worker waits for a run: the one with the most left of the runs of the
  // worker that holds most, when that is this one and it holds several.
  const auto maybeGive = [&] {
    if (hungry_.load(std::memory_order_relaxed) == 0) return;
    const int mine = holding();
    if (mine < 2) return;
    for (const std::atomic<int>& h : held_)
      if (h.load(std::memory_order_relaxed) > mine) return;
    const auto most = std::max_element(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) {
      if (!a) return b != nullptr;
      return b && a->Left() < b->Left();
    });
    {
      std::lock_guard lock(mutex_);
      if (waiting_ <= handoffs_.size()) return;
      if ((*most)->Ring.InLane()) leaveLane(**most);
      handoffs_.push_back(std::move(*most));
      PublishHungry();
      ++counts.Handoffs;
    }
    held.store(mine - 1, std::memory_order_relaxed);
    changed_.notify_all();
  };
  // In the batch or alone: the rings that could share the batch go into it
  // while runs are left to start or more than half its lanes would be busy,
  // and otherwise leave it (a batch at most half full costs more per step
  // than its rings alone).
  const auto arrange = [&] {
    // A batch left empty takes rings of any size.
    if (inBatch() == 0 &&
        std::any_of(runs.begin(), runs.end(), [&](const TRun& r) { return r && !batch->Fits(r->Ring.Alone()); }))
      batch.emplace(rings_, way_);
    int fitting = 0;
    for (const TRun& r : runs)
      if (r && (r->Ring.InLane() || batch->Fits(r->Ring.Alone()))) ++fitting;
    if (!more && 2 * fitting <= batch->Lanes()) {
      for (TRun& r : runs)
        if (r && r->Ring.InLane()) leaveLane(*r);
      return;
    }
    for (TRun& r : runs)
      if (r && !r->Ring.InLane() && batch->Fits(r->Ring.Alone()))
        if (const int lane = freeLane(); lane >= 0) {
          r->Ring.JoinLane(lane);
          laneTaken[lane] = true;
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

  for (;;) {
    fill();
    if (holding() == 0) {
      if (!wait()) break;
      continue;
    }
    maybeGive();
    arrange();
    if (inBatch() > 0) {
      batch->Step();
      ++counts.BatchSteps;
    }
    const bool queued = anyQueued_.load(std::memory_order_relaxed) > 0;
    for (TRun& slot : runs) {
      if (!slot) continue;
      TUnderWay& u = *slot;
      ++u.Stepped;
      bool ended = false;
      if (u.Ring.InLane())
        ++counts.LaneSteps;
      else {
        ++counts.AloneSteps;
        if (queued && batch->Fits(u.Ring.Alone())) ++counts.AloneWhileQueued;
        try {
          options_.Step(u.Ring.Alone());
        } catch (const std::exception& e) {
          TExperiment& x = u.Experiment;
          x.Faulted();
          if (x.Phase() != TRunPhase::Flight) Failed(u.Out, u.Ring.Alone(), e.what());
          ended = true;
        }
      }
      if (!ended && !advance(u)) continue;
      if (u.Out.Fault.empty()) u.Out.End = u.Experiment.End();
      u.Out.Metrics = u.Experiment.Metrics();
      done_(u.Index, std::move(u.Out));
      if (u.Ring.InLane()) {
        batch->Free(u.Ring.Lane());
        laneTaken[u.Ring.Lane()] = false;
      }
      slot.reset();
      held.store(holding(), std::memory_order_relaxed);
      Ended();
    }
  }
  held.store(0, std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  counts_.BatchSteps += counts.BatchSteps;
  counts_.LaneSteps += counts.LaneSteps;
  counts_.AloneSteps += counts.AloneSteps;
  counts_.AloneWhileQueued += counts.AloneWhileQueued;
  counts_.Handoffs += counts.Handoffs;
}

TShareCounts MeasureBatched(const std::vector<TRunJob>& jobs, int rings, const TMeasureOptions& options,
                            const std::atomic<bool>& stop, const TRunDone& done, std::string_view way,
                            std::size_t workers) {
  workers = std::max<std::size_t>(1, workers);
  TRunShare share(jobs, options, stop, done, workers, rings, way);
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(&TRunShare::Work, &share, w);
  share.Work(0);
  for (std::thread& t : threads) t.join();
  return share.Counts();
}

}  // namespace ringjump
