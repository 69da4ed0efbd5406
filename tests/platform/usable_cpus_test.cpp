// The default number of runs at a time: the processors this process may use.
#include <gtest/gtest.h>

#include <thread>

#include "platform/platform.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace ringjump {
namespace {

TEST(UsableCpus, QuotaRoundsUp) {
  EXPECT_EQ(CpusOfQuota(100000, 100000), 1u);
  EXPECT_EQ(CpusOfQuota(150000, 100000), 2u);
  EXPECT_EQ(CpusOfQuota(50000, 100000), 1u);
  EXPECT_EQ(CpusOfQuota(400000, 100000), 4u);
  EXPECT_FALSE(CpusOfQuota(-1, 100000));  // cgroup v1: no limit
  EXPECT_FALSE(CpusOfQuota(100000, 0));
}

TEST(UsableCpus, CpuMaxText) {
  EXPECT_FALSE(CpusOfCpuMax("max 100000\n"));
  EXPECT_EQ(CpusOfCpuMax("200000 100000\n"), 2u);
  EXPECT_EQ(CpusOfCpuMax("250000 100000"), 3u);
  EXPECT_FALSE(CpusOfCpuMax(""));
  EXPECT_FALSE(CpusOfCpuMax("200000"));
}

TEST(UsableCpus, AtLeastOneAtMostTheMachine) {
  const unsigned cpus = UsableCpuCount();
  EXPECT_GE(cpus, 1u);
  if (std::thread::hardware_concurrency() > 0) {
    EXPECT_LE(cpus, std::thread::hardware_concurrency());
  }
}

#if defined(__linux__)
// taskset -c 0: one CPU, whatever the machine has.
TEST(UsableCpus, FollowsTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned cpus = UsableCpuCount();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(cpus, 1u);
}
#endif

}  // namespace
}  // namespace ringjump
