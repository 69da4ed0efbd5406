// Studies of given and sampled points, and the sensitivity analysis, as a
// user runs them: the design's strata, the same table every way it is run
// (threads, shards and merge, an interrupt and --resume, rerun), the points
// run as given, the files refused with file, line and column, and a
// parameter that does not act coming out with no index.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "formats/delimited.h"
#include "formats/run_record.h"
#include "formats/sensitivity_table.h"
#include "run_cli.h"
#include "scratch_folder.h"
#include "text/number_text.h"

namespace ringjump {
namespace {

using test::ReadAll;
using test::RunCli;

class DesignCli : public test::ScratchFolder<> {
 protected:
  test::CliResult Cli(const std::string& args) const { return RunCli(args, "LC_ALL=C", dir_.string()); }
};

// A column of a table, as numbers.
std::vector<double> ColumnOf(const std::string& table, const std::string& name) {
  const TDelimitedFile d = ReadDelimited(table, ',');
  const std::size_t at = Column(d, name);
  std::vector<double> out;
  for (const TDelimitedRecord& r : d.Records) out.push_back(ParseDecimal(r.Fields[at], ".").value_or(std::nan("")));
  return out;
}

std::size_t Strata(const std::vector<double>& values, double lo, double hi, std::size_t n) {
  std::set<long> strata;
  for (double v : values) strata.insert(static_cast<long>(std::floor((v - lo) / (hi - lo) * static_cast<double>(n))));
  return strata.size();
}

TEST_F(DesignCli, ALatinHypercubePutsOnePointInEachStratum) {
  const auto r = Cli(
      "study --quiet --sample lhs:64 --seed 7 --range bend=0.1:0.18 --range dissip=300:800 --set length=0.5 --table "
      "t.csv");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Strata(ColumnOf(Path("t.csv"), "bend_n_m"), 0.1, 0.18, 64), 64U);
  EXPECT_EQ(Strata(ColumnOf(Path("t.csv"), "dissip_pa_s"), 300, 800, 64), 64U);
  for (double length : ColumnOf(Path("t.csv"), "length_m")) EXPECT_EQ(length, 0.5);
  const TReadRecord record = ReadRunRecord(Path("t.json"));
  ASSERT_TRUE(record.Info.Study && record.Info.Study->Design);
  EXPECT_EQ(record.Info.Study->Design->Seed, 7U);
}

#ifndef _WIN32
// However it is run, a design's table is the same bytes: on one thread or
// several, in shards merged, stopped and resumed, rerun from its record.
TEST_F(DesignCli, TheSameTableEveryWayItIsRun) {
  const std::string design = "--sample lhs:6 --seed 7 --range bend=0.1:0.18 --range dissip=300:800 --set length=0.32";
  ASSERT_EQ(Cli("study --quiet --jobs 3 " + design + " --table full.csv").code, 0);
  const std::string full = ReadAll(Path("full.csv"));
  ASSERT_EQ(Cli("study --quiet --jobs 1 " + design + " --table one.csv").code, 0);
  EXPECT_EQ(ReadAll(Path("one.csv")), full);

  ASSERT_EQ(Cli("study --quiet " + design + " --shard 1/2 --table a.csv").code, 0);
  ASSERT_EQ(Cli("study --quiet " + design + " --shard 2/2 --table b.csv").code, 0);
  ASSERT_EQ(Cli("merge all.csv a.csv b.csv").code, 0);
  EXPECT_EQ(ReadAll(Path("all.csv")), full);

  // (cd first, on its own: "cd && cmd &" would leave the loop below in the old folder.)
  const auto killed = test::RunScript("cd " + dir_.string() + "; \"$CLI\" study --quiet --jobs 1 " + design +
                                      " --table part.csv 2>\"$ERR\" & pid=$!; "
                                      "while [ \"$(cat part.csv 2>/dev/null | wc -l)\" -lt 2 ]; do sleep 0.02; done; "
                                      "kill -TERM $pid; wait $pid; echo $? >\"$STATUS\"");
  EXPECT_EQ(killed.code, 143) << killed.err;
  EXPECT_LT(ReadAll(Path("part.csv")).size(), full.size());
  // Another seed is another design: it does not resume into this table.
  const auto other =
      Cli("study --quiet --resume --sample lhs:6 --seed 8 --range bend=0.1:0.18 --range "
          "dissip=300:800 --set length=0.32 --table part.csv");
  EXPECT_EQ(other.code, 2);
  EXPECT_NE(other.err.find("another plan"), std::string::npos) << other.err;
  ASSERT_EQ(Cli("study --quiet --resume " + design + " --table part.csv").code, 0);
  EXPECT_EQ(ReadAll(Path("part.csv")), full);

  const auto same = Cli("rerun --quiet --check full.json");
  EXPECT_EQ(same.code, 0) << same.err << same.out;
}
#endif

// Points run exactly as given, in their order, the rest as fixed; a plan
// file's points and [sample] are the same studies as the command line's.
TEST_F(DesignCli, PointsRunAsGivenFromAFileOrAPlan) {
  std::ofstream(Path("pts.csv")) << "\xEF\xBB\xBF# three rings\nbend;dissip_pa_s;mode\n0,12;400;load\n"
                                    "0,1;300;disforce\n0,14;350;1\n";
  ASSERT_EQ(Cli("study --quiet --points pts.csv --set length=0.32 --table p.csv").code, 0);
  EXPECT_EQ(ColumnOf(Path("p.csv"), "bend_n_m"), (std::vector<double>{0.12, 0.1, 0.14}));
  EXPECT_EQ(ColumnOf(Path("p.csv"), "dissip_pa_s"), (std::vector<double>{400, 300, 350}));
  EXPECT_EQ(ColumnOf(Path("p.csv"), "mode"), (std::vector<double>{0, 1, 1}));
  EXPECT_EQ(ColumnOf(Path("p.csv"), "run"), (std::vector<double>{0, 1, 2}));

  std::ofstream(Path("p.toml")) << "table = \"q.csv\"\n"
                                   "points = [{bend = 0.12, dissip = 400, mode = \"load\"}, "
                                   "{bend = 0.1, dissip = 300, mode = \"disforce\"}, "
                                   "{bend = 0.14, dissip = 350, mode = 1}]\n[set]\nlength = 0.32\n";
  ASSERT_EQ(Cli("study --quiet p.toml").code, 0);
  // (The plan file names its points' parameters in its own order: the rows' values are the same.)
  for (const char* column : {"bend_n_m", "dissip_pa_s", "mode", "apex_sim_m"})
    EXPECT_EQ(ColumnOf(Path("q.csv"), column), ColumnOf(Path("p.csv"), column)) << column;

  std::ofstream(Path("s.toml")) << "table = \"s.csv\"\n[set]\nlength = 0.32\n[sample]\ndesign = \"lhs:3\"\nseed = 7\n"
                                   "ranges = [\"bend=0.1:0.18\"]\n";
  ASSERT_EQ(Cli("study --quiet s.toml").code, 0);
  ASSERT_EQ(Cli("study --quiet --sample lhs:3 --seed 7 --range bend=0.1:0.18 --set length=0.32 --table c.csv").code, 0);
  EXPECT_EQ(ColumnOf(Path("s.csv"), "apex_sim_m"), ColumnOf(Path("c.csv"), "apex_sim_m"));
  EXPECT_EQ(ColumnOf(Path("s.csv"), "bend_n_m"), ColumnOf(Path("c.csv"), "bend_n_m"));
}

// Pressed by the DisForce, the load's mass does not act: its runs with the
// weight from B are bit for bit those from A, and both its indices are 0.
// The same indices come from shards merged and resumed.
TEST_F(DesignCli, AParameterThatDoesNotActHasNoIndex) {
  const std::string args =
      "sensitivity --quiet --range weight=100:900 --range bend=0.1:0.18 --n 8 --set length=0.32 --set mode=disforce "
      "--of apex_sim_m,efficiency";
  const auto r = Cli(args + " --table runs.csv");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<double> apex = ColumnOf(Path("runs.csv"), "apex_sim_m");
  ASSERT_EQ(apex.size(), 8U * 4);
  for (std::size_t j = 0; j < 8; ++j) EXPECT_EQ(apex[j * 4 + 2], apex[j * 4]) << "sample " << j;
  const std::vector<TIndexRow> rows = ReadSensitivityTable(Path("runs-indices.csv"));
  ASSERT_EQ(rows.size(), 4U);
  for (const TIndexRow& row : rows) {
    EXPECT_EQ(row.Samples, 8U);
    EXPECT_EQ(row.Status, "ok");
    if (row.Parameter != "weight") continue;
    EXPECT_EQ(row.Index.First, 0.0) << row.Output;
    EXPECT_EQ(row.Index.Total, 0.0) << row.Output;
  }
  EXPECT_NE(r.out.find("apex_sim_m: 8 samples, 0 left out"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(Path("runs-indices.json")));

  ASSERT_EQ(Cli(args + " --table a.csv --shard 1/2").code, 0);
  ASSERT_EQ(Cli(args + " --table b.csv --shard 2/2").code, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("a-indices.csv")));
  ASSERT_EQ(Cli("merge m.csv a.csv b.csv").code, 0);
  ASSERT_EQ(Cli(args + " --table m.csv --resume").code, 0);
  EXPECT_EQ(ReadAll(Path("m-indices.csv")), ReadAll(Path("runs-indices.csv")));
#ifdef RINGJUMP_PLOTS
  const auto plot = Cli("plot runs-indices.csv -o indices.png");
  EXPECT_EQ(plot.code, 0) << plot.err;
  EXPECT_TRUE(std::filesystem::exists(Path("indices.png")));
#endif
}

// Rings that fault inside the ranges: their samples are left out whole and
// counted, and beyond the share allowed the indices say they are unreliable.
TEST_F(DesignCli, SamplesWithoutAJumpAreLeftOutAndCounted) {
  const std::string args =
      "sensitivity --quiet --range dissip=500:12000 --range bend=0.1:0.14 --set length=0.16 --n 8 --table f.csv";
  const auto r = Cli(args);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<TIndexRow> rows = ReadSensitivityTable(Path("f-indices.csv"));
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].Samples, 8U);
  EXPECT_EQ(rows[0].LeftOut, 3U);
  EXPECT_EQ(rows[0].RunsWithoutValue, 6U);
  EXPECT_EQ(rows[0].Status, "unreliable");
  EXPECT_NE(r.out.find("3 left out (6 runs made no jump)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("unreliable"), std::string::npos) << r.out;
  // With a larger share allowed, the same indices are not marked.
  ASSERT_EQ(Cli(args + " --resume --max-left-out 0.5").code, 0);
  EXPECT_EQ(ReadSensitivityTable(Path("f-indices.csv"))[0].Status, "ok");
}

struct UsageCase {
  std::string files;  // "NAME=TEXT" written first, in the folder
  std::string args;
  const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.args; }

class DesignUsage : public test::ScratchFolder<testing::TestWithParam<UsageCase>> {};

// Nothing runs and no table is written: the points or the design are refused first.
TEST_P(DesignUsage, IsRefusedBeforeAnythingRuns) {
  const UsageCase& c = GetParam();
  if (!c.files.empty()) {
    const std::size_t eq = c.files.find('=');
    std::ofstream(dir_ / c.files.substr(0, eq), std::ios::binary) << c.files.substr(eq + 1);
  }
  const auto r = RunCli(c.args, "LC_ALL=C", dir_.string());
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "t.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesignUsage,
    testing::Values(
        UsageCase{"p.csv=bend,stiffness\n0.1,2\n", "study --points p.csv --table t.csv",
                  "p.csv:1: column 'stiffness' is no parameter"},
        UsageCase{"p.csv=bend,dissip\n0.1,300\n0.12,\n", "study --points p.csv --table t.csv",
                  "p.csv:3: column 'dissip': no value"},
        UsageCase{"p.csv=bend,dissip\n0.1,300\n0.12\n", "study --points p.csv --table t.csv", "p.csv:3"},
        UsageCase{"p.csv=bend,dissip\n0.1,300\n0.12,-5\n", "study --points p.csv --table t.csv",
                  "p.csv:3: column 'dissip': dissip: -5 is not at least 0"},
        UsageCase{"p.csv=bend,bend_n_m\n0.1,0.1\n", "study --points p.csv --table t.csv", "bend is given twice"},
        UsageCase{"p.csv=bend\n", "study --points p.csv --table t.csv", "no points, only the header"},
        UsageCase{"p.csv=bend\n0.1\n", "study --points p.csv --set bend=0.2 --table t.csv",
                  "bend: both given by the points and fixed"},
        UsageCase{"p.csv=bend\n0.1\n", "study --points p.csv --vary dissip=1,2 --table t.csv", "either axes or points"},
        UsageCase{"", "study --sample lhs:8 --range bend=0.1:0.2 --table t.csv", "needs a seed"},
        UsageCase{"", "study --sample sobol:8 --seed 1 --range bend=0.1:0.2 --table t.csv", "takes no seed"},
        UsageCase{"", "study --sample lhs:8 --seed 1 --table t.csv", "at least one range"},
        UsageCase{"", "study --seed 1 --range bend=0.1:0.2 --table t.csv", "--seed belongs to a sampled design"},
        UsageCase{"", "study --sample lhs:8 --seed -1 --range bend=0.1:0.2 --table t.csv", "--seed must be"},
        UsageCase{"", "study --sample grid:8 --seed 1 --range bend=0.1:0.2 --table t.csv", "not lhs:N or sobol:N"},
        UsageCase{"", "study --sample lhs:8 --seed 1 --range nodes=12:40 --table t.csv", "only a real parameter"},
        UsageCase{"", "study --sample lhs:8 --seed 1 --range bend=0.2:0.1 --table t.csv", "from a lower value"},
        UsageCase{"s.toml=table = \"t.csv\"\n[sample]\ndesign = \"lhs:4\"\nranges = [\"bend=0.1:0.2\"]\n",
                  "study s.toml", "s.toml:2: a Latin hypercube needs a seed"},
        UsageCase{"s.toml=table = \"t.csv\"\npoints = [{bend = 0.1}, {dissip = 3}]\n", "study s.toml",
                  "s.toml:2: points: no bend in this point"},
        UsageCase{"", "sensitivity --range bend=0.1:0.2 --n 4 --of apex --table t.csv",
                  "'apex' is not a result column"},
        UsageCase{"", "sensitivity --range bend=0.1:0.2 --n 4 --of at_rest --table t.csv",
                  "'at_rest' is not a result column"},
        UsageCase{"", "sensitivity --range bend=0.1:0.2 --n 4 --max-left-out 2 --table t.csv", "a share from 0 to 1"},
        UsageCase{"", "sensitivity --n 4 --table t.csv", "--range"},
        UsageCase{"", "sensitivity --range bend=0.1:0.2 --n 0 --table t.csv", "--n must be"},
        UsageCase{"", "sensitivity --range bend=0.1:0.2 --n 4 --table t.csv --indices t.json",
                  "the record of --table"}));

}  // namespace
}  // namespace ringjump
