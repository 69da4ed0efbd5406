// The headless sweep and single run: file layout, parallel runs, errors and
// interrupts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/result_file.h"
#include "run_cli.h"
#include "scratch_folder.h"

namespace ringjump {
namespace {

using test::ReadAll;
using test::RunCli;

// A folder of its own for each test's result files.
using SweepFiles = test::ScratchFolder<>;

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// The two shortest rings: cheap enough to run several times.
const char* kShortSweep = "--from 0,345 --to 0,3 --quiet";

TEST_F(SweepFiles, RowsAreTheSameWhateverTheNumberOfJobs) {
  const auto one =
      RunCli(std::string("sweep --jobs 1 ") + kShortSweep + " -o " + Path("one.txt"), "LC_ALL=de_DE.UTF-8");
  const auto two =
      RunCli(std::string("sweep --jobs 2 ") + kShortSweep + " -o " + Path("two.txt"), "LC_ALL=de_DE.UTF-8");
  ASSERT_EQ(one.code, 0) << one.err;
  ASSERT_EQ(two.code, 0) << two.err;
  EXPECT_EQ(one.err, "");  // --quiet
  const std::string file = ReadAll(Path("one.txt"));
  EXPECT_EQ(file, ReadAll(Path("two.txt")));

  const auto lines = CrLfLines(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "thick\tbend\tdamp\tlength\tweight\theigth");
  EXPECT_TRUE(lines[1].starts_with("0,00605\t0,14\t500\t0,345\t1\t500\t1,2")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("0,00605\t0,14\t500\t0,32\t1\t500\t1,2")) << lines[2];
  EXPECT_EQ(lines[3], "");

  // A single run prints the same row, for the same length.
  const auto run = RunCli("run --length 0,32", "LC_ALL=de_DE.UTF-8");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, lines[2] + "\n");
}

// The one end-to-end run of the whole sweep.
TEST_F(SweepFiles, FullSweepLaunchesEveryRing) {
  const auto r = RunCli("sweep --quiet --jobs 2 -o " + Path("1.txt"));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = CrLfLines(ReadAll(Path("1.txt")));
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[37], "");
  double previousApex = 0;
  for (std::size_t i = 1; i <= 36; ++i) {
    std::vector<std::string> fields;
    std::istringstream row(lines[i]);
    for (std::string f; std::getline(row, f, '\t');) fields.push_back(f);
    ASSERT_EQ(fields.size(), 7u) << lines[i];
    EXPECT_EQ(fields[0] + fields[1] + fields[2] + fields[4] + fields[5], "0.006050.145001500") << lines[i];
    const double apex = std::stod(fields[6]);
    EXPECT_GT(apex, previousApex) << "shorter rings jump higher: " << lines[i];
    previousApex = apex;
  }
  EXPECT_TRUE(lines[9].starts_with("0.00605\t0.14\t500\t0.995000000000001\t1\t500\t")) << lines[9];
  EXPECT_TRUE(lines[16].starts_with("0.00605\t0.14\t500\t0.820000000000001\t1\t500\t")) << lines[16];
  EXPECT_TRUE(lines[17].starts_with("0.00605\t0.14\t500\t0.795\t1\t500\t")) << lines[17];
  EXPECT_NEAR(std::stod(lines[1].substr(lines[1].rfind('\t') + 1)), 0.15, 0.02);
  EXPECT_NEAR(std::stod(lines[36].substr(lines[36].rfind('\t') + 1)), 1.27, 0.05);
}

TEST_F(SweepFiles, WritesOneTxtInTheWorkingFolderAndReportsProgress) {
  const auto r = RunCli("sweep --from 0,32 --jobs 1", "LC_ALL=de_DE.UTF-8", dir_.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CrLfLines(ReadAll(Path("1.txt"))).size(), 3u);
  EXPECT_NE(r.err.find("1/1 runs done (length 0,32 m)"), std::string::npos) << r.err;
}

