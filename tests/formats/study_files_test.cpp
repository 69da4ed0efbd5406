// A study's files: its table's rows, its record read back, and plan files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "formats/plan_file.h"
#include "formats/run_record.h"
#include "formats/study_input.h"
#include "formats/study_table.h"

namespace ringjump {
namespace {

// A scratch folder of the test's own.
class StudyFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ringjump_study_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }

  std::filesystem::path dir_;
};

// The plan of the rows below: two lengths, each with the load and the
// DisForce on or off at the start, at 20 nodes and 2 us.
TStudyPlan RowPlan() {
  TStudyPlan plan;
  AddAxis(plan, "length=0.5,0.16", ".");
  AddAxis(plan, "load=on,off", ".");
  AddAxis(plan, "disforce=off,on", ".");
  FixParameter(plan, "nodes=20", ".");
  FixParameter(plan, "dt=2e-6", ".");
  return plan;
}
constexpr std::size_t kLoaded = 0;  // 0.5 m, the load on
constexpr std::size_t kPushed = 7;  // 0.16 m, the DisForce on

// Run `index` of the plan as a study's runner hands it back, reset for its
// parameters, after a press that measured what it is given.
TRunOutcome Outcome(std::size_t index, double apexSim, const std::string& fault = {}) {
  TRunOutcome o;
  o.Job = RowPlan().Run(index);
  o.Model.Resolution = o.Job.Resolution;
  ResetModel(o.Model, o.Job.Params);
  o.End = fault.empty() ? TRunEnd::LiftedOff : TRunEnd::Cancelled;
  o.Metrics.ApexSim = apexSim;
  o.Metrics.PressedHeight = -0.02;
  o.Metrics.AtRest = 1;
  o.Fault = fault;
  o.FaultKind = FpFaultOf(fault);
  return o;
}

TEST_F(StudyFiles, RowsReadBackAsWritten) {
  const TRunOutcome ok = Outcome(kLoaded, 0.1 + 0.2), faulted = Outcome(kPushed, 1.0, "Floating point overflow");
  // The columns of a table from before records named them, to the byte.
  const TTableLayout legacy = StudyLayout(LegacyJumpLayout());
  const std::string okLine = StudyTableLine(kLoaded, ok, *StatusOf(ok), legacy);
  EXPECT_TRUE(okLine.starts_with("0,0.5,0.14,500,500,1,")) << okLine;
  EXPECT_NE(okLine.find(",0.30000000000000004,"), std::string::npos) << okLine;
  EXPECT_TRUE(okLine.ends_with(",20,2e-06,1,0,ok")) << okLine;
  // A faulted run: its parameters and status, no measured value.
  EXPECT_EQ(StudyTableLine(kPushed, faulted, *StatusOf(faulted), legacy),
            "7,0.16,0.14,500,500,1,,,,,,,,,,,,,20,2e-06,0,1,fault:overflow");
  // Today's: the parameters added since, and the results, before the toggles.
  const std::string faultLine = StudyTableLine(kPushed, faulted, *StatusOf(faulted));
  EXPECT_EQ(faultLine,
            "7,0.16,0.14,500,500,1,,,,,,,,,,,,,20,2e-06,notch,,1718800,1.5,time,0.3333,5,,,,0,1,fault:overflow");

  const std::string okRow = StudyTableLine(kLoaded, ok, *StatusOf(ok));
  const auto file = Write("t.csv", StudyTableHeader() + "\r\n" + okRow + "\r\n" + faultLine + "\r\n");
  const std::vector<TStudyRow> rows = ReadStudyRows(file, StudyLayout(JumpLayout()), RowPlan());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Run, kLoaded);
  EXPECT_EQ(rows[0].Status, TRunStatus::Ok);
  EXPECT_EQ(rows[0].Line, okRow);
  EXPECT_EQ(rows[1].Status, TRunStatus::FaultOverflow);
  EXPECT_EQ(rows[1].Line, faultLine);
}

