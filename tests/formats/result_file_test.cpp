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

#include "formats/pending_file.h"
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

#ifndef _WIN32
std::vector<std::filesystem::path> g_removed;

// A writer that was killed leaves its part; the next writer of the target
// removes it and says so, but never a part whose writer still lives (it
// holds the part's lock), nor a file that only looks like a part.
TEST(PendingFile, RemovesThePartsThatKilledWritersLeftAndNoOther) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("ringjump_pending_parts_test_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const auto target = dir / "t.tsv";
  const auto part = [&](const char* tag) {
    auto p = dir / (std::string(".t.tsv.") + tag + ".part");
    std::ofstream(p) << "half a row";
    return p;
  };
  const auto abandoned = part("0123456789abcdef"), live = part("fedcba9876543210");
  const std::filesystem::path others[] = {part("0123456789abcdeX"), part("0123"), dir / ".u.tsv.0123456789abcdef.part",
                                          dir / "t.tsv.0123456789abcdef.part"};
  for (const auto& p : others) std::ofstream(p) << "not a part of t.tsv";
  std::FILE* holder = std::fopen(live.string().c_str(), "rb");
  ASSERT_EQ(LockForWriting(holder), TLock::Taken);

  g_removed.clear();
  SetAbandonedPartNotice([](const std::filesystem::path& p) { g_removed.push_back(p); });
  {
    TPendingFile file(target);
    file.Write("whole\n");
    file.Commit();
  }
  SetAbandonedPartNotice(nullptr);
  std::fclose(holder);
  EXPECT_EQ(g_removed, std::vector<std::filesystem::path>{abandoned});
  EXPECT_FALSE(std::filesystem::exists(abandoned));
  EXPECT_TRUE(std::filesystem::exists(live));
  for (const auto& p : others) EXPECT_TRUE(std::filesystem::exists(p)) << p;
  EXPECT_EQ(ReadBytes(target), "whole\n");
  // A writer's part stays while it writes, whoever else starts on the target.
  const auto fresh = dir / "n.tsv";
  {
    TPendingFile first(fresh), second(fresh);
    first.Write("a");
    second.Write("b");
    first.Commit();
    second.Commit();
  }
  EXPECT_EQ(ReadBytes(fresh), "b");
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace ringjump
