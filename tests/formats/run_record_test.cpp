// The record beside a table: valid JSON holding what produced the table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "formats/run_record.h"

namespace ringjump {
namespace {

TEST(RunRecord, HoldsArgumentsResolutionAndToggles) {
  TRunRecordInfo info = RecordOfRuns(
      {"ringjump-cli", "ringjump-cli run --table \"a b.csv\""}, "out/a b.csv",
      TParameters{.RingLength = 0.5, .LoadMass = 0.3, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::Load}, {0.5},
      {80, 5e-7});
  info.LoadAttachedAtStart = 0.12;
  info.DisForceOnAtStart = true;
  const auto j = nlohmann::json::parse(RunRecordJson(info));
  EXPECT_EQ(j["program"], "ringjump-cli");
  EXPECT_EQ(j["command"], info.Source.Command);  // quotes survive
  EXPECT_EQ(j["table"], "a b.csv");              // the name, beside the record
  EXPECT_EQ(j["arguments"]["bend_n_m"], 0.14);
  EXPECT_EQ(j["arguments"]["weight_kg"], 0.3);
  EXPECT_EQ(j["arguments"]["mode"], 0.0);  // the load press
  EXPECT_EQ(j["lengths_m"], std::vector<double>{0.5});
  EXPECT_EQ(j["nodes"], 80);
  EXPECT_EQ(j["dt_s"], 5e-7);
  EXPECT_EQ(j["toggles_at_start"]["load_attached_kg"], 0.12);
  EXPECT_EQ(j["toggles_at_start"]["disforce"], true);
  EXPECT_EQ(j["toggles_at_start"]["settling_damping"], false);
  EXPECT_EQ(j["liftoff_criterion"]["clearance_m"], 0.003);
  EXPECT_EQ(j["date"].get<std::string>().size(), 20u);  // 2026-12-15T08:48:54Z
  EXPECT_FALSE(j["version"].get<std::string>().empty());
}

// A run's record names its parameters; a sweep's its length range first and
// its threads last, in the order the JSON keeps.
TEST(RunRecord, ArgumentsInTheirOrder) {
  const TRecordSource source{"ringjump", "the window's button"};
  const struct {
    TRunRecordInfo info;
    std::vector<std::string> names;
  } cases[] = {
      {RecordOfRuns(source, "1.csv", kMeasurementParameters, {0.32}, {}),
       {"bend_n_m", "dissip_pa_s", "weight_kg", "mode", "bend_law", "stretch_modulus_pa", "press_time_s", "press_end",
        "disforce_depth", "disforce_scale_n_m"}},
      {RecordOfSweep(source, "1.csv", TSweepPlan{}, 2, {}),
       {"from_m", "to_m", "step_m", "bend_n_m", "dissip_pa_s", "weight_kg", "mode", "bend_law", "stretch_modulus_pa",
        "press_time_s", "press_end", "disforce_depth", "disforce_scale_n_m", "jobs"}},
  };
  for (const auto& c : cases) {
    const auto j = nlohmann::ordered_json::parse(RunRecordJson(c.info));
    std::vector<std::string> names;
    for (const auto& [name, value] : j["arguments"].items()) names.push_back(name);
    EXPECT_EQ(names, c.names);
  }
  const auto sweep = nlohmann::json::parse(RunRecordJson(cases[1].info));
  EXPECT_EQ(sweep["lengths_m"].size(), 36u);
  EXPECT_EQ(sweep["arguments"]["jobs"], 2.0);
}

TEST(RunRecord, SitsBesideTheTable) {
  EXPECT_EQ(RecordPathFor("1.csv"), "1.json");
  EXPECT_EQ(RecordPathFor("out/jumps"), "out/jumps.json");
  EXPECT_EQ(RecordPathFor("a.b/t.csv"), "a.b/t.json");
}

}  // namespace
}  // namespace ringjump
