// The study command as a user runs it: plans from the command line and from
// files, faults as rows, interrupts and --resume, shards and merge, rerun.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/run_record.h"
#include "formats/study_input.h"
#include "run_cli.h"
#include "scratch_folder.h"

namespace ringjump {
namespace {

using test::ReadAll;
using test::RunCli;

// A study run in the test's own folder.
class StudyCli : public test::ScratchFolder<> {
 protected:
  test::CliResult Study(const std::string& args) const { return RunCli("study --quiet " + args, "LC_ALL=C", dir_); }
};

// Six short runs.
const std::string kPlan = "--vary length=0.42:0.32:-0.05 --vary bend=0.1,0.14";

// The rows of a study's table, read with the plan of its record.
std::vector<TStudyRow> Rows(const std::filesystem::path& table) {
  return ReadStudyRows(table, StudyLayout(JumpLayout()), *ReadRunRecord(RecordPathFor(table)).Info.Study);
}

std::vector<std::string> Statuses(const std::filesystem::path& table) {
  std::vector<std::string> out;
  for (const TStudyRow& r : Rows(table)) out.emplace_back(StatusName(r.Status));
  return out;
}

struct UsageCase {
  std::string args;
  const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.args; }

class StudyUsage : public test::ScratchFolder<testing::TestWithParam<UsageCase>> {};

// Nothing runs and nothing is written: the plan is refused first.
TEST_P(StudyUsage, IsRefusedBeforeAnythingRuns) {
  const auto r = RunCli("study " + GetParam().args, "LC_ALL=C", dir_.string());
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StudyUsage,
    testing::Values(UsageCase{"--vary stiffness=1,2 --table t.csv", "'stiffness' is no parameter of a study"},
                    UsageCase{"--vary bend= --table t.csv", "bend: no values"},
                    UsageCase{"--vary bend=1:1000:1 --vary dissip=1:1001:1 --table t.csv", "more than 1000000"},
                    UsageCase{"--vary bend=0.1,0.2 --set bend=0.3 --table t.csv", "bend: both varied and fixed"},
                    UsageCase{"--set nodes=41 --table t.csv", "nodes: 41 is not an even whole number"},
                    UsageCase{"--vary bend=0.1,0.2", "--table"}, UsageCase{"--vary bend=0.1 --table -", "a file"},
                    UsageCase{"--vary bend=0.1 --table t.csv --shard 3/2", "--shard must be K/N"},
                    UsageCase{"missing.toml --table t.csv", "missing.toml"}));

// A run that faults is that run's row; the study goes on.
TEST_F(StudyCli, AFaultIsItsRunsRowFromTheCommandLineOrAPlanFile) {
  std::ofstream(Path("plan.toml")) << "table = \"f.csv\"\n[set]\nlength = 0.16\n[[vary]]\nname = \"dissip\"\n"
                                      "values = [500, 20000, 800]\n";
  for (const std::string& args :
       {std::string("--set length=0.16 --vary dissip=500,20000,800 --table f.csv"), std::string("plan.toml")}) {
    std::filesystem::remove(Path("f.csv"));
    const auto r = Study(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Statuses(Path("f.csv")), (std::vector<std::string>{"ok", "fault:overflow", "ok"})) << args;
    const TReadRecord record = ReadRunRecord(Path("f.json"));
    ASSERT_TRUE(record.Info.Summary);
    EXPECT_TRUE(record.Info.Summary->Completed);
    EXPECT_EQ(record.Info.Summary->Counts[static_cast<std::size_t>(TRunStatus::FaultOverflow)], 1u);
    EXPECT_EQ(record.Info.Study->Runs(), 3u);
  }
}

#ifndef _WIN32
// Stopped after its first row and resumed, a study's table is the one it
// would have written uninterrupted, byte for byte; a different plan does not
// resume into it.
TEST_F(StudyCli, ResumeAfterSigtermEqualsUninterrupted) {
  ASSERT_EQ(Study(kPlan + " --jobs 2 --table full.csv").code, 0);
  const auto killed = test::RunScript("cd " + dir_.string() + " && \"$CLI\" study --quiet --jobs 1 " + kPlan +
                                      " --table part.csv 2>\"$ERR\" & pid=$!; "
                                      "while [ \"$(cat " +
                                      Path("part.csv") +
                                      " 2>/dev/null | wc -l)\" -lt 2 ]; do sleep 0.02; done; "
                                      "kill -TERM $pid; wait $pid; echo $? >\"$STATUS\"");
  EXPECT_EQ(killed.code, 143) << killed.err;
  EXPECT_NE(killed.err.find("--resume goes on"), std::string::npos) << killed.err;
  const std::string part = ReadAll(Path("part.csv"));
  EXPECT_LT(part.size(), ReadAll(Path("full.csv")).size());
  const TReadRecord interrupted = ReadRunRecord(Path("part.json"));
  ASSERT_TRUE(interrupted.Info.Summary);
  EXPECT_FALSE(interrupted.Info.Summary->Completed);

  // A row cut short by a harder kill is dropped, not kept.
  std::ofstream(Path("part.csv"), std::ios::app | std::ios::binary) << "3,0.37,0.1";
  const auto other = Study("--resume --vary length=0.42:0.32:-0.05 --table part.csv");
  EXPECT_EQ(other.code, 2);
  EXPECT_NE(other.err.find("another plan"), std::string::npos) << other.err;

  ASSERT_EQ(Study(kPlan + " --jobs 2 --resume --table part.csv").code, 0);
  EXPECT_EQ(ReadAll(Path("part.csv")), ReadAll(Path("full.csv")));
  EXPECT_TRUE(ReadRunRecord(Path("part.json")).Info.Summary->Completed);
}

// The shards of a study, run by GNU parallel as the guide shows, merge into
// the unsharded table byte for byte; rerun --check finds the table the same,
// and finds a changed one changed.
TEST_F(StudyCli, ShardsMergeAndRerunReproduceTheTable) {
  ASSERT_EQ(Study(kPlan + " --jobs 2 --table full.csv").code, 0);
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
  const auto sharded =
      test::RunScript("cd " + dir_.string() + " && parallel --halt now,fail=1 \"$CLI\" study --quiet " + kPlan +
                      " --jobs 1 --shard {}/3 --table shard-{}.csv ::: 1 2 3 2>\"$ERR\"; "
                      "echo $? >\"$STATUS\"");
  ASSERT_EQ(sharded.code, 0) << sharded.err;
  const auto merged = RunCli("merge all.csv shard-1.csv shard-2.csv shard-3.csv", "LC_ALL=C", dir_.string());
  ASSERT_EQ(merged.code, 0) << merged.err;
  EXPECT_EQ(ReadAll(Path("all.csv")), ReadAll(Path("full.csv")));
  EXPECT_EQ(ReadRunRecord(Path("all.json")).Info.Summary->Rows(), 6u);

  const auto incomplete = RunCli("merge some.csv shard-1.csv shard-3.csv", "LC_ALL=C", dir_.string());
  EXPECT_EQ(incomplete.code, 2);
  EXPECT_NE(incomplete.err.find("shard 2/3 is missing"), std::string::npos) << incomplete.err;

  const auto same = RunCli("rerun --quiet --check full.json", "LC_ALL=C", dir_.string());
  EXPECT_EQ(same.code, 0) << same.err;
  EXPECT_NE(same.out.find("byte for byte"), std::string::npos) << same.out;
  // A changed value in the recorded table.
  std::string table = ReadAll(Path("full.csv"));
  table.replace(table.find(",0.37,0.1,"), 10, ",0.37,0.2,");
  std::ofstream(Path("full.csv"), std::ios::binary) << table;
  const auto changed = RunCli("rerun --quiet --check full.json --table again.csv", "LC_ALL=C", dir_.string());
  EXPECT_EQ(changed.code, 1);
  EXPECT_NE(changed.out.find("differs from"), std::string::npos) << changed.out;
}
#endif

// A study's files edited after the study (by hand, a script, a spreadsheet)
// are refused before anything runs or is written, naming the file and what
// is amiss: rerun, merge, --resume and plot read them as strictly as the
// command line reads what it is typed.
TEST_F(StudyCli, EditedFilesAreRefusedBeforeAnythingRuns) {
  ASSERT_EQ(Study(kPlan + " --jobs 2 --table full.csv").code, 0);
  ASSERT_EQ(Study(kPlan + " --jobs 1 --shard 1/2 --table a.csv").code, 0);
  ASSERT_EQ(Study(kPlan + " --jobs 1 --shard 2/2 --table b.csv").code, 0);
  const std::string full = ReadAll(Path("full.csv")), fullRecord = ReadAll(Path("full.json"));
  const std::string shard = ReadAll(Path("a.csv")), shardRecord = ReadAll(Path("a.json"));
  const struct {
    const char* file;  // edited: in it the first `from` becomes `to`
    std::string from, to;
    std::string command;
    const char* message;
  } cases[] = {
      {"a.json", "\"count\": 2", "\"count\": 0", "rerun --quiet a.json --table again.csv",
       "study.shard.count: 0 is not"},
      {"a.json", "\"count\": 2", "\"count\": 0", "merge m.csv a.csv b.csv", "study.shard.count: 0 is not"},
      {"a.json", "\"index\": 1", "\"index\": 3", "merge m.csv a.csv b.csv", "study.shard.index: 3 is not"},
      {"full.json", "\"nodes\": 40.0", "\"nodes\": 400.0", "rerun --quiet full.json --table again.csv",
       "the step is unstable at 400 nodes"},
      {"full.json", "\"fixed\": {", "\"fixed\": null, \"x\": {", "rerun --quiet full.json --table again.csv",
       "study.fixed: null is not an object"},
      // kept rows that are not the plan's, or hold no numbers
      {"full.csv", "\r\n0,0.42,", "\r\n0,9.9,", "study --quiet " + kPlan + " --resume --table full.csv",
       "full.csv:2: length_m is '9.9' where run 0 of the plan has '0.42'"},
      {"full.csv", ",40,1e-06,", ",40,x,", "study --quiet " + kPlan + " --resume --table full.csv",
       "full.csv:2: dt_s is 'x'"},
      {"full.csv", ",ok\r\n", ",ok\r\n1,abc\r\n", "study --quiet " + kPlan + " --resume --table full.csv",
       "full.csv:3: 2 fields where the header has"},
      // a shard's rows pass through merge as they are, or not at all
      {"a.csv", "\r\n0,0.42,", "\r\n\"0\",0.42,", "merge m.csv a.csv b.csv", "a.csv:2: a quote or a line end"},
      {"a.csv", "\r\n", "\n", "merge m.csv a.csv b.csv", "a.csv:1: not the header"},
#ifdef RINGJUMP_PLOTS
      {"full.json", "\"count\": 1", "\"count\": 0", "plot full.csv -o p.png", "study.shard.count: 0 is not"},
#endif
  };
  for (const auto& c : cases) {
    std::ofstream(Path("full.csv"), std::ios::binary) << full;
    std::ofstream(Path("full.json"), std::ios::binary) << fullRecord;
    std::ofstream(Path("a.csv"), std::ios::binary) << shard;
    std::ofstream(Path("a.json"), std::ios::binary) << shardRecord;
    std::string text = ReadAll(Path(c.file));
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.file << ": " << c.from;
    text.replace(at, c.from.size(), c.to);
    std::ofstream(Path(c.file), std::ios::binary) << text;
    const std::string edited = ReadAll(Path(c.file));

    const auto r = RunCli(c.command, "LC_ALL=C", dir_.string());
    EXPECT_EQ(r.code, 2) << c.command << " with " << c.to << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << "\n" << r.err;
    // Nothing written: the edited file as it was, no new table.
    EXPECT_EQ(ReadAll(Path(c.file)), edited) << c.command;
    EXPECT_FALSE(std::filesystem::exists(Path("m.csv"))) << c.command;
    EXPECT_FALSE(std::filesystem::exists(Path("again.csv"))) << c.command;
  }
}

// Progress on a standard error that nobody reads any more (a pager or head
// that has quit) stops no study: it runs to its end, its record complete.
TEST_F(StudyCli, ProgressToAClosedPipeEndsNoStudy) {
  ASSERT_EQ(Study(kPlan + " --jobs 1 --table full.csv").code, 0);
  const auto r = test::RunScript("cd " + dir_.string() + " && { \"$CLI\" study --jobs 1 " + kPlan +
                                 " --table piped.csv 2>&1; echo $? >\"$STATUS\"; } | head -c 1 >/dev/null");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ReadAll(Path("piped.csv")), ReadAll(Path("full.csv")));
  EXPECT_NE(ReadAll(Path("piped.json")).find("\"status\": \"complete\""), std::string::npos);
}

// What every kind of record describes runs again into the same table.
TEST_F(StudyCli, RerunReproducesEveryCommandsTable) {
  const struct {
    std::string command;
    std::string record;
  } cases[] = {{"run --length 0.32 --mode load --weight 0.3 --table run.csv", "run.json"},
               {"sweep --quiet --from 0.345 --to 0.32 --bend 0.1 -o s.txt --table sweep.csv", "sweep.json"},
               {"converge --length 0.32 --nodes 20,40 --dt 2e-6,1e-6 --table converge.csv", "converge.json"},
               // The bending law is part of what a record describes.
               {"run --length 1.195 --bend-law ramp --ramp-width 2 --table ramp.csv", "ramp.json"},
               {"converge --length 1.195 --nodes 20,40 --dt 1e-6 --bend-law ramp --table rampc.csv", "rampc.json"}};
  for (const auto& c : cases) {
    const auto made = RunCli(c.command, "LC_ALL=C", dir_.string());
    ASSERT_EQ(made.code, 0) << c.command << "\n" << made.err;
    const auto again = RunCli("rerun --quiet --check " + c.record, "LC_ALL=C", dir_.string());
    EXPECT_EQ(again.code, 0) << c.command << "\n" << again.out << again.err;
    EXPECT_NE(again.out.find("byte for byte"), std::string::npos) << c.command << "\n" << again.out;
  }
  const auto unreadable = RunCli("rerun missing.json", "LC_ALL=C", dir_.string());
  EXPECT_EQ(unreadable.code, 2);
  EXPECT_NE(unreadable.err.find("missing.json"), std::string::npos) << unreadable.err;
}

// A study over the measurement's lengths, with its fixed values, holds the
// sweep's table rows bit for bit.
TEST_F(StudyCli, LengthSweepGivesTheSweepsRows) {
  ASSERT_EQ(RunCli("sweep --quiet --jobs 2 -o 1.txt --table sweep.csv", "LC_ALL=C", dir_.string()).code, 0);
  ASSERT_EQ(Study("--jobs 2 --vary length=sweep --table study.csv").code, 0);
  const std::vector<TStudyRow> rows = Rows(Path("study.csv"));
  std::istringstream sweep(ReadAll(Path("sweep.csv")));
  std::string line;
  std::getline(sweep, line);  // the header
  for (const TStudyRow& r : rows) {
    ASSERT_TRUE(std::getline(sweep, line));
    line.pop_back();  // CR
    // Between the run's index and its toggles and status: the sweep's row.
    const std::string middle = r.Line.substr(r.Line.find(',') + 1);
    EXPECT_EQ(middle.substr(0, middle.size() - std::string(",0,0,ok").size()), line) << r.Run;
    EXPECT_EQ(r.Status, TRunStatus::Ok);
  }
  EXPECT_EQ(rows.size(), 36u);
  EXPECT_FALSE(std::getline(sweep, line));
}

}  // namespace
}  // namespace ringjump
