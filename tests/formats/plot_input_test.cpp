// The plot command's inputs read back: what a results table and the time
// series hold, and every malformed file named with its line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "formats/plot_input.h"

namespace ringjump {
namespace {

// A file of its own in the temporary folder, removed afterwards.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& text)
      : path_(std::filesystem::temp_directory_path() / (std::to_string(std::random_device{}()) + "_" + name)) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::string kHeader =
    "length_m,bend_n_m,dissip_pa_s,weight_kg,mode,load_attached_kg,pressed_height_m,min_height_m,liftoff_time_s,"
    "liftoff_vel_m_s,apex_estimate_m,apex_sim_m,apex_time_s,ke_com_liftoff_j,ke_total_liftoff_j,stored_energy_j,"
    "efficiency,nodes,dt_s";
const std::string kRow =
    "1.195,0.14,500,500,1,0,-0.065,-0.086,0.0597,1.7224373082666395,0.14940861927212257,"
    "0.15086660294837567,0.235,0.073,0.095,0.106,0.68,40,1e-06";
const std::string kNoLiftoff = "0.32,0.14,500,500,1,0,-0.065,-0.086,,,nan,,,,,0.106,,40,1e-06";

TEST(PlotInput, TableRowsWithMissingValuesAndEitherLineEnd) {
  for (const char* end : {"\r\n", "\n"}) {
    std::string text;  // a blank line between the rows
    for (const std::string& line : {kHeader, kRow, std::string(), kNoLiftoff}) text.append(line).append(end);
    const TempFile f("t.csv", text);
    EXPECT_EQ(InputKindOf(f.path()), TInputKind::Table);
    const std::vector<TSweepPoint> p = ReadSweepTable(f.path());
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].Length, 1.195);
    EXPECT_EQ(p[0].Values[0], 0.14940861927212257);
    EXPECT_EQ(p[0].Values[1], 0.15086660294837567);
    EXPECT_EQ(p[0].Values[2], 1.7224373082666395);
    EXPECT_EQ(p[1].Length, 0.32);
    EXPECT_TRUE(std::isnan(p[1].Values[0]));
    EXPECT_TRUE(std::isnan(p[1].Values[1]));
    EXPECT_TRUE(std::isnan(p[1].Values[2]));
  }
}

TEST(PlotInput, ColumnsFoundByNameInAnyOrder) {
  const TempFile f("t.csv", "apex_sim_m,\"liftoff_vel_m_s\",length_m,apex_estimate_m\n0.2,1.5,0.5,0.19\n");
  const std::vector<TSweepPoint> p = ReadSweepTable(f.path());
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].Length, 0.5);
  EXPECT_EQ(p[0].Values[0], 0.19);
  EXPECT_EQ(p[0].Values[1], 0.2);
  EXPECT_EQ(p[0].Values[2], 1.5);
}

TEST(PlotInput, TimeSeriesOfRunWithPhasesAndEnergies) {
  const std::string header =
      "phase\ttime\tsince_release\theight\tvel\test\tke_com\tke_total\tstretch\tbending\tgravity\n";
  const TempFile f("run.tsv", header +
                                  "press\t1,4999\t-0,0001\t-0,02\t0\t-0,02\t0\t1E-5\t0,03\t2,05\t-0,01\n"
                                  "release\t1,5001\t0,0001\t-0,019\t0,5\tNaN\t0,01\t0,02\t0,02\t2\t-0,009\n"
                                  "flight\t1,6\t0,1\t0,3\t2\t0,5\t0,2\t0,21\t0\t1,75\t0,1\n");
  EXPECT_EQ(InputKindOf(f.path()), TInputKind::TimeSeries);
  const TTimeSeries s = ReadTimeSeries(f.path(), ",", true);
  EXPECT_TRUE(s.SinceRelease);
  ASSERT_EQ(s.Time.size(), 3u);
  EXPECT_EQ(s.Time[0], -0.0001);
  EXPECT_EQ(s.Height[2], 0.3);
  EXPECT_EQ(s.Vel[1], 0.5);
  EXPECT_TRUE(std::isnan(s.Est[1]));
  ASSERT_EQ(s.Phases.size(), 3u);
  EXPECT_EQ(s.Phases[1], TRunPhase::Release);
  EXPECT_EQ(s.Phases[2], TRunPhase::Flight);
  ASSERT_EQ(s.Energies.size(), 3u);
  EXPECT_EQ(s.Energies[0].KineticTotal, 1e-5);
  EXPECT_EQ(s.Energies[2].Bending, 1.75);
  EXPECT_EQ(s.Energies[2].Gravity, 0.1);
}