// Rows are kept (--resume) or passed on (merge) byte for byte: only rows as
// the study writes its plan's runs are taken.
TEST_F(StudyFiles, RowsNotAsTheStudyWritesThemAreRefusedWithTheirLineAndField) {
  const std::string header = StudyTableHeader();
  const std::string ok = StudyTableLine(kLoaded, Outcome(kLoaded, 0.3), TRunStatus::Ok);
  const std::string fault =
      StudyTableLine(kPushed, Outcome(kPushed, 1, "Floating point overflow"), TRunStatus::FaultOverflow);
  // ok with one field replaced
  const auto with = [&](const std::string& line, const char* column, const std::string& value) {
    const std::vector<std::string> names = ColumnNames(StudyLayout(JumpLayout()));
    const std::size_t k = static_cast<std::size_t>(std::find(names.begin(), names.end(), column) - names.begin());
    std::string out, field;
    std::istringstream in(line);
    for (std::size_t i = 0; std::getline(in, field, ','); ++i) out += (i ? "," : "") + (i == k ? value : field);
    return out;
  };
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"length_m,bend_n_m\r\n0.5,0.14\r\n", ":1: not the header of a study's table"},
      {header + "\n" + ok + "\r\n", ":1: not the header"},
      {header + "\r\n" + ok + "\n", ":2: the line does not end in CR LF"},
      {"\xEF\xBB\xBF" + header + "\r\n", ":1: not the header"},
      {header + "\r\nx" + ok.substr(1) + "\r\n", ":2: 'x' is not a run's index"},
      {header + "\r\n00" + ok.substr(1) + "\r\n", ":2: '00' is not a run's index"},
      {header + "\r\n9" + ok.substr(1) + "\r\n", ":2: run 9 is not in the plan (runs 0 to 7)"},
      {header + "\r\n" + ok.substr(0, ok.size() - 1) + "\r\n", ":2: 'o' is not a run's status"},
      {header + "\r\n1,2\r\n", ":2: 2 fields where the header has"},
      // parameters that are not the plan's run's
      {header + "\r\n" + with(ok, "length_m", "9.9") + "\r\n",
       ":2: length_m is '9.9' where run 0 of the plan has '0.5'"},
      {header + "\r\n" + with(ok, "length_m", "0.50") + "\r\n", ":2: length_m is '0.50' where"},
      {header + "\r\n" + with(ok, "dt_s", "x") + "\r\n", ":2: dt_s is 'x' where run 0 of the plan has '2e-06'"},
      {header + "\r\n" + with(ok, "load", "0") + "\r\n", ":2: load is '0' where"},
      {header + "\r\n" + with(ok, "ramp_width", "1") + "\r\n", ":2: ramp_width is '1' where run 0 of the plan has ''"},
      // measured values that are no numbers, or that the status does not leave
      {header + "\r\n" + with(ok, "apex_sim_m", "abc") + "\r\n", ":2: apex_sim_m is 'abc', which no run of status ok"},
      {header + "\r\n" + with(ok, "apex_sim_m", "") + "\r\n", ":2: apex_sim_m is '', which no run of status ok"},
      {header + "\r\n" + with(ok, "pressed_height_m", "-0.020") + "\r\n", ":2: pressed_height_m is '-0.020'"},
      {header + "\r\n" + with(ok, "pressed_height_m", "nan") + "\r\n", ":2: pressed_height_m is 'nan'"},
      {header + "\r\n" + with(ok, "at_rest", "0.5") + "\r\n", ":2: at_rest is '0.5'"},
      {header + "\r\n" + with(fault, "apex_sim_m", "1") + "\r\n",
       ":2: apex_sim_m is '1', which no run of status fault"},
      {header + "\r\n\"" + ok + "\"\r\n", ":2: a quote or a line end inside the row"},
      // a long field is quoted in part
      {header + "\r\n" + with(ok, "bend_n_m", std::string(100000, '7')) + "\r\n", "'777"},
  };
  for (const auto& c : cases) {
    const auto file = Write("bad.csv", c.text);
    try {
      ReadStudyRows(file, StudyLayout(JumpLayout()), RowPlan());
      ADD_FAILURE() << c.message;
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_LT(std::string(e.what()).size(), 600u) << c.message;
    }
  }
}

