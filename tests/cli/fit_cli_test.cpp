// The fit command as a user runs it: measured files that cannot be fitted
// refused before any run, a fit's table and record, and its rerun.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_cli.h"
#include "scratch_folder.h"

namespace ringjump {
namespace {

using test::ReadAll;
using test::RunCli;

// Rings that run in a tenth of a second (see tests/study/fit_test.cpp).
const std::string kQuick = " --set mode=load --set weight=1 --set nodes=20 --set dt=4e-6 --set press_time=0.3";

struct UsageCase {
  const char* measured;  // the measured file's text
  std::string args;
  const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.args; }

class FitUsage : public test::ScratchFolder<testing::TestWithParam<UsageCase>> {};

// Nothing runs and nothing is written but the measured file: the problem is
// refused first, as a usage error that names what is wrong and where.
TEST_P(FitUsage, IsRefusedBeforeAnyRun) {
  std::ofstream(Path("m.csv"), std::ios::binary) << GetParam().measured;
  const std::string& args = GetParam().args;
  const std::string table = args.find("--table") == std::string::npos ? " --table out.csv" : "";
  const auto r = RunCli("fit m.csv --quiet" + table + kQuick + " " + args, "LC_ALL=C", dir_);
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

const char* const kTwoRows = "length,apex\n0.3,0.4\n0.32,0.5\n";
const std::string kFree = " --measured apex --as apex_sim_m --free bend=0.05:0.3";

INSTANTIATE_TEST_SUITE_P(
    Cases, FitUsage,
    testing::Values(
        UsageCase{kTwoRows, "--measured height --free bend=0.05:0.3", "m.csv:1: no column 'height'"},
        UsageCase{kTwoRows, "--measured apex:s --as apex_sim_m --free bend=0.05:0.3", "m.csv:1: no column 's'"},
        UsageCase{"length,apex\n0.3,0.4\n0.32,abc\n", kFree, "m.csv:3: 'abc' in column 'apex' is not a number"},
        UsageCase{"length,apex,s\n0.3,0.4,0.01\n0.32,0.5,0\n", "--measured apex:s --as apex_sim_m --free bend=0.05:0.3",
                  "m.csv:3: '0' in column 's'"},
        UsageCase{"length,apex\n0.3,0.4\n0.32\n", kFree, "m.csv:3: 1 fields where the header has 2"},
        UsageCase{"length,apex\n0.3,0.4\n-0.32,0.5\n", kFree, "m.csv:3: column 'length'"},
        UsageCase{"length,stiffness,apex\n0.3,1,0.4\n", kFree, "'stiffness' is neither a parameter"},
        UsageCase{"length,apex\n0.3,0.4\n", kFree + " --free dissip=100:900", "1 measured rows cannot pin down 2"},
        UsageCase{kTwoRows, "--measured apex --as apex_sim_m --free bend=0.3:0.05", "bend: the bounds 0.3:0.05"},
        UsageCase{kTwoRows, kFree + " --start bend=0.5", "bend: the start 0.5 is not within 0.05:0.3"},
        UsageCase{kTwoRows, kFree + " --start dissip=3", "a start for dissip, which is not free"},
        UsageCase{kTwoRows, kFree + " --free bend=0.1:0.2", "bend is free twice"},
        UsageCase{kTwoRows, kFree + " --set bend=0.2", "bend is both free and fixed"},
        UsageCase{"length,bend,apex\n0.3,0.1,0.4\n0.32,0.1,0.5\n", kFree, "bend is a column of the measurements"},
        UsageCase{kTwoRows, "--measured apex --as apex_sim_m --free load=0:1", "load cannot be free"},
        UsageCase{kTwoRows, "--measured apex --as nothing --free bend=0.05:0.3", "'nothing' is no result column"},
        UsageCase{kTwoRows, "--measured apex --as liftoff_time_s --free bend=0.05:0.3", "no slope to fit by"},
        UsageCase{"apex\n0.4\n0.5\n", kFree, "no ring length"},
        UsageCase{kTwoRows, kFree + " --table m.csv", "the measured file"}));

class FitCli : public test::ScratchFolder<> {};

// A fit with sigmas in a comma-decimal file: its table has a row per
// measurement at the best point, its record lets rerun give the same bytes,
// and an edited measured file is refused by the rerun.
TEST_F(FitCli, RerunOfAFitGivesItsTableAgain) {
  std::ofstream(Path("m.csv"), std::ios::binary) << "\xEF\xBB\xBF# a BOM, a comment and comma decimals\n"
                                                    "length_m;apex;s\n0,30;0,41;0,005\n0,34;0,58;0,005\n";
  const auto fit = RunCli(
      "fit m.csv --quiet --measured apex:s --as apex_sim_m --free bend=0.05:0.3 --jobs 3 --table out.csv" + kQuick,
      "LC_ALL=C", dir_);
  ASSERT_EQ(fit.code, 0) << fit.err;
  EXPECT_NE(fit.out.find("bend 0.1"), std::string::npos) << fit.out;
  EXPECT_NE(fit.out.find("converged"), std::string::npos) << fit.out;
  const std::string table = ReadAll(dir_ / "out.csv");
  EXPECT_EQ(table.substr(0, table.find("\r\n")),
            "line,length_m,bend_n_m,apex_sim_m,apex_sim_m_sigma,apex_sim_m_model,apex_sim_m_residual,"
            "normalised_residual,status");
  EXPECT_NE(table.find("\r\n3,0.3,"), std::string::npos) << table;  // the file's third line, its first measurement
  EXPECT_NE(table.find("\r\n4,0.34,"), std::string::npos) << table;

  // One worker or three: the same table, byte for byte.
  const auto one = RunCli(
      "fit m.csv --quiet --measured apex:s --as apex_sim_m --free bend=0.05:0.3 --jobs 1 "
      "--table one.csv" +
          kQuick,
      "LC_ALL=C", dir_);
  ASSERT_EQ(one.code, 0) << one.err;
  EXPECT_EQ(ReadAll(dir_ / "one.csv"), table);
  EXPECT_EQ(one.out, fit.out);

  const auto again = RunCli("rerun out.json --check --quiet", "LC_ALL=C", dir_);
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("byte for byte"), std::string::npos) << again.out;

#ifdef RINGJUMP_PLOTS
  // The fit drawn: the measurements, the model over a grid of runs, the residuals.
  const auto plot = RunCli("plot out.csv -o fit.svg", "-u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C", dir_);
  ASSERT_EQ(plot.code, 0) << plot.err;
  const std::string svg = ReadAll(dir_ / "fit.svg");
  EXPECT_NE(svg.find("model at the best fit: bend 0.1"), std::string::npos);
  EXPECT_NE(svg.find("residual / sigma"), std::string::npos);
#endif

  std::ofstream(Path("m.csv"), std::ios::binary | std::ios::app) << "0,36;0,7;0,005\n";
  const auto edited = RunCli("rerun out.json --check --quiet", "LC_ALL=C", dir_);
  EXPECT_EQ(edited.code, 2) << edited.err;
  EXPECT_NE(edited.err.find("is not the measured file the fit was made of"), std::string::npos) << edited.err;
}

#ifndef _WIN32
// Ctrl-C during the search keeps the best point so far: the record says
// interrupted, with the values of the iteration that had finished.
TEST_F(FitCli, InterruptKeepsTheBestPointSoFar) {
  std::ofstream(Path("m.csv"), std::ios::binary)
      << "length,apex_sim_m\n0.30,0.37\n0.32,0.41\n0.34,0.49\n0.36,0.60\n0.38,0.75\n";
  const auto stopped = test::RunScript(
      "cd " + dir_.string() +
      " && \"$CLI\" fit m.csv --measured apex_sim_m --jobs 2 --free bend=0.05:0.3 --free dissip=100:2000 " +
      "--start bend=0.1 --start dissip=800 --table out.csv" + kQuick +
      " 2>\"$ERR\" & pid=$!; "
      "while kill -0 $pid 2>/dev/null && ! grep -q \"iteration 1,\" \"$ERR\" 2>/dev/null; do sleep 0.02; done; "
      "kill -INT $pid; wait $pid; echo $? >\"$STATUS\"");
  EXPECT_EQ(stopped.code, 130) << stopped.err;
  const std::string record = ReadAll(dir_ / "out.json");
  EXPECT_NE(record.find("\"status\": \"interrupted\""), std::string::npos) << record;
  EXPECT_NE(record.find("\"best\""), std::string::npos) << record;
}
#endif

}  // namespace
}  // namespace ringjump