TEST_F(SweepFiles, FileErrorsCarryTheSystemsMessage) {
  struct Case {
    std::string output, message;
  };
  std::vector<Case> cases = {{Path("missing/1.txt"), "No such file or directory"}, {dir_.string(), "Is a directory"}};
  if (std::filesystem::exists("/dev/full")) cases.push_back({"/dev/full", "No space left on device"});
  for (const Case& c : cases) {
    const auto r = RunCli("sweep --quiet -o " + c.output);
    EXPECT_EQ(r.code, 1) << c.output;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(SweepFiles, ReadOnlyFolderIsReported) {
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (std::ofstream(Path("probe")).is_open()) GTEST_SKIP() << "this user writes into read-only folders";
  const auto r = RunCli("sweep --quiet -o " + Path("1.txt"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
}

// One of the texts an arithmetic fault may carry.
bool NamesAFault(const std::string& text) {
  for (const char* kind :
       {"Invalid floating point operation", "Floating point division by zero", "Floating point overflow"})
    if (text.find(kind) != std::string::npos) return true;
  return false;
}

// Under this much dissipation the 0.16 m ring blows up at once; the 0.32 m one jumps.
const char* kSecondRunFails = "--from 0.32 --step 0.16 --to 0.16 --damp 20000";

TEST_F(SweepFiles, ArithmeticErrorKeepsTheRowsBeforeIt) {
  const auto r = RunCli(std::string("sweep --quiet --jobs 2 ") + kSecondRunFails + " -o " + Path("1.txt"));
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.starts_with("ringjump-cli: run 2 (length 0.16 m): ")) << r.err;
  EXPECT_TRUE(NamesAFault(r.err)) << r.err;
  EXPECT_NE(r.err.find(" at simulated time "), std::string::npos) << r.err;
  const auto lines = CrLfLines(ReadAll(Path("1.txt")));
  ASSERT_EQ(lines.size(), 2u);  // header and the first row; no closing line
  EXPECT_TRUE(lines[1].starts_with("0.00605\t0.14\t20000\t0.32\t1\t500\t")) << lines[1];
}

TEST_F(SweepFiles, ASecondSweepOnTheSameFileIsRefusedAtOnce) {
  const std::string out = Path("1.txt");
  TMeasureFile first(out);  // as a sweep that is under way holds it
  first.WriteLine("thick");
  const auto r = RunCli("sweep --quiet --from 0.32 -o " + out);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "ringjump-cli: Cannot write '" + out + "': another measurement is writing it\n");
  EXPECT_EQ(ReadAll(out), "thick\r\n");
}

#ifndef _WIN32
TEST_F(SweepFiles, AClosedStderrDoesNotLandInTheFile) {
  const std::string out = Path("1.txt");
  const auto r = test::RunScript("\"$CLI\" sweep --from 0.16 --damp 20000 -o " + out + " 2>&-; echo $? >\"$STATUS\"");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReadAll(out), "thick\tbend\tdamp\tlength\tweight\theigth\r\n");
}

TEST_F(SweepFiles, NoThreadForTheRunsLeavesTheFileAlone) {
  // A stack size limit this large makes every new thread's stack too big to map.
  const std::string out = Path("1.txt");
  std::ofstream(out) << "an older result\n";
  const auto r = test::RunScript("ulimit -s 1000000000 && \"$CLI\" sweep --quiet --from 0.16 --damp 20000 -o " + out +
                                 " 2>\"$ERR\"; echo $? >\"$STATUS\"");
  if (r.err.find("run 1 (length") != std::string::npos) GTEST_SKIP() << "this system starts the threads even so";
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.starts_with("ringjump-cli: cannot start a thread for the runs: ")) << r.err;
  EXPECT_EQ(ReadAll(out), "an older result\n");
}

struct StopCase {
  const char* signal;
  int status;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.signal; }

class StopSignals : public test::ScratchFolder<testing::TestWithParam<StopCase>> {};

// Sent by timeout, schedulers and a closing terminal: the sweep ends as after
// a Ctrl-C, with its closing line, and with the signal's own status.
TEST_P(StopSignals, EndTheSweepLikeACtrlC) {
  const std::string out = Path("1.txt");
  // Signal once the header is in the file; twice, as timeout does.
  const auto r = test::RunScript("\"$CLI\" sweep --quiet --jobs 1 -o " + out +
                                 " 2>\"$ERR\" & pid=$!; "
                                 "while [ ! -s " +
                                 out +
                                 " ]; do sleep 0.01; done; "
                                 "kill -" +
                                 GetParam().signal + " $pid; kill -" + GetParam().signal +
                                 " $pid; "
                                 "wait $pid; echo $? >\"$STATUS\"");
  EXPECT_EQ(r.code, GetParam().status);
  EXPECT_NE(r.err.find("interrupted after"), std::string::npos) << r.err;
  const auto lines = CrLfLines(ReadAll(out));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, StopSignals, testing::Values(StopCase{"TERM", 143}, StopCase{"HUP", 129}));
#endif

#ifndef _WIN32
TEST_F(SweepFiles, InterruptLeavesTheFinishedRowsIntact) {
  // Interrupt once a first row is in the file (the runs of a batch of rings
  // may end together).
  const std::string out = Path("1.txt");
  const std::string script = "env LC_ALL=C " + std::string(RINGJUMP_CLI) + " sweep --quiet --jobs 1 -o " + out + " 2>" +
                             Path("err") +
                             " & pid=$!; "
                             "until grep -q 500 " +
                             out +
                             " 2>/dev/null; do sleep 0.05; done; "
                             "kill -INT $pid; wait $pid; echo $? >" +
                             Path("status");
  ASSERT_EQ(std::system(("sh -c '" + script + "'").c_str()), 0);
  EXPECT_EQ(ReadAll(Path("status")), "130\n");
  EXPECT_NE(ReadAll(Path("err")).find("interrupted after"), std::string::npos);
  const auto lines = CrLfLines(ReadAll(out));
  ASSERT_GE(lines.size(), 3u);
  ASSERT_LT(lines.size(), 38u);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 6) << lines[i];
    EXPECT_EQ(lines[i].find("NaN"), std::string::npos);
  }
  EXPECT_EQ(lines.back(), "");
}
#endif

TEST(Run, NamesThePressOrItsNumber) {
  // No load: the ring is not pressed and never lifts off, whichever way the
  // load press is asked for.
  const auto byName = RunCli("run --length 0.5 --weight 0 --mode load --table -");
  const auto byNumber = RunCli("run --length 0.5 --weight 0 --mode 0 --table -");
  EXPECT_EQ(byName.code, 0);
  EXPECT_EQ(byName.out, byNumber.out);
  EXPECT_NE(byName.out.find(",0,0,"), std::string::npos) << byName.out;  // weight 0, mode 0
}

TEST(Run, NeedsALengthAndReadsTheLocale) {
  EXPECT_EQ(RunCli("run").code, 2);
  const auto r = RunCli("run --length 0.32", "LC_ALL=de_DE.UTF-8");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("'0.32' is not a valid floating point value"), std::string::npos);
  const auto fault = RunCli("run --length 0.16 --damp 20000");
  EXPECT_EQ(fault.code, 1);
  EXPECT_EQ(fault.out, "");
  EXPECT_TRUE(fault.err.starts_with("ringjump-cli: length 0.16 m: ")) << fault.err;
  EXPECT_TRUE(NamesAFault(fault.err)) << fault.err;
  EXPECT_TRUE(fault.err.ends_with(" s of the press\n")) << fault.err;
}

}  // namespace
}  // namespace ringjump
