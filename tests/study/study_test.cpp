// What a study's runs came to, and the shards that split it.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "study/study.h"

namespace ringjump {
namespace {

// Reduces the outcome of a run to the status a study records, and splits the runs of a study among
// shards. StatusOf is overloaded: it judges an outcome, and it also reads back a name written by
// StatusName. ParseShard and ShardRuns work in the same way as a pair, from text to shard and from
// shard to run indices. An empty optional means no status, or a text that cannot be read.
TEST(Status, OfEveryWayARunCanEnd) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const auto outcome = [](TRunEnd end, double apex, std::string fault = {}, bool folded = false,
                          bool unstable = false) {
    TRunOutcome o;
    o.End = end;
    o.Metrics.ApexSim = apex;
    o.Metrics.Folded = folded;
    o.Metrics.Unstable = unstable;
    o.Fault = std::move(fault);
    // Reads the member, since the parameter has just been moved from.
    o.FaultKind = FpFaultOf(o.Fault);
    return o;
  };
  // The cases fix an order of precedence: an arithmetic fault comes before everything, then a
  // cancelled run has no status, then folded wins over unstable, and only then do lift-off and
  // apex decide.
  const struct {
    TRunOutcome run;
    std::optional<TRunStatus> status;
  } cases[] = {
      {outcome(TRunEnd::LiftedOff, 0.5), TRunStatus::Ok},
      {outcome(TRunEnd::LiftedOff, kNaN), TRunStatus::NoApex},  // no apex within the flight's time, or it faulted
      {outcome(TRunEnd::TimedOut, kNaN), TRunStatus::NoLiftoff},
      {outcome(TRunEnd::Cancelled, 0), std::nullopt},  // abandoned: no row
      {outcome(TRunEnd::Cancelled, 0, "Floating point overflow"), TRunStatus::FaultOverflow},
      {outcome(TRunEnd::Cancelled, 0, "Floating point division by zero"), TRunStatus::FaultDivByZero},
      {outcome(TRunEnd::Cancelled, 0, "Invalid floating point operation"), TRunStatus::FaultInvalid},
      {outcome(TRunEnd::Cancelled, 0, "the ring needs an even number of nodes"), std::nullopt},
      // No jump, whether it lifted off or not; a fault still names its kind.
      {outcome(TRunEnd::LiftedOff, 0.5, "", true), TRunStatus::Folded},
      {outcome(TRunEnd::TimedOut, kNaN, "", true), TRunStatus::Folded},
      {outcome(TRunEnd::LiftedOff, 0.5, "", false, true), TRunStatus::Unstable},
      {outcome(TRunEnd::LiftedOff, 0.5, "", true, true), TRunStatus::Folded},
      {outcome(TRunEnd::Cancelled, 0, "Floating point overflow", true), TRunStatus::FaultOverflow},
      {outcome(TRunEnd::Cancelled, 0.5, "", true), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatusOf(c.run), c.status) << c.run.Fault;
    if (c.status) {
      // The name must read back as the same status, so that a written record can be understood
      // again.
      EXPECT_EQ(StatusOf(StatusName(*c.status)), c.status);
    }
  }
  EXPECT_EQ(StatusOf("fault:nan"), std::nullopt);
}

TEST(Shard, ReadAsKOfN) {
  const struct {
    // k counts from 1 to n, so 0/4 and 5/4 fall outside; text left over after the number, as in
    // 1/2x, is refused too.
    const char* text;
    std::optional<TShard> shard;
  } cases[] = {{"1/1", TShard{1, 1}}, {"3/4", TShard{3, 4}}, {"0/4", std::nullopt}, {"5/4", std::nullopt},
               {"1/0", std::nullopt}, {"1", std::nullopt},   {"a/2", std::nullopt}, {"1/2x", std::nullopt},
               {"/2", std::nullopt},  {"-1/2", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseShard(c.text), c.shard) << c.text;
}

TEST(Shard, TakesEveryNthRunAndTheShardsTogetherTakeEachOnce) {
  // Shard k starts at index k - 1 and advances by n: for 2 of 3 that is 1, 4, 7, and the next, 10,
  // is past the end.
  EXPECT_EQ(ShardRuns(10, {2, 3}), (std::vector<std::size_t>{1, 4, 7}));
  EXPECT_EQ(ShardRuns(2, {3, 3}), std::vector<std::size_t>{});  // more shards than runs
  // Eleven runs do not divide evenly by four, so the shards take 3, 3, 3 and 2; a run left out
  // would count 0 and one taken twice 2.
  std::vector<int> taken(11);
  for (std::size_t k = 1; k <= 4; ++k)
    for (std::size_t run : ShardRuns(11, {k, 4})) ++taken[run];
  EXPECT_EQ(taken, std::vector<int>(11, 1));
}

}  // namespace
}  // namespace ringjump
