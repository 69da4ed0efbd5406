#pragma once
// What a study's runs came to, and which runs a shard of it does.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner.h"

namespace ringjump {

// How a run of a study ended, as its table's status column names it.
enum class TRunStatus {
  Ok,             // lifted off and reached its apex
  NoLiftoff,      // still on the floor 1 s after the release
  NoApex,         // lifted off, but its flight found no apex (none in time, or it faulted)
  FaultOverflow,  // the run stopped at an arithmetic fault
  FaultDivByZero,
  FaultInvalid,
  Folded,    // the ring folded over (crossed itself, or turned inside out): no jump of an elastic ring
  Unstable,  // the ring stored or gained more energy than was put in: the step did not hold
};
inline constexpr std::size_t kRunStatuses = 8;

// "ok", "no_liftoff", "no_apex", "fault:overflow", "fault:div0", "fault:invalid",
// "folded", "unstable".
const char* StatusName(TRunStatus s);

// The status of a name; empty for a name that is none.
std::optional<TRunStatus> StatusOf(std::string_view name);

// The status of a finished run; empty for a run that was abandoned or that
// failed otherwise than by an arithmetic fault.
std::optional<TRunStatus> StatusOf(const TRunOutcome& run);

// Whether a status is an arithmetic fault's.
bool IsFault(TRunStatus status);

// What a finished run measured, as far as it means what its names say: a
// ring that folded or was unstable made no jump of an elastic ring, and
// keeps only the load that hung on it (every other result NaN).
TJumpMetrics JumpMetricsOf(const TRunOutcome& run);

// The same for a run of this status: nothing at all for one that faulted
// (what it measured before its fault is not its result).
TJumpMetrics ReportedMetrics(const TRunOutcome& run, TRunStatus status);

// Part K of N of a study: the runs whose index is K - 1 modulo N.
struct TShard {
  std::size_t Index = 1;  // K, from 1
  std::size_t Count = 1;  // N

  bool operator==(const TShard&) const = default;
};

// The most shards a study is cut into (each of its runs one at the most).
inline constexpr std::size_t MaxShardCount = 1000000;

// "K/N" with 1 <= K <= N <= MaxShardCount; empty when the text is not one.
std::optional<TShard> ParseShard(std::string_view text);

// The indices of the shard's runs among `runs`, in order.
std::vector<std::size_t> ShardRuns(std::size_t runs, TShard shard);

// What a study (or a shard of it) has done.
struct TStudySummary {
  std::size_t Runs = 0;                            // the runs of the plan (or of the shard)
  std::array<std::size_t, kRunStatuses> Counts{};  // rows by status
  double WallTime = 0;                             // s, spent on the runs
  std::size_t NotAtRest = 0;                       // rows of runs released while not at rest
  bool Completed = false;                          // every run has its row; else interrupted

  std::size_t Rows() const;
};

}  // namespace ringjump
