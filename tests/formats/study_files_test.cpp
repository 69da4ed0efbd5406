// A study's files: its table's rows, its record read back, and plan files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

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

// A run as a study's runner hands it back, reset for its parameters, with
// the toggles it started with.
TRunOutcome Outcome(double length, double apexSim, const std::string& fault = {}, bool load = false,
                    bool disforce = false) {
  TRunOutcome o;
  o.Job = {ParametersAt(TSweepPlan{}, length), {20, 2e-6}, load, load ? 500.0 : 0.0, disforce};
  o.Model.Resolution = o.Job.Resolution;
  ResetModel(o.Model, o.Job.Params);
  o.End = fault.empty() ? TRunEnd::LiftedOff : TRunEnd::Cancelled;
  o.Metrics.ApexSim = apexSim;
  o.Metrics.PressedHeight = -0.02;
  o.Fault = fault;
  o.FaultKind = FpFaultOf(fault);
  return o;
}

TEST_F(StudyFiles, RowsReadBackAsWritten) {
  const TRunOutcome ok = Outcome(0.5, 0.1 + 0.2, "", true),
                    faulted = Outcome(0.16, 1.0, "Floating point overflow", false, true);
  // The columns of a table from before records named them, to the byte.
  const TTableLayout legacy = StudyLayout(LegacyJumpLayout());
  const std::string okLine = StudyTableLine(4, ok, *StatusOf(ok), legacy);
  EXPECT_TRUE(okLine.starts_with("4,0.5,0.14,500,500,1,")) << okLine;
  EXPECT_NE(okLine.find(",0.30000000000000004,"), std::string::npos) << okLine;
  EXPECT_TRUE(okLine.ends_with(",20,2e-06,1,0,ok")) << okLine;
  // A faulted run: its parameters and status, no measured value.
  EXPECT_EQ(StudyTableLine(5, faulted, *StatusOf(faulted), legacy),
            "5,0.16,0.14,500,500,1,,,,,,,,,,,,,20,2e-06,0,1,fault:overflow");
  // Today's: the parameters added since, and the results, before the toggles.
  const std::string faultLine = StudyTableLine(5, faulted, *StatusOf(faulted));
  EXPECT_EQ(faultLine,
            "5,0.16,0.14,500,500,1,,,,,,,,,,,,,20,2e-06,notch,,1718800,1.5,time,0.3333,5,,,,0,1,fault:overflow");

  const auto file =
      Write("t.csv", StudyTableHeader() + "\r\n" + StudyTableLine(4, ok, *StatusOf(ok)) + "\r\n" + faultLine + "\r\n");
  const std::vector<TStudyRow> rows = ReadStudyRows(file, StudyLayout(JumpLayout()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Run, 4u);
  EXPECT_EQ(rows[0].Status, TRunStatus::Ok);
  EXPECT_EQ(rows[0].Line, StudyTableLine(4, ok, *StatusOf(ok)));
  EXPECT_EQ(rows[1].Status, TRunStatus::FaultOverflow);
  EXPECT_EQ(rows[1].Line, faultLine);
}

TEST_F(StudyFiles, TablesOfAnotherShapeAreRefusedWithTheirLine) {
  const std::string header = StudyTableHeader();
  const std::string row = StudyTableLine(0, Outcome(0.5, 0.3), TRunStatus::Ok);
  const struct {
    std::string text;
    const char* message;
  } cases[] = {{"length_m,bend_n_m\r\n0.5,0.14\r\n", ":1: not the header of a study's table"},
               {header + "\r\nx" + row.substr(1) + "\r\n", ":2: 'x' is not a run's index"},
               {header + "\r\n" + row.substr(0, row.size() - 1) + "\r\n", ":2: 'o' is not a run's status"},
               {header + "\r\n1,2\r\n", ":2: 2 fields where the header has"}};
  for (const auto& c : cases) {
    const auto file = Write("bad.csv", c.text);
    try {
      ReadStudyRows(file, StudyLayout(JumpLayout()));
      ADD_FAILURE() << c.message;
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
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
               {"tabel = \"t.csv\"\n", "p.toml:1: 'tabel' is not table, jobs, [set] or [[vary]]"},
               {"jobs = 0\n", "p.toml:1: jobs"},
               {"table = \n", "p.toml:1:"}};
  for (const auto& c : cases) {
    const auto file = Write("p.toml", c.text);
    try {
      ReadPlanFile(file);
      ADD_FAILURE() << c.message;
    } catch (const PlanError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace ringjump
