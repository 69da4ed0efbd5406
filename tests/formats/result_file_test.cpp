// The result file: its row texts, and a file written line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "formats/result_file.h"
#include "model/ring.h"
#include "platform/platform.h"
#include "text/number_text.h"

namespace ringjump {
namespace {

TEST(MeasurementRow, SevenFieldsUnderSixNames) {
  TModel m;
  const TParameters run{
      .RingLength = 0.995000000000001, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce};
  ResetModel(m, TParameters{ThroughEntry(run.RingLength), ThroughEntry(run.LoadMass), ThroughEntry(run.BendCoeff),
                            ThroughEntry(run.Dissip)});
  EXPECT_EQ(MeasurementHeader(), "thick\tbend\tdamp\tlength\tweight\theigth");
  EXPECT_EQ(MeasurementRow(m, run, 0.5, "."), "0.00605\t0.14\t500\t0.995000000000001\t1\t500\t0.5");
  EXPECT_EQ(MeasurementRow(m, run, 0.5, ","), "0,00605\t0,14\t500\t0,995000000000001\t1\t500\t0,5");
  EXPECT_TRUE(MeasurementRow(m, run, RowApex(m, TRunEnd::TimedOut), ".").ends_with("\t500\tNaN"));
  // The load press writes mode 0.
  EXPECT_EQ(
      MeasurementRow(m, {.RingLength = 0.5, .LoadMass = 0.12, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::Load},
                     0.5, "."),
      "0.00605\t0.14\t500\t0.995000000000001\t0\t0.12\t0.5");
}

std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MeasureFile, WritesCrLfLinesAndReplacesAnOldFile) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("ringjump_measure_file_test_" + std::to_string(std::random_device{}()) + ".txt");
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
  const auto path = std::filesystem::temp_directory_path() /
                    ("ringjump_measure_file_lock_test_" + std::to_string(std::random_device{}()) + ".txt");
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
  const auto path = std::filesystem::temp_directory_path() /
                    ("ringjump_measure_file_limit_test_" + std::to_string(std::random_device{}()) + ".txt");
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
