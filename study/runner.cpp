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

TSweepRunner::TSweepRunner(std::vector<TRunJob> runs, TMeasureOptions options)
    : runs_(std::move(runs)), options_(std::move(options)), results_(runs_.size()) {}

TSweepRunner::~TSweepRunner() {
  Abandon();
  for (std::thread& t : threads_) t.join();
}

std::string TSweepRunner::Start(unsigned jobs) {
  const std::size_t wanted = std::min<std::size_t>(std::max(1u, jobs), runs_.size());
  threads_.reserve(wanted);
  workersWanted_ = std::max<std::size_t>(1, wanted);
  for (std::size_t j = 0; j < wanted; ++j) {
    try {
      threads_.emplace_back(&TSweepRunner::Work, this);
    } catch (const std::system_error& e) {
      return e.code().message();
    }
  }
  return {};
}

void TSweepRunner::Work() {
  // The next run to start, and a finished run handed back.
  const auto take = [this]() -> std::optional<std::pair<std::size_t, const TRunJob*>> {
    std::lock_guard lock(mutex_);
    if (next_ >= runs_.size() || stopStarting_) return std::nullopt;
    const std::size_t index = next_++;
    return std::make_pair(index, &runs_[index]);
  };
  const auto done = [this](std::size_t index, TRunOutcome outcome) {
    std::lock_guard lock(mutex_);
    results_[index] = std::move(outcome);
    changed_.notify_all();
  };
  // The worker's runs share a batch of rings, one a lane; a worker takes no
  // more runs at a time than its share of them, so that a few runs still
  // spread over the workers.
  if (Batchable(options_)) {
    const std::size_t share = (runs_.size() + workersWanted_ - 1) / workersWanted_;
    MeasureBatched(static_cast<int>(std::min<std::size_t>(share, TRingBatch::PreferredLanes())), take, options_,
                   abandon_, done);
    return;
  }
  while (const auto run = take()) done(run->first, MeasureRun(*run->second, options_, abandon_));
}

std::optional<TRunOutcome> TSweepRunner::Next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (delivered_ >= runs_.size()) return std::nullopt;
  changed_.wait_for(lock, wait, [this] { return results_[delivered_].has_value(); });
  if (!results_[delivered_]) return std::nullopt;
  return std::move(*results_[delivered_++]);
}

void TSweepRunner::StopStarting() {
  std::lock_guard lock(mutex_);
  stopStarting_ = true;
  // Runs never started come back cancelled, in their turn.
  for (std::size_t i = next_; i < runs_.size(); ++i) {
    TRunOutcome cancelled;
    cancelled.Job = runs_[i];
    results_[i] = std::move(cancelled);
  }
  next_ = runs_.size();
  changed_.notify_all();
}

void TSweepRunner::Abandon() {
  abandon_ = true;
  StopStarting();
}

}  // namespace ringjump