TEST(PlotInput, TraceHasTimeFromTheStartAndNoPhases) {
  const TempFile f("trace.tsv", "time\theight\tvel\test\n0.0005\t-1.1E-6\t-0.004\t-1.2E-7\n0.001\t-2E-6\t-0.005\t0\n");
  const TTimeSeries s = ReadTimeSeries(f.path(), ".", false);
  EXPECT_FALSE(s.SinceRelease);
  ASSERT_EQ(s.Time.size(), 2u);
  EXPECT_EQ(s.Time[1], 0.001);
  EXPECT_EQ(s.Height[0], -1.1e-6);
  EXPECT_TRUE(s.Phases.empty());
  EXPECT_TRUE(s.Energies.empty());
}

struct MalformedCase {
  const char* name;
  std::string text;
  bool table;         // else a time series, point separator
  bool energies;      // asked of a time series
  std::string error;  // after "FILE:"
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class Malformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, NamesFileAndLine) {
  const MalformedCase& c = GetParam();
  const TempFile f(c.table ? "bad.csv" : "bad.tsv", c.text);
  try {
    if (c.table)
      ReadSweepTable(f.path());
    else
      ReadTimeSeries(f.path(), ".", c.energies);
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), f.path().string() + ":" + c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Malformed,
    testing::Values(
        MalformedCase{"EmptyFile", "", true, false, "1: empty file"},
        MalformedCase{"OnlyLineEnds", "\r\n\r\n", true, false, "1: empty file"},
        MalformedCase{"MissingColumn", "length_m,apex_estimate_m,liftoff_vel_m_s\n1,2,3\n", true, false,
                      "1: missing column 'apex_sim_m'"},
        MalformedCase{"TextInANumberField",
                      kHeader + "\r\n" + kRow + "\r\n" +
                          "0.3,0.14,500,500,1,0,-0.065,-0.086,0.0597,1.7,0.14,abc,0.2,0.07,0.09,0.1,0.6,40,1e-06\r\n",
                      true, false, "3: 'abc' in column 'apex_sim_m' is not a number"},
        MalformedCase{"DecimalComma", "length_m,apex_estimate_m,apex_sim_m,liftoff_vel_m_s\n\n0.5,\"0,19\",0.2,1\n",
                      true, false, "3: '0,19' in column 'apex_estimate_m' is not a number"},
        MalformedCase{"ShortRow", kHeader + "\n" + kRow + "\n1.17,0.14\n", true, false,
                      "3: 2 fields where the header has 19"},
        MalformedCase{"UnclosedQuote", "length_m,apex_estimate_m,apex_sim_m,liftoff_vel_m_s\n0.5,\"0.19,0.2,1\n", true,
                      false, "2: error parsing data while strict checking enabled"},
        MalformedCase{"SeriesTextInNumber", "time\theight\tvel\test\n0.1\t0.2\t0.3\t0.4\n0.2\tx\t0.3\t0.4\n", false,
                      false, "3: 'x' in column 'height' is not a number"},
        MalformedCase{"SeriesEmptyField", "time\theight\tvel\test\n0.1\t\t0.3\t0.4\n", false, false,
                      "2: '' in column 'height' is not a number"},
        MalformedCase{"TraceHasNoEnergies", "time\theight\tvel\test\n0.1\t0.2\t0.3\t0.4\n", false, true,
                      "1: missing column 'ke_com'"},
        MalformedCase{"UnknownPhase", "phase\ttime\tsince_release\theight\tvel\test\nhover\t1\t0\t0\t0\t0\n", false,
                      false, "2: 'hover' in column 'phase' is not a phase (press, release or flight)"}));

TEST(PlotInput, UnreadableFileIsNamed) {
  const std::filesystem::path missing = std::filesystem::temp_directory_path() / "ringjump_no_such_table.csv";
  try {
    InputKindOf(missing);
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), missing.string() + ": No such file or directory");
  }
}

}  // namespace
}  // namespace ringjump
