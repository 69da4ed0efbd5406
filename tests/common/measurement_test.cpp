// The sweep's lengths, its row texts and the result file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/measurement.h"
#include "common/number_text.h"
#include "model/reset.h"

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
  const auto path = std::filesystem::temp_directory_path() / "ringjump_measure_file_test.txt";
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
