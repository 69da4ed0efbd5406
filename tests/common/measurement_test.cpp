// The sweep's lengths, its row texts and the result file.
#include <gtest/gtest.h>

#include <random>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "common/measurement.h"
#include "common/number_text.h"
#include "common/platform.h"
#include "model/ring.h"

namespace ringjump {
namespace {

TEST(SweepLengths, ThirtySixLengthsByRunningSubtraction) {
  const auto lengths = SweepLengths(TSweepPlan{});
  ASSERT_EQ(lengths.size(), 36u);
  const char* expected[] = {"1.195",
                            "1.17",
                            "1.145",
                            "1.12",
                            "1.095",
                            "1.07",
                            "1.045",
                            "1.02",
                            "0.995000000000001",
                            "0.970000000000001",
                            "0.945000000000001",
                            "0.920000000000001",
                            "0.895000000000001",
                            "0.870000000000001",
                            "0.845000000000001",
                            "0.820000000000001",
                            "0.795",
                            "0.77"};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(FormatGeneral(lengths[i], "."), expected[i]) << i;
  EXPECT_EQ(FormatGeneral(lengths[34], "."), "0.345");
  EXPECT_EQ(FormatGeneral(lengths[35], "."), "0.32");
  TSweepPlan one;
  one.from = 0.2;  // below `to`: the first run still happens
  EXPECT_EQ(SweepLengths(one).size(), 1u);
}

struct LengthsCase {
  double from, to, step;
  std::vector<const char*> lengths;  // all of them, or the first and the last when `count` is set
  std::size_t count = 0;
};

void PrintTo(const LengthsCase& c, std::ostream* os) { *os << c.from << " to " << c.to << " by " << c.step; }

class SweepBounds : public testing::TestWithParam<LengthsCase> {};

TEST_P(SweepBounds, ATypedBoundIsRunDespiteTheRounding) {
  const LengthsCase& c = GetParam();
  TSweepPlan plan;
  plan.from = c.from;
  plan.to = c.to;
  plan.step = c.step;
  std::vector<std::string> got;
  for (double v : SweepLengths(plan)) got.push_back(FormatGeneral(v, "."));
  if (c.count == 0) {
    EXPECT_EQ(got, std::vector<std::string>(c.lengths.begin(), c.lengths.end()));
  } else {
    ASSERT_EQ(got.size(), c.count);
    EXPECT_EQ(got.front(), c.lengths.front());
    EXPECT_EQ(got.back(), c.lengths.back());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepBounds,
    testing::Values(
        // The running subtraction leaves 0.45 and 0.1 a hair below the bound.
        LengthsCase{0.5, 0.45, 0.025, {"0.5", "0.475", "0.45"}}, LengthsCase{0.3, 0.1, 0.1, {"0.3", "0.2", "0.1"}},
        LengthsCase{0.4521, 0.2641, 0.001, {"0.4521", "0.2641"}, 189},
        // A bound between two lengths, and one a tiny but real distance below a length.
        LengthsCase{0.5, 0.46, 0.025, {"0.5", "0.475"}}, LengthsCase{0.5, 0.450000001, 0.025, {"0.5", "0.475"}},
        // The historic drift above the grid keeps its 36 runs and the last length.
        LengthsCase{1.195, 0.3, 0.025, {"1.195", "0.32"}, 36},
        LengthsCase{10, 0.3, 0.001, {"10", "0.300000000000103"}, 9701},
        // A bound near zero: a length that is zero but for the rounding is not run.
        LengthsCase{0.5, 1e-300, 0.025, {"0.5", "0.0249999999999998"}, 20}));

TEST(SweepLengths, StopsAfterTheMostRunsWhenThePlanDoesNotEnd) {
  for (double step : {0.0, -0.025, 1e-20, 1e-7}) {
    TSweepPlan plan;
    plan.step = step;
    EXPECT_EQ(SweepLengths(plan).size(), MaxSweepRuns + 1) << step;
  }
  TSweepPlan most;
  most.from = 1;
  most.to = 1 - (MaxSweepRuns - 1) * 0.0000001;
  most.step = 0.0000001;
  EXPECT_EQ(SweepLengths(most).size(), MaxSweepRuns);
}

TEST(MeasurementRow, SevenFieldsUnderSixNames) {
  TModel m;
  const TRunArgs args{0.14, 500, 0.995000000000001, 500, 1};
  ResetModel(m, TParameters{ThroughEntry(args.length), ThroughEntry(args.weight), ThroughEntry(args.bend),
                            ThroughEntry(args.damp)});
  EXPECT_EQ(MeasurementHeader(), "thick\tbend\tdamp\tlength\tweight\theigth");
  EXPECT_EQ(MeasurementRow(m, args, 0.5, "."), "0.00605\t0.14\t500\t0.995000000000001\t1\t500\t0.5");
  EXPECT_EQ(MeasurementRow(m, args, 0.5, ","), "0,00605\t0,14\t500\t0,995000000000001\t1\t500\t0,5");
  EXPECT_TRUE(MeasurementRow(m, args, RowApex(m, TRunEnd::TimedOut), ".").ends_with("\t500\tNaN"));
}

TEST(ThroughEntry, KeepsFifteenSignificantDigits) {
  EXPECT_EQ(ThroughEntry(0.1 + 0.2), 0.3);
  EXPECT_EQ(ThroughEntry(1.195), 1.195);
  EXPECT_EQ(ThroughEntry(1.0 / 3), 0.333333333333333);
}

std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MeasureFile, WritesCrLfLinesAndReplacesAnOldFile) {
  const auto path = std::filesystem::temp_directory_path() / ("ringjump_measure_file_test_" + std::to_string(std::random_device{}()) + ".txt");
  {
    std::ofstream old(path);
    old << "an older, longer result file\n";
  }
  TMeasureFile file(path);
  file.WriteLine("a\tb");
  EXPECT_EQ(ReadBytes(path), "a\tb\r\n");  // flushed as soon as written
  file.WriteLine("");
  file.Close();
  EXPECT_EQ(ReadBytes(path), "a\tb\r\n\r\n");
  std::filesystem::remove(path);
}

TEST(MeasureFile, ASecondWriterIsRefusedAndChangesNothing) {
  const auto path = std::filesystem::temp_directory_path() / ("ringjump_measure_file_lock_test_" + std::to_string(std::random_device{}()) + ".txt");
  TMeasureFile first(path);
  first.WriteLine("first");
  try {
    TMeasureFile second(path);
    ADD_FAILURE() << "two writers at once";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write '" + path.string() + "': another measurement is writing it");
  }
  first.WriteLine("");
  EXPECT_EQ(ReadBytes(path), "first\r\n\r\n");
  first.Close();
  TMeasureFile after(path);  // the lock goes with the close
  EXPECT_EQ(ReadBytes(path), "");
  std::filesystem::remove(path);
}

#ifndef _WIN32
TEST(MeasureFile, ALineThatDoesNotFitIsCutOffAgain) {
  // A file size limit lets part of the second line through, then refuses.
  const auto path = std::filesystem::temp_directory_path() / ("ringjump_measure_file_limit_test_" + std::to_string(std::random_device{}()) + ".txt");
  IgnoreFileSizeSignal();
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limit = before;
  limit.rlim_cur = 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  {
    TMeasureFile file(path);
    file.WriteLine("thick\tbend");
    try {
      file.WriteLine("0.00605\t0.14\t500");
      ADD_FAILURE() << "wrote beyond the size limit";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("File too large"), std::string::npos) << e.what();
    }
  }
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(ReadBytes(path), "thick\tbend\r\n");
  std::filesystem::remove(path);
}
#endif

TEST(MeasureFile, ReportsTheSystemsMessage) {
  const auto missing = std::filesystem::temp_directory_path() / "ringjump_no_such_dir" / "1.txt";
  try {
    TMeasureFile file(missing);
    ADD_FAILURE() << "created a file in a missing folder";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  if (std::filesystem::exists("/dev/full")) {
    TMeasureFile full("/dev/full");
    try {
      full.WriteLine("thick");
      ADD_FAILURE() << "wrote to a full disk";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace ringjump
