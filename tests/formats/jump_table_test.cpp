// The jump-analysis table's rows: columns, round-trip numbers, empty fields.
#include <gtest/gtest.h>

#include <algorithm>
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

// The field of a row under a column's name.
std::string FieldOf(const std::vector<std::string>& fields, const std::string& column,
                    const TTableLayout& layout = JumpLayout()) {
  const std::vector<std::string> names = ColumnNames(layout);
  const auto at = std::find(names.begin(), names.end(), column);
  EXPECT_NE(at, names.end()) << column;
  return at == names.end() ? "?" : fields[static_cast<std::size_t>(at - names.begin())];
}

TEST(JumpTable, RowHasOneRoundTripFieldPerColumnAndEmptyForMissing) {
  TJumpRow row{{{.RingLength = 0.995000000000001, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500}, {40, 1e-6}}, {}};
  TJumpMetrics& x = row.Metrics;
  x.LoadAttached = 0.12;
  x.PressedHeight = -0.0163371;
  x.StoredEnergy = 0.1 + 0.2;
  x.Efficiency = std::numeric_limits<double>::quiet_NaN();
  x.AtRest = 1;
  const std::vector<std::string> fields = Fields(JumpTableLine(row), ',');
  ASSERT_EQ(fields.size(), JumpTableColumns().size());
  EXPECT_EQ(fields[0], "0.995000000000001");
  EXPECT_EQ(FieldOf(fields, "stored_energy_j"), "0.30000000000000004");  // every digit a double needs
  EXPECT_EQ(FieldOf(fields, "efficiency"), "");                          // NaN
  EXPECT_EQ(FieldOf(fields, "nodes"), "40");
  EXPECT_EQ(FieldOf(fields, "dt_s"), "1e-06");
  EXPECT_EQ(FieldOf(fields, "mode"), "1");          // the press by its number, as 1.txt
  EXPECT_EQ(FieldOf(fields, "bend_law"), "notch");  // other choices by their names
  EXPECT_EQ(FieldOf(fields, "ramp_width"), "");     // means nothing under the notch law
  EXPECT_EQ(FieldOf(fields, "press_end"), "time");
  EXPECT_EQ(FieldOf(fields, "stretch_modulus_pa"), "1718800");
  EXPECT_EQ(FieldOf(fields, "at_rest"), "1");
  row.Resolution.BendLaw = TBendLaw::Ramp;
  row.Resolution.RampWidth = 2.5;
  EXPECT_EQ(FieldOf(Fields(JumpTableLine(row), ','), "ramp_width"), "2.5");
  EXPECT_EQ(Fields(JumpTableHeader(), ','), JumpTableColumns());
  EXPECT_EQ(JumpTableHeader().substr(0, 36), "length_m,bend_n_m,dissip_pa_s,weight");
}

// Tables written before their records named their columns keep theirs,
// which today's layout begins with.
TEST(JumpTable, TheLegacyLayoutIsTodaysFirstColumns) {
  const std::vector<std::string> legacy = ColumnNames(LegacyJumpLayout());
  EXPECT_EQ(HeaderLine(LegacyJumpLayout()),
            "length_m,bend_n_m,dissip_pa_s,weight_kg,mode,load_attached_kg,pressed_height_m,min_height_m,"
            "liftoff_time_s,liftoff_vel_m_s,apex_estimate_m,apex_sim_m,apex_time_s,ke_com_liftoff_j,"
            "ke_total_liftoff_j,stored_energy_j,efficiency,nodes,dt_s");
  const std::vector<std::string> today = JumpTableColumns();
  EXPECT_TRUE(std::equal(legacy.begin(), legacy.end(), today.begin()));
  // Every parameter but the start toggles and every result has its column once.
  for (const TParamInfo& p : Parameters())
    EXPECT_EQ(std::count(today.begin(), today.end(), p.Column), p.Kind == TParamKind::Start ? 0 : 1) << p.Name;
  for (const TResultInfo& r : Results()) EXPECT_EQ(std::count(today.begin(), today.end(), r.Column), 1) << r.Column;
  EXPECT_EQ(LayoutNamed(today), JumpLayout());
  EXPECT_FALSE(LayoutNamed({"length_m", "lenght_m"}));
}

// A run that made no jump keeps its parameters and the load it carried; what
// it measured is left empty, and the reason is there for a message.
TEST(JumpTable, RunsThatMadeNoJumpHaveEmptyMeasurements) {
  TRunOutcome run;
  run.Job = {kWindowParameters, {}};
  TJumpMetrics& x = run.Metrics;
  x.LoadAttached = 0.12;
  for (const TResultInfo& r : Results())
    if (r.Id != TResult::LoadAttached) x.*r.Field = 0.5;
  for (const auto& [folded, unstable] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
    x.Folded = folded;
    x.Unstable = unstable;
    const std::vector<std::string> fields = Fields(JumpTableLine(JumpRowOf(run)), ',');
    const bool jumped = !folded && !unstable;
    EXPECT_EQ(fields[0], "0.255");
    EXPECT_EQ(FieldOf(fields, "load_attached_kg"), "0.12");
    for (const TResultInfo& r : Results()) {
      if (r.Id == TResult::LoadAttached) continue;
      EXPECT_EQ(FieldOf(fields, r.Column).empty(), !jumped) << r.Column;
    }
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
