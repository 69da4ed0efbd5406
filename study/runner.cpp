#include "runner.h"

#include <algorithm>
#include <system_error>

#include "batch_runs.h"
#include "model/arith/fault.h"
#include "model/ring.h"
#include "model/ring_batch.h"
#include "parameters.h"
#include "text/number_text.h"

namespace ringjump {

TParameters ThroughEntries(const TParameters& p) {
  TRunJob typed;
  typed.Params = p;
  for (const TParamInfo& info : Parameters())
    if (info.Entry) info.Set(typed, ThroughEntry(info.Get(typed)));
  return typed.Params;
}

std::string ResetForJob(TModel& m, const TRunJob& job) {
  m.Resolution = job.Resolution;
  m.AttachedLoad = job.AttachedLoad;
  m.DisForceOn = job.DisForceOn;
  try {
    ResetModel(m, ThroughEntries(job.Params));
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

TRunOutcome MeasureRun(const TRunJob& job, const TMeasureOptions& options, const std::atomic<bool>& stop) {
  const TParameters& run = job.Params;
  TRunOutcome out;
  out.Job = job;
  TModel& m = out.Model;
  out.Fault = ResetForJob(m, job);
  if (!out.Fault.empty()) return out;

  const TRunHooks hooks = HooksOf(options, stop, out.Series);
  try {
    out.End = PressAndRelease(m, run, hooks, &out.Metrics);
  } catch (const std::exception& e) {
    out.Fault = e.what();
    out.FaultKind = FpFaultOf(out.Fault);
    out.FaultTime = m.SimTime;
    out.FaultInPress = m.StartPosForceOn;  // the release switches the settling damping off
  }
  return out;
}

TRunHooks HooksOf(const TMeasureOptions& options, const std::atomic<bool>& stop, TRunSeries& series) {
  TRunHooks hooks;
  hooks.Stop = &stop;
  if (options.Progress)
    hooks.Poll = [&options](const TModel& now) {
      options.Progress(now);
      return false;
    };
  hooks.Step = options.Step;
  hooks.Flight = options.Flight;
  if (options.Sampler) {
    hooks.Sample = options.Sampler;
    hooks.SampleEvery = options.SamplerEvery;
  } else if (options.SeriesEvery > 0)
    hooks = SeriesHooks(series, options.SeriesEvery, options.FrameEvery, hooks);
  return hooks;
}

std::vector<TRunJob> JobsAt(const std::vector<TParameters>& runs, TResolution resolution, double attachedLoad,
                            bool disForceOn) {
  std::vector<TRunJob> jobs;
  jobs.reserve(runs.size());
  for (const TParameters& p : runs) jobs.push_back({p, resolution, attachedLoad != 0, attachedLoad, disForceOn});
  return jobs;
}

// results_ is sized from the member runs_, which is declared and so initialised before it; the
// argument has been moved from by then.
TSweepRunner::TSweepRunner(std::vector<TRunJob> runs, TMeasureOptions options)
    : runs_(std::move(runs)), options_(std::move(options)), results_(runs_.size()) {}

TSweepRunner::~TSweepRunner() {
  // Must come before the joins, which would otherwise wait for the queued runs too.
  Abandon();
  for (std::thread& t : threads_) t.join();
}

std::string TSweepRunner::Start(unsigned jobs) {
  const std::size_t wanted = std::min<std::size_t>(std::max(1u, jobs), runs_.size());
  threads_.reserve(wanted);
  if (Batchable(options_))
    share_ = std::make_unique<TRunShare>(
        runs_, options_, abandon_,
        [this](std::size_t index, TRunOutcome outcome) {
          std::lock_guard lock(mutex_);
          results_[index] = std::move(outcome);
          changed_.notify_all();
        },
        std::max<std::size_t>(1, wanted), TRingBatch::PreferredLanes());
  for (std::size_t j = 0; j < wanted; ++j) {
    try {
      if (share_)
        threads_.emplace_back(&TRunShare::Work, share_.get(), j);
      else
        threads_.emplace_back(&TSweepRunner::Work, this);
    } catch (const std::system_error& e) {
      return e.code().message();
    }
  }
  return {};
}

// Measures runs alone, in sweep order.
void TSweepRunner::Work() {
  for (;;) {
    std::size_t index = 0;
    {
      std::lock_guard lock(mutex_);
      if (next_ >= runs_.size() || stopStarting_) return;
      index = next_++;
    }
    TRunOutcome outcome = MeasureRun(runs_[index], options_, abandon_);
    std::lock_guard lock(mutex_);
    results_[index] = std::move(outcome);
    changed_.notify_all();
  }
}

std::optional<TRunOutcome> TSweepRunner::Next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // An empty result means either that the runs are all delivered or that the wait ran out; the
  // caller can tell them apart by counting against Runs().
  if (delivered_ >= runs_.size()) return std::nullopt;
  changed_.wait_for(lock, wait, [this] { return results_[delivered_].has_value(); });
  if (!results_[delivered_]) return std::nullopt;
  return std::move(*results_[delivered_++]);
}

void TSweepRunner::StopStarting() {
  // Runs never started come back cancelled, in their turn.
  std::vector<std::size_t> never;
  if (share_) never = share_->StopStarting();
  std::lock_guard lock(mutex_);
  stopStarting_ = true;
  if (!share_)
    for (std::size_t i = next_; i < runs_.size(); ++i) never.push_back(i);
  next_ = runs_.size();
  for (const std::size_t i : never) {
    TRunOutcome cancelled;
    cancelled.Job = runs_[i];
    results_[i] = std::move(cancelled);
  }
  changed_.notify_all();
}

void TSweepRunner::Abandon() {
  // Raised first, so that runs in progress see it at their next poll.
  abandon_ = true;
  StopStarting();
}

}  // namespace ringjump
