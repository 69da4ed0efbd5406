#include "run_record.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/version.h"
#include "result_file.h"
#include "study/experiment.h"

namespace ringjump {

namespace {

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char text[32] = "";
  if (const std::tm* utc = std::gmtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  return text;
}

}  // namespace

TRunRecordInfo RecordOfRuns(const TRecordSource& source, const std::filesystem::path& table, const TParameters& params,
                            std::vector<double> lengths, TResolution resolution) {
  TRunRecordInfo info;
  info.Source = source;
  info.Version = ProgramVersion();
  info.Revision = SourceRevision();
  info.Table = table.filename().string();
  info.Params = params;
  info.Lengths = std::move(lengths);
  info.Resolution = resolution;
  return info;
}

TRunRecordInfo RecordOfSweep(const TRecordSource& source, const std::filesystem::path& table, const TSweepPlan& plan,
                             unsigned jobs, TResolution resolution) {
  TRunRecordInfo info = RecordOfRuns(source, table, plan.Params, SweepLengths(plan), resolution);
  info.Sweep = plan;
  info.Jobs = jobs;
  return info;
}

std::string RunRecordJson(const TRunRecordInfo& info) {
  using nlohmann::ordered_json;
  ordered_json args = ordered_json::object();
  if (info.Sweep) {
    args["from_m"] = info.Sweep->From;
    args["to_m"] = info.Sweep->To;
    args["step_m"] = info.Sweep->Step;
  }
  args["bend_n_m"] = info.Params.BendCoeff;
  args["dissip_pa_s"] = info.Params.Dissip;
  args["weight_kg"] = info.Params.LoadMass;
  args["mode"] = ModeNumber(info.Params.Press);
  if (info.Sweep) args["jobs"] = static_cast<double>(info.Jobs);
  const ordered_json record = {
      {"program", info.Source.Program},
      {"version", info.Version},
      {"revision", info.Revision},
      {"date", UtcNow()},
      {"command", info.Source.Command},
      {"table", info.Table},
      {"arguments", args},
      {"lengths_m", info.Lengths},
      {"nodes", info.Resolution.Nodes},
      {"dt_s", info.Resolution.TimeStep},
      {"toggles_at_start",
       {{"load_attached_kg", info.LoadAttachedAtStart},
        {"settling_damping", info.SettleOnAtStart},
        {"disforce", info.DisForceOnAtStart}}},
      {"press",
       {{"duration_s", PressDuration},
        {"description",
         "mode 0 hangs the weight on the top node, any other mode switches the DisForce on; "
         "the settling damping acts throughout"}}},
      {"liftoff_criterion",
       {{"description", "the bottom node stands more than clearance_m above its floor contact height"},
        {"clearance_m", LiftOffClearance},
        {"test_interval_s", RunBatchDuration},
        {"timeout_s", LiftOffTimeout}}},
      {"flight",
       {{"description",
         "a copy of the ring is stepped on after lift-off until its centre moves down; "
         "apex_sim_m is the highest centre height reached"},
        {"timeout_s", FlightTimeout}}},
  };
  return record.dump(2) + "\n";
}

std::filesystem::path RecordPathFor(const std::filesystem::path& table) {
  std::filesystem::path record = table;
  record.replace_extension(".json");
  return record;
}

void WriteRunRecord(const std::filesystem::path& path, const TRunRecordInfo& info) {
  const std::string text = RunRecordJson(info);
  std::ofstream out(path, std::ios::binary);
  if (out) out << text;
  if (out) out.close();
  if (!out) throw FileError("Cannot write " + path.string() + ": " + std::strerror(errno));
}

}  // namespace ringjump