TEST_F(StudyFiles, RecordsReadBackToTheSamePlan) {
  TStudyPlan plan;
  AddAxis(plan, "length=0.62:0.32:-0.1", ".");
  AddAxis(plan, "dissip=100:5000:log:7", ".");
  AddAxis(plan, "mode=load,disforce", ".");
  FixParameter(plan, "nodes=80", ".");
  FixParameter(plan, "disforce=on", ".");
  FixParameter(plan, "bend_law=ramp", ".");
  FixParameter(plan, "ramp_width=2.5", ".");
  TRunRecordInfo info = RecordOfStudy({"ringjump-cli", "ringjump-cli study ..."}, dir_ / "s.csv", plan, {2, 3});
  TStudySummary summary;
  summary.Runs = 19;
  summary.Counts = {15, 1, 0, 3, 0, 0};
  summary.WallTime = 12.5;
  info.Summary = summary;
  WriteRunRecord(dir_ / "s.json", info);

  const TReadRecord read = ReadRunRecord(dir_ / "s.json");
  EXPECT_EQ(read.Kind, TRecordKind::Study);
  ASSERT_TRUE(read.Info.Study);
  EXPECT_TRUE(*read.Info.Study == plan);  // every value to the bit
  EXPECT_EQ(read.Info.Shard, (TShard{2, 3}));
  EXPECT_EQ(read.Info.Table, "s.csv");
  ASSERT_TRUE(read.Info.Summary);
  EXPECT_EQ(read.Info.Summary->Counts, summary.Counts);
  EXPECT_EQ(read.Info.Summary->WallTime, 12.5);
  EXPECT_FALSE(read.Info.Summary->Completed);
}

TEST_F(StudyFiles, RecordsOfEveryCommandTellTheirKind) {
  const TRecordSource source{"ringjump-cli", "..."};
  TRunRecordInfo converge = RecordOfRuns(source, "c.csv", kMeasurementParameters, {0.5}, {});
  converge.NodeList = {20, 40};
  converge.TimeStepList = {2e-6, 1e-6};
  const struct {
    TRunRecordInfo info;
    TRecordKind kind;
  } cases[] = {{RecordOfRuns(source, "r.csv", kMeasurementParameters, {0.5}, {80, 5e-7}), TRecordKind::Run},
               {RecordOfSweep(source, "w.csv", TSweepPlan{}, 2, {}), TRecordKind::Sweep},
               {converge, TRecordKind::Converge},
               {RecordOfRuns(source, "p.csv", kMeasurementParameters, {0.5}, {40, 1e-6, TBendLaw::Ramp, 2.5}),
                TRecordKind::Run}};
  for (const auto& c : cases) {
    WriteRunRecord(dir_ / "r.json", c.info);
    const TReadRecord read = ReadRunRecord(dir_ / "r.json");
    EXPECT_EQ(read.Kind, c.kind) << c.info.Table;
    TParameters params = c.info.Params;
    params.RingLength = 0;  // the lengths are read back as lengths
    EXPECT_EQ(read.Info.Params, params);
    EXPECT_EQ(read.Info.Lengths, c.info.Lengths);
    EXPECT_EQ(read.Info.Resolution, c.info.Resolution) << c.info.Table;  // the bending law too
  }
  // A law the reader does not know is a bad record, not the notch law.
  std::ifstream ramp(dir_ / "r.json");
  std::string text((std::istreambuf_iterator<char>(ramp)), std::istreambuf_iterator<char>());
  text.replace(text.find("\"ramp\""), 6, "\"soft\"");
  EXPECT_THROW(ReadRunRecord(Write("soft.json", text)), RecordError);
  WriteRunRecord(dir_ / "r.json", converge);
  EXPECT_EQ(ReadRunRecord(dir_ / "r.json").Info.NodeList, converge.NodeList);
  EXPECT_THROW(ReadRunRecord(Write("x.json", "{\"program\": 1}")), RecordError);
  EXPECT_THROW(ReadRunRecord(dir_ / "missing.json"), RecordError);
}

