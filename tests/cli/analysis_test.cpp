// The headless program's jump analysis: the table, its record, the time
// series of a run, other resolutions and the convergence study.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "formats/jump_table.h"
#include "run_cli.h"
#include "scratch_folder.h"

namespace ringjump {
namespace {

using test::ReadAll;
using test::RunCli;

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!text.empty() && text.back() == sep) parts.push_back("");
  return parts;
}

// Lines without their CR LF or LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return lines;
}

using Analysis = test::ScratchFolder<>;

// The table beside 1.txt leaves 1.txt byte for byte as it is; it is CSV with
// the documented header and a point decimal in any locale; the record
// beside it holds what produced it.
TEST_F(Analysis, SweepTableAndRecordBesideAnUnchangedResultFile) {
  const std::string sweep = "sweep --quiet --jobs 2 --from 0,345 --to 0,3 ";
  const auto plain = RunCli(sweep + "-o " + Path("plain.txt"), "LC_ALL=de_DE.UTF-8");
  const auto with = RunCli(sweep + "-o " + Path("with.txt") + " --table " + Path("jumps.csv"), "LC_ALL=de_DE.UTF-8");
  ASSERT_EQ(plain.code, 0) << plain.err;
  ASSERT_EQ(with.code, 0) << with.err;
  EXPECT_EQ(ReadAll(Path("with.txt")), ReadAll(Path("plain.txt")));

  const std::vector<std::string> table = Lines(ReadAll(Path("jumps.csv")));
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(Split(table[0], ','), JumpTableColumns());
  for (int row : {1, 2}) {
    const std::vector<std::string> fields = Split(table[row], ',');
    ASSERT_EQ(fields.size(), JumpTableColumns().size()) << table[row];
    // Every field holds a value, but the ramp's width under the notch law.
    for (std::size_t i = 0; i < fields.size(); ++i)
      EXPECT_EQ(fields[i].empty(), JumpTableColumns()[i] == "ramp_width")
          << JumpTableColumns()[i] << ": " << table[row];
    EXPECT_NE(fields[11].find('.'), std::string::npos);  // apex_sim_m, with a point
    EXPECT_EQ(fields[17], "40");
    EXPECT_EQ(fields[18], "1e-06");
  }
  // The apex estimate of the table is field 7 of the row, to 15 digits.
  std::string field7 = Split(Lines(ReadAll(Path("with.txt")))[2], '\t')[6];
  for (char& c : field7)
    if (c == ',') c = '.';
  EXPECT_NEAR(std::stod(Split(table[2], ',')[10]), std::stod(field7), 1e-14);

  const auto record = nlohmann::json::parse(ReadAll(Path("jumps.json")));
  EXPECT_EQ(record["program"], "ringjump-cli");
  EXPECT_EQ(record["table"], "jumps.csv");
  EXPECT_NE(record["command"].get<std::string>().find("--table"), std::string::npos);
  EXPECT_EQ(record["lengths_m"].size(), 2u);
  EXPECT_EQ(record["arguments"]["dissip_pa_s"], 500.0);
  EXPECT_EQ(record["toggles_at_start"]["load_attached_kg"], 0.0);
  EXPECT_EQ(record["nodes"], 40);
}

// A run's table to standard output, and its time series through press,
// release and flight: every M steps, the locale's separator, the phases in order.
TEST_F(Analysis, RunTableAndTimeSeries) {
  const auto table = RunCli("run --length 0.5 --table -");
  ASSERT_EQ(table.code, 0) << table.err;
  const std::vector<std::string> lines = Lines(table.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], JumpTableHeader() + ",status");
  const std::vector<std::string> fields = Split(lines[1], ',');
  ASSERT_EQ(fields.size(), JumpTableColumns().size() + 1);
  EXPECT_EQ(fields.back(), "ok");
  EXPECT_GE(std::stod(fields[11]), std::stod(fields[10]));  // simulated apex >= estimate

  const auto series = RunCli("run --length 0,5 --trace " + Path("ts.tsv") + " --every 2000", "LC_ALL=de_DE.UTF-8");
  ASSERT_EQ(series.code, 0) << series.err;
  EXPECT_EQ(Split(series.out, '\t').size(), 7u);  // the row of 1.txt still goes to standard output
  const std::vector<std::string> rows = Lines(ReadAll(Path("ts.tsv")));
  ASSERT_GT(rows.size(), 900u);  // 1.5 s of press alone is 750 rows
  EXPECT_EQ(rows[0], "phase\ttime\tsince_release\theight\tvel\test\tke_com\tke_total\tstretch\tbending\tgravity");
  std::string phases;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = Split(rows[i], '\t');
    ASSERT_EQ(f.size(), 11u) << rows[i];
    if (phases.empty() || phases.substr(phases.rfind(' ') + 1) != f[0]) phases += " " + f[0];
  }
  EXPECT_EQ(phases, " press release flight");
  EXPECT_EQ(Split(rows[1], '\t')[1].substr(0, 6), "0,0019");  // 2000 steps of 1 us, summed
}

// Another resolution changes the results, the default written out does not.
TEST_F(Analysis, ResolutionOptions) {
  const auto plain = RunCli("run --length 0.32");
  const auto explicitDefault = RunCli("run --length 0.32 --nodes 40 --dt 1e-6");
  const auto finer = RunCli("run --length 0.32 --nodes 80 --dt 5e-7");
  ASSERT_EQ(finer.code, 0) << finer.err;
  EXPECT_EQ(explicitDefault.out, plain.out);
  EXPECT_NE(finer.out, plain.out);
  EXPECT_EQ(RunCli("trace --steps 2000 --every 1000 --nodes 40 --dt 1e-6").out,
            RunCli("trace --steps 2000 --every 1000").out);
  // A window tick's worth of simulated time is the same at half the step.
  const std::vector<std::string> half = Lines(RunCli("trace --steps 1000 --every 1000 --dt 5e-7").out);
  ASSERT_EQ(half.size(), 2u);
  EXPECT_EQ(Split(half[1], '\t')[0].substr(0, 8), "0.000500");
}

// Two node counts and one step: the table of both runs, the relative
// change to the finer, and no Richardson estimate from two resolutions.
TEST_F(Analysis, ConvergeReportsEveryCombination) {
  const auto r = RunCli("converge --length 1.195 --nodes 20,40 --dt 2e-6 --jobs 2 --table " + Path("c.csv"));
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Split(lines[0], '\t')[0], "nodes");
  EXPECT_EQ(Split(lines[1], '\t')[0], "20");
  EXPECT_EQ(Split(lines[2], '\t')[0], "40");
  EXPECT_FALSE(Split(lines[1], '\t')[6].empty());  // apex_est against 40 nodes
  EXPECT_TRUE(Split(lines[2], '\t')[6].empty());   // nothing finer
  EXPECT_NE(r.out.find("no estimate (needs three resolutions)"), std::string::npos);
  EXPECT_EQ(Lines(ReadAll(Path("c.csv"))).size(), 3u);
}

}  // namespace
}  // namespace ringjump
