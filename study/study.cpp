#include "study.h"

#include "results.h"

#include <charconv>

namespace ringjump {

namespace {

// Indexed by TRunStatus's value, so the order must match the enum's.
constexpr const char* kStatusNames[kRunStatuses] = {"ok",         "no_liftoff",    "no_apex", "fault:overflow",
                                                    "fault:div0", "fault:invalid", "folded",  "unstable"};

}  // namespace

const char* StatusName(TRunStatus s) { return kStatusNames[static_cast<std::size_t>(s)]; }

std::optional<TRunStatus> StatusOf(std::string_view name) {
  for (std::size_t i = 0; i < kRunStatuses; ++i)
    if (name == kStatusNames[i]) return static_cast<TRunStatus>(i);
  return std::nullopt;
}

std::optional<TRunStatus> StatusOf(const TRunOutcome& run) {
  if (!run.Fault.empty()) {
    if (!run.FaultKind) return std::nullopt;
    switch (*run.FaultKind) {
      case TFpFault::Overflow: return TRunStatus::FaultOverflow;
      case TFpFault::DivByZero: return TRunStatus::FaultDivByZero;
      case TFpFault::Invalid: return TRunStatus::FaultInvalid;
    }
  }
  // Tested before the metrics, so an abandoned run gets no status even if its ring had folded.
  if (run.End == TRunEnd::Cancelled) return std::nullopt;
  // A ring that folded or whose step did not hold made no jump, whether it
  // lifted off or not.
  if (run.Metrics.Folded) return TRunStatus::Folded;
  if (run.Metrics.Unstable) return TRunStatus::Unstable;
  switch (run.End) {
    case TRunEnd::Cancelled: return std::nullopt;
    case TRunEnd::TimedOut: return TRunStatus::NoLiftoff;
    case TRunEnd::LiftedOff: break;
  }
  // NaN differs from itself, so an apex that is NaN gives NoApex.
  return run.Metrics.ApexSim == run.Metrics.ApexSim ? TRunStatus::Ok : TRunStatus::NoApex;
}

bool IsFault(TRunStatus status) {
  return status == TRunStatus::FaultOverflow || status == TRunStatus::FaultDivByZero ||
         status == TRunStatus::FaultInvalid;
}

TJumpMetrics JumpMetricsOf(const TRunOutcome& run) {
  if (!run.Metrics.Folded && !run.Metrics.Unstable) return run.Metrics;
  static constexpr TResult kKept[] = {TResult::LoadAttached};
  return NoResults(run.Metrics, kKept);
}

TJumpMetrics ReportedMetrics(const TRunOutcome& run, TRunStatus status) {
  return IsFault(status) ? NoResults(run.Metrics) : JumpMetricsOf(run);
}

std::optional<TShard> ParseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto whole = [](std::string_view t) -> std::optional<std::size_t> {
    std::size_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
  };
  const auto k = whole(text.substr(0, slash)), n = whole(text.substr(slash + 1));
  if (!k || !n || *k < 1 || *k > *n || *n > MaxShardCount) return std::nullopt;
  return TShard{*k, *n};
}

std::vector<std::size_t> ShardRuns(std::size_t runs, TShard shard) {
  std::vector<std::size_t> indices;
  // Shard 2/4 of 10 runs gives 1, 5, 9. A zero Count would never advance.
  for (std::size_t i = shard.Index - 1; i < runs; i += shard.Count) indices.push_back(i);
  return indices;
}

std::size_t TStudySummary::Rows() const {
  std::size_t rows = 0;
  for (std::size_t c : Counts) rows += c;
  return rows;
}

}  // namespace ringjump