// A record edited by hand, or cut, or written by a tool gone wrong: every
// value is checked as the command line checks a typed one, and the error
// names the field and the value.
TEST_F(StudyFiles, RecordsWithValuesTheCommandLineRefusesAreRefusedNamingTheField) {
  const TRecordSource source{"ringjump-cli", "..."};
  TStudyPlan plan;
  AddAxis(plan, "bend=0.1,0.2", ".");
  FixParameter(plan, "length=0.5", ".");
  TRunRecordInfo study = RecordOfStudy(source, "s.csv", plan, {1, 2});
  TStudySummary summary;
  summary.Runs = 1;
  summary.Counts[0] = 1;
  study.Summary = summary;
  TSweepPlan sweepPlan;
  sweepPlan.From = 0.5;
  sweepPlan.To = 0.4;
  TRunRecordInfo converge = RecordOfRuns(source, "c.csv", kMeasurementParameters, {0.5}, {});
  converge.NodeList = {20, 40};
  converge.TimeStepList = {2e-6, 1e-6};
  const nlohmann::json records[] = {
      nlohmann::json::parse(RunRecordJson(study)),
      nlohmann::json::parse(RunRecordJson(RecordOfSweep(source, "w.csv", sweepPlan, 2, {}))),
      nlohmann::json::parse(RunRecordJson(RecordOfRuns(source, "r.csv", kMeasurementParameters, {0.5}, {}))),
      nlohmann::json::parse(RunRecordJson(converge))};
  enum { kStudy, kSweep, kRun, kConverge };
  const nlohmann::json kRemove = "(removed)";
  const struct {
    int record;
    const char* pointer;
    nlohmann::json value;
    const char* message;
  } cases[] = {
      // shards that would run for ever, run nothing or index outside the plan
      {kStudy, "/study/shard/count", 0, "study.shard.count: 0 is not a whole number from 1 to 1000000"},
      {kStudy, "/study/shard/index", 0, "study.shard.index: 0 is not a whole number from 1 to 2"},
      {kStudy, "/study/shard/index", 3, "study.shard.index: 3 is not a whole number from 1 to 2"},
      {kStudy, "/study/shard/count", 1.5, "study.shard.count: 1.5 is not a whole number"},
      {kStudy, "/study/shard", kRemove, "study.shard is missing"},
      // a plan that is not the one the study ran
      {kStudy, "/study/fixed", nullptr, "study.fixed: null is not an object"},
      {kStudy, "/study/fixed", nlohmann::json::object(), "study.fixed.length is missing"},
      {kStudy, "/study/fixed/nodes", 12.5, "study.fixed.nodes: nodes: 12.5 is not an even whole number"},
      {kStudy, "/study/fixed/nodes", 1e300, "study.fixed.nodes: nodes: 1E300 is not an even whole number"},
      {kStudy, "/study/fixed/weight", "heavy", "study.fixed.weight: \"heavy\" is not a value of weight"},
      {kStudy, "/study/fixed/bend", 0.1, "study: bend: both varied and fixed"},
      {kStudy, "/study/axes/0/values", nlohmann::json::array(), "study.axes.bend.values is empty"},
      {kStudy, "/study/axes/0/values", {0.1, 0.1}, "study.axes.bend.values: 0.1 is in the list twice"},
      {kStudy, "/study/axes/0/name", "stiffness", "study.axes: 'stiffness' is no parameter of a study"},
      {kStudy, "/summary/runs", 5, "summary.runs: 5 is not a whole number from 1 to 1"},
      {kStudy, "/summary/end", "done", "summary.end: \"done\" is neither completed nor interrupted"},
      {kStudy, "/columns", {"run", "length_m"}, "columns: they are not the columns of a table of a study"},
      // a sweep that would run 100 001 runs, or other lengths than its record's
      {kSweep, "/arguments/step_m", 0.0, "arguments.step_m: 0.0 is not above 0 m"},
      {kSweep, "/arguments/step_m", 1e-20, "takes more than 100000 runs"},
      {kSweep, "/arguments/to_m", -1, "arguments.to_m: -1 is not above 0 m"},
      {kSweep, "/lengths_m", {-0.5}, "lengths_m: length: -0.5 is not above 0 m"},
      {kSweep, "/lengths_m", {0.5}, "lengths_m: they are not the lengths from_m down to to_m by step_m"},
      {kSweep, "/arguments/jobs", -1, "arguments.jobs: -1 is not a whole number from 1 to 4294967295"},
      {kSweep, "/arguments/dissip_pa_s", kRemove, "arguments.dissip_pa_s is missing"},
      {kSweep, "/nodes", 401, "nodes: nodes: 401 is not an even whole number"},
      {kSweep, "/dt_s", "1e-6", "dt_s: \"1e-6\" is not a value of dt"},
      {kRun, "/lengths_m", {0.5, 0.4}, "lengths_m: a run's record holds one length"},
      {kRun, "/toggles_at_start/disforce", 1, "toggles_at_start.disforce: 1 is not true or false"},
      {kRun, "/table", "../t.csv", "table: \"../t.csv\" is not the name of a file beside the record"},
      {kRun, "/columns", {"run", "length_m", "status"}, "columns: they"},
      {kConverge, "/nodes", nlohmann::json::array(), "nodes is empty"},
      {kConverge, "/nodes", {40, 40}, "nodes: 40 is in the list twice"},
      {kConverge, "/dt_s", {1e-6, 1e-5}, "dt_s: dt: 1E-5 s is not from 5E-8 to 5E-6 s"},
      // a message quotes a long value in part
      {kRun, "/table", "a/" + std::string(100000, 'x'), "xxx... (100004 bytes) is not the name of a file beside"},
  };
  for (const auto& c : cases) {
    nlohmann::json j = records[c.record];
    const nlohmann::json::json_pointer at(c.pointer);
    if (c.value == kRemove)
      j[at.parent_pointer()].erase(at.back());
    else
      j[at] = c.value;
    const std::string text = j.dump(2);
    try {
      ParseRunRecord(dir_ / "r.json", text);
      ADD_FAILURE() << c.pointer << " = " << c.value.dump().substr(0, 80) << " was taken";
    } catch (const RecordError& e) {
      const std::string what = e.what();
      EXPECT_TRUE(what.starts_with("Cannot read the record '" + (dir_ / "r.json").string() + "': ")) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
      EXPECT_LT(what.size(), 400u) << c.pointer;
    }
  }
  // Unchanged, each reads back.
  for (const nlohmann::json& j : records) EXPECT_NO_THROW(ParseRunRecord(dir_ / "r.json", j.dump(2)));
}

