// The jump-analysis table's rows: columns, round-trip numbers, empty fields.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "../model/fixtures.h"
#include "formats/jump_table.h"
#include "formats/time_series.h"
#include "model/ring.h"

namespace ringjump {
namespace {

std::vector<std::string> Fields(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) fields.push_back(field);
  if (!line.empty() && line.back() == sep) fields.push_back("");
  return fields;
}

TEST(JumpTable, RowHasOneRoundTripFieldPerColumnAndEmptyForMissing) {
  TJumpRow row{
      {.RingLength = 0.995000000000001, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce},
      {40, 1e-6},
      {}};
  TJumpMetrics& x = row.Metrics;
  x = {0.12,    -0.0163371, -0.0232676, 0.0066,   5.17622,   1.26676,
       1.37237, 0.534246,   0.18225,    0.205884, 0.1 + 0.2, std::numeric_limits<double>::quiet_NaN()};
  const std::vector<std::string> fields = Fields(JumpTableLine(row), ',');
  ASSERT_EQ(fields.size(), JumpTableColumns().size());
  EXPECT_EQ(fields[0], "0.995000000000001");
  EXPECT_EQ(fields[15], "0.30000000000000004");  // every digit a double needs
  EXPECT_EQ(fields[16], "");                     // efficiency: NaN
  EXPECT_EQ(fields[17], "40");
  EXPECT_EQ(fields[18], "1e-06");
  const TParameters& p = row.Params;
  const double values[] = {p.RingLength,  p.BendCoeff,    p.Dissip,         p.LoadMass,
                           1.0,           x.LoadAttached, x.PressedHeight,  x.MinHeight,
                           x.LiftoffTime, x.LiftoffVel,   x.ApexEstimate,   x.ApexSim,
                           x.ApexTime,    x.KeComLiftoff, x.KeTotalLiftoff, x.StoredEnergy};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    double back = 0;
    std::from_chars(fields[i].data(), fields[i].data() + fields[i].size(), back);
    EXPECT_TRUE(test::SameBits(back, values[i])) << JumpTableColumns()[i] << " " << fields[i];
  }
  EXPECT_EQ(Fields(JumpTableHeader(), ','), JumpTableColumns());
  EXPECT_EQ(JumpTableHeader().substr(0, 36), "length_m,bend_n_m,dissip_pa_s,weight");
}

// A run that made no jump keeps its parameters and the load it carried; what
// it measured is left empty, and the reason is there for a message.
TEST(JumpTable, RunsThatMadeNoJumpHaveEmptyMeasurements) {
  TModel m = test::DefaultRing();
  TJumpMetrics x{0.12, -0.0163, -0.0232, 0.0066, 5.17, 1.26, 1.37, 0.53, 0.18, 0.2, 0.3, 0.9};
  for (const auto& [folded, unstable] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
    x.Folded = folded;
    x.Unstable = unstable;
    const std::vector<std::string> fields = Fields(JumpTableLine(JumpRowOf(m, x)), ',');
    const bool jumped = !folded && !unstable;
    EXPECT_EQ(fields[0], "0.255");
    EXPECT_EQ(fields[5], "0.12");  // load_attached_kg
    for (std::size_t i = 6; i <= 16; ++i) EXPECT_EQ(fields[i].empty(), !jumped) << JumpTableColumns()[i];
    EXPECT_EQ(NoJumpReason(x) == nullptr, jumped);
  }
}

TEST(TimeSeries, RowsUseTheLocaleSeparatorAndNameThePhase) {
  TModel m;
  ResetModel(m, TParameters{0.255, 0.12, 0.00165, 3900});
  const std::vector<std::string> header = Fields(TimeSeriesHeader(), '\t');
  const std::vector<std::string> row = Fields(TimeSeriesRow(TRunPhase::Press, m, 0.5, -1.0001, ","), '\t');
  ASSERT_EQ(row.size(), header.size());
  EXPECT_EQ(row[0], "press");
  EXPECT_EQ(row[1], "0,5");
  EXPECT_EQ(row[2], "-1,0001");
  EXPECT_EQ(PhaseName(TRunPhase::Flight), std::string("flight"));
}

}  // namespace
}  // namespace ringjump
