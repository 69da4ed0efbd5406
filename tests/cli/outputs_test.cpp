// What the commands do to their files: one output that cannot be written
// leaves the others as they were, a failed run leaves no half file, a write
// error names its file, and each record says how its command ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "formats/result_file.h"
#include "run_cli.h"
#include "scratch_folder.h"

namespace ringjump {
namespace {

using test::ReadAll;
using test::RunCli;

// A folder of its own per test, holding the files of an earlier command.
class CommandFiles : public test::ScratchFolder<> {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    std::filesystem::create_directories(dir_ / "adir");
    std::filesystem::create_directories(dir_ / "adir.json");
  }
  // `args` with every {} replaced by this test's folder.
  std::string In(std::string args) const {
    for (std::size_t at; (at = args.find("{}")) != std::string::npos;) args.replace(at, 2, dir_.string());
    return args;
  }
  void Keep(const std::vector<std::string>& names) {
    for (const std::string& name : names) std::ofstream(Path(name), std::ios::binary) << "earlier " << name << "\r\n";
  }
  void ExpectKept(const std::vector<std::string>& names) const {
    for (const std::string& name : names) EXPECT_EQ(ReadAll(Path(name)), "earlier " + name + "\r\n") << name;
  }
  // No temporary file left behind.
  void ExpectNoLeftovers() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
  nlohmann::json Record(const std::string& name) const { return nlohmann::json::parse(ReadAll(Path(name))); }
};

struct UntouchedCase {
  const char* what;
  const char* args;  // {} is the test's folder
  int code;
  const char* message;
};

void PrintTo(const UntouchedCase& c, std::ostream* os) { *os << c.what; }

class OneOutputFails : public CommandFiles, public testing::WithParamInterface<UntouchedCase> {};

// Every output is opened before any is emptied, and none is written before
// the run has succeeded: the earlier files come through unchanged.
TEST_P(OneOutputFails, LeavesTheOtherFilesAsTheyWere) {
  const std::vector<std::string> kept = {"1.txt", "keep.csv", "keep.json", "keep.tsv"};
  Keep(kept);
  const auto r = RunCli(In(GetParam().args));
  EXPECT_EQ(r.code, GetParam().code) << r.err;
  EXPECT_NE(r.err.find(In(GetParam().message)), std::string::npos) << r.err;
  ExpectKept(kept);
  ExpectNoLeftovers();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneOutputFails,
    testing::Values(
        UntouchedCase{"sweep table in a missing folder", "sweep --quiet -o {}/1.txt --table {}/missing/x.csv", 1,
                      "Cannot create '{}/missing/x.csv': No such file or directory"},
        UntouchedCase{"sweep table is a folder", "sweep --quiet -o {}/1.txt --table {}/adir", 1, "Is a directory"},
        UntouchedCase{"sweep result file in a missing folder", "sweep --quiet -o {}/missing/1.txt --table {}/keep.csv",
                      1, "No such file or directory"},
        UntouchedCase{"run trace in a missing folder", "run --length 0.32 --table {}/keep.csv --trace {}/nodir/t.tsv",
                      1, "nodir/t.tsv': No such file or directory"},
        UntouchedCase{"run table is a folder", "run --length 0.32 --table {}/adir --trace {}/keep.tsv", 1,
                      "Is a directory"},
        UntouchedCase{"run record is a folder", "run --length 0.32 --table {}/adir.csv --trace {}/keep.tsv", 1,
                      "adir.json': Is a directory"},
        UntouchedCase{"converge table is a folder", "converge --length 0.32 --nodes 40 --dt 1e-6 --table {}/adir", 1,
                      "Is a directory"},
        UntouchedCase{"a failed run",
                      "run --length 0.32 --mode load --weight 1e306 --table {}/keep.csv --trace {}/keep.tsv", 1,
                      "Floating point overflow"}));

// A table named by a link is written where the link points; the link stays.
TEST_F(CommandFiles, ALinkStaysALink) {
  std::filesystem::create_directories(dir_ / "sub");
  std::filesystem::create_symlink("sub/real.csv", dir_ / "link.csv");
  const auto r = RunCli(In("run --length 0.32 --quiet --table {}/link.csv"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.csv"));
  EXPECT_TRUE(ReadAll(Path("sub/real.csv")).starts_with("length_m,"));
}

// A table another sweep is writing is refused before anything is emptied.
TEST_F(CommandFiles, ATableAnotherSweepHoldsIsRefused) {
  Keep({"1.txt", "x.csv"});
  TMeasureFile held(Path("x.csv"), TMeasureFile::TKeepForNow{});
  for (const char* args : {"sweep --quiet -o {}/1.txt --table {}/x.csv", "run --length 0.32 --table {}/x.csv"}) {
    const auto r = RunCli(In(args));
    EXPECT_EQ(r.code, 1) << args;
    EXPECT_NE(r.err.find("another measurement is writing it"), std::string::npos) << r.err;
    ExpectKept({"1.txt", "x.csv"});
  }
  held.Close();
}

#ifndef _WIN32
// A write that fails is the file's error (status 1), named with the file,
// not a fault of the run.
TEST_F(CommandFiles, AWriteErrorNamesItsFile) {
  struct Case {
    std::string script, message;
  };
  const std::string big = Path("big.tsv");
  const std::vector<Case> cases = {{"ulimit -f 1; \"$CLI\" run --length 0.32 --quiet --every 1 --trace " + big,
                                    "Cannot write '" + big + "': File too large"},
                                   {"\"$CLI\" run --length 0.32 --quiet --every 1 --trace /dev/full",
                                    "Cannot write '/dev/full': No space left on device"}};
  for (const Case& c : cases) {
    const auto r = test::RunScript(c.script + " 2>\"$ERR\"; echo $? >\"$STATUS\"");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "ringjump-cli: " + c.message + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(big));
  ExpectNoLeftovers();
}

// Ctrl-C during a run: the earlier files stay, nothing half written is left.
TEST_F(CommandFiles, AnInterruptedRunLeavesTheEarlierFiles) {
  Keep({"keep.csv", "keep.json", "keep.tsv"});
  const auto r =
      test::RunScript(In("\"$CLI\" run --length 0.32 --quiet --table {}/keep.csv --trace {}/keep.tsv "
                         "2>\"$ERR\" & pid=$!; sleep 0.5; kill -INT $pid; wait $pid; echo $? >\"$STATUS\""));
  EXPECT_EQ(r.code, 130) << r.err;
  EXPECT_EQ(r.err, "ringjump-cli: interrupted; no file written\n");
  ExpectKept({"keep.csv", "keep.json", "keep.tsv"});
  ExpectNoLeftovers();
}
#endif

// The record names every file its command wrote and how the command ended.
TEST_F(CommandFiles, RecordsSayHowTheirCommandEnded) {
  struct Case {
    const char* args;
    const char* record;
    int code;
    const char* status;  // its start
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"run --length 0.32 --quiet --table {}/r.csv --trace {}/r.tsv", "r.json", 0, "complete", {"r.csv", "r.tsv"}},
      {"sweep --quiet --from 0.32 -o {}/s.txt --table {}/s.csv", "s.json", 0, "complete", {"s.txt", "s.csv"}},
      {"sweep --quiet --from 0.32 --mode load --weight 1e306 -o {}/f.txt --table {}/f.csv",
       "f.json",
       1,
       "failed: run 1 (length 0.32 m): Floating point overflow at simulated time 0 s of the press",
       {"f.txt", "f.csv"}},
  };
  for (const Case& c : cases) {
    const auto r = RunCli(In(c.args));
    EXPECT_EQ(r.code, c.code) << r.err;
    const nlohmann::json record = Record(c.record);
    EXPECT_TRUE(record.at("status").get<std::string>().starts_with(c.status)) << record.at("status");
    std::vector<std::string> files;
    for (const std::string& f : c.files) files.push_back(Path(f));
    EXPECT_EQ(record.at("files").get<std::vector<std::string>>(), files) << c.args;
  }
}

// A combination that faults is named on stderr and keeps its row, with the
// fault as its status; the record names the lists that ran.
TEST_F(CommandFiles, ConvergeReportsAFaultingCombination) {
  const auto r =
      RunCli(In("converge --length 0.32 --mode load --weight 1e306 --nodes 40 --dt 1e-6,5e-7 --table {}/c.csv"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(
      r.err.find("length 0.32 m, 40 nodes, dt 5E-7 s: Floating point overflow at simulated time 0 s of the press"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("2/2 runs done"), std::string::npos) << r.err;
  const std::string table = ReadAll(Path("c.csv"));
  EXPECT_TRUE(table.starts_with("length_m,")) << table;
  EXPECT_NE(table.find(",nodes,dt_s,"), std::string::npos) << table;
  EXPECT_NE(table.find(",at_rest,status\r\n"), std::string::npos) << table;
  EXPECT_NE(table.find(",40,1e-06,notch,"), std::string::npos) << table;
  EXPECT_NE(table.find(",40,5e-07,notch,"), std::string::npos) << table;
  EXPECT_NE(table.find(",fault:overflow\r\n"), std::string::npos) << table;
  const nlohmann::json record = Record("c.json");
  EXPECT_EQ(record.at("nodes"), nlohmann::json::array({40}));
  EXPECT_EQ(record.at("dt_s"), nlohmann::json::array({1e-6, 5e-7}));
  EXPECT_TRUE(record.at("status").get<std::string>().starts_with("failed: 2 of the runs faulted"));
}

// "-o -" is standard output, as "--table -" is.
TEST_F(CommandFiles, TheSweepsResultsGoToStandardOutput) {
  const auto r = RunCli("sweep --quiet --from 0.32 -o -", "LC_ALL=C", dir_.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("thick\tbend\tdamp\tlength\tweight\theigth\r\n0.00605\t0.14\t500\t0.32\t")) << r.out;
  EXPECT_TRUE(r.out.ends_with("\r\n\r\n")) << "the closing line";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "1.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "-"));
}

#ifdef RINGJUMP_PLOTS
// The frame strip's name is checked with the other options, before the run
// of many seconds.
TEST_F(CommandFiles, TheFrameStripIsCheckedBeforeTheRun) {
  Keep({"keep.csv", "keep.json"});
  const auto wrongFormat = RunCli(In("run --length 0.32 --table {}/keep.csv --frames {}/f.jpg"));
  EXPECT_EQ(wrongFormat.code, 2);
  EXPECT_NE(wrongFormat.err.find("f.jpg: the frame strip's extension must be .png, .pdf or .svg"), std::string::npos)
      << wrongFormat.err;
  const auto missingFolder = RunCli(In("run --length 0.32 --table {}/keep.csv --frames {}/nodir/f.png"));
  EXPECT_EQ(missingFolder.code, 1);
  EXPECT_NE(missingFolder.err.find("No such file or directory"), std::string::npos) << missingFolder.err;
  EXPECT_EQ(missingFolder.err.find("at simulated time"), std::string::npos);
  ExpectKept({"keep.csv", "keep.json"});
}
#endif

}  // namespace
}  // namespace ringjump