TEST_F(StudyFiles, PlanFilesHoldTheTableTheFixedValuesAndTheAxesInOrder) {
  const auto file = Write("p.toml", R"(# a study
table = "bend-length.csv"
jobs = 3
[set]
weight = 250
mode = "load"
nodes = 20
load = true
[[vary]]
name = "length"
values = "0.62:0.32:-0.1"
[[vary]]
name = "bend"
values = [0.05, 0.1, "0.2"]
)");
  const TPlanFile p = ReadPlanFile(file);
  EXPECT_EQ(p.Table, "bend-length.csv");
  EXPECT_EQ(p.Jobs, 3u);
  TStudyPlan expected;
  FixParameter(expected, "weight=250", ".");
  FixParameter(expected, "mode=load", ".");
  FixParameter(expected, "nodes=20", ".");
  FixParameter(expected, "load=on", ".");
  AddAxis(expected, "length=0.62:0.32:-0.1", ".");
  AddAxis(expected, "bend=0.05,0.1,0.2", ".");
  EXPECT_TRUE(p.Plan == expected);
}

TEST_F(StudyFiles, PlanFilesThatCannotRunNameTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {{"table = \"t.csv\"\n[set]\nstiffness = 1\n", "p.toml:3: 'stiffness' is no parameter"},
               {"[set]\nnodes = 41\n", "p.toml:2: nodes: 41 is not an even whole number"},
               {"[set]\nload = 2\n", "p.toml:2: load: 2 is not 1 (on) or 0 (off)"},
               {"[set]\nmode = nan\n", "p.toml:2: mode: not a finite number"},
               {"[set]\nbend = true\n", "p.toml:2: bend: a number here"},
               {"[[vary]]\nname = \"bend\"\nvalues = \"\"\n", "p.toml:3: bend: no values"},
               {"[[vary]]\nname = \"bend\"\n", "p.toml:1: a [[vary]] needs a name and values"},
               {"tabel = \"t.csv\"\n", "p.toml:1: 'tabel' is not table, jobs, [set], [[vary]], points or [sample]"},
               {"jobs = 0\n", "p.toml:1: jobs"},
               {"table = \n", "p.toml:1:"}};
  for (const auto& c : cases) {
    const auto file = Write("p.toml", c.text);
    try {
      ReadPlanFile(file);
      ADD_FAILURE() << c.message;
    } catch (const PlanError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
      // The file and line once.
      EXPECT_EQ(what.find("p.toml", what.find("p.toml") + 1), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace ringjump
