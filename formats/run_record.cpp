#include "run_record.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "pending_file.h"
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

TRunRecordInfo RecordOfStudy(const TRecordSource& source, const std::filesystem::path& table, const TStudyPlan& plan,
                             TShard shard) {
  TRunRecordInfo info = RecordOfRuns(source, table, TParameters{}, {}, TResolution{});
  info.Study = plan;
  info.Shard = shard;
  return info;
}

namespace {

using nlohmann::ordered_json;

// The bending law where it is not the model's own notch.
ordered_json BendLawJson(TResolution r) {
  return {{"law", "ramp"},
          {"width_dead_zones", r.RampWidth},
          {"description",
           "no dead zone: the bending moment grows linearly from zero over a band of curvature, width_dead_zones "
           "times the 40-node ring's dead zone"}};
}

// How far the runs' rings are from a thin elastic ring: EA, and EI and the
// slenderness for the lengths and bending coefficient the record names
// (a study's varied ones are in its table).
ordered_json StiffnessJson(const TRunRecordInfo& info) {
  TParameters ring = info.Params;
  std::vector<double> lengths = info.Lengths;
  if (info.Study) {
    const TStudyPlan& plan = *info.Study;
    ring.BendCoeff =
        plan.Varies(TStudyParameter::Bend) ? std::nan("") : plan.Fixed[static_cast<std::size_t>(TStudyParameter::Bend)];
    lengths.clear();
    if (!plan.Varies(TStudyParameter::Length))
      lengths.push_back(plan.Fixed[static_cast<std::size_t>(TStudyParameter::Length)]);
  }
  const auto of = [&ring](double length) {
    TParameters p = ring;
    p.RingLength = length;
    return RingStiffnessOf(p);
  };
  ordered_json out = {
      {"description",
       "EA = Thickness^2 StretchModulus; EI = |bend| NaturalBendRadius, the bending law's stiffness; slenderness "
       "= EI / (EA R^2) with R = length / 2 pi, one per length: 0 for a thin ring (a real strip of the ring's "
       "thickness has t^2 / (12 R^2)), and the further from 0, the further the ring is from the thin ring's theory"},
      {"EA_n", of(1).StretchStiffness}};
  if (!std::isnan(ring.BendCoeff)) {
    out["EI_n_m2"] = of(1).BendingStiffness;
    std::vector<double> slenderness;
    slenderness.reserve(lengths.size());
    for (double length : lengths) slenderness.push_back(of(length).Slenderness);
    out["slenderness"] = slenderness;
  }
  return out;
}

// A study's plan: its axes in order, and the values of the parameters they
// leave fixed; every number as it reads back to the same double.
ordered_json PlanJson(const TStudyPlan& plan, TShard shard) {
  ordered_json axes = ordered_json::array();
  for (const TAxis& a : plan.Axes) axes.push_back({{"name", StudyParameterName(a.Parameter)}, {"values", a.Values}});
  ordered_json fixed = ordered_json::object();
  for (TStudyParameter p : StudyParameters())
    if (!plan.Varies(p)) fixed[StudyParameterName(p)] = plan.Fixed[static_cast<std::size_t>(p)];
  ordered_json out = {{"description",
                       "the runs are the product of the axes' values, the last axis fastest; run i of the plan is that "
                       "product's i-th, counted from 0; mode 0 is the load press, 1 the DisForce; load and disforce "
                       "(1 on, 0 off) are the toggles a run starts with"},
                      {"axes", axes},
                      {"fixed", fixed},
                      {"runs", plan.Runs()},
                      {"shard", {{"index", shard.Index}, {"count", shard.Count}}}};
  if (plan.BendLaw == TBendLaw::Ramp) out["bend_law"] = BendLawJson({0, 0, plan.BendLaw, plan.RampWidth});
  return out;
}

ordered_json SummaryJson(const TStudySummary& summary) {
  ordered_json counts = ordered_json::object();
  for (std::size_t i = 0; i < kRunStatuses; ++i) counts[StatusName(static_cast<TRunStatus>(i))] = summary.Counts[i];
  return {{"runs", summary.Runs},
          {"rows", summary.Rows()},
          {"status", counts},
          {"wall_time_s", summary.WallTime},
          {"end", summary.Completed ? "completed" : "interrupted"}};
}

}  // namespace

std::string RunRecordJson(const TRunRecordInfo& info) {
  ordered_json record = {
      {"program", info.Source.Program}, {"version", info.Version}, {"revision", info.Revision}, {"date", UtcNow()},
      {"command", info.Source.Command}, {"table", info.Table},     {"status", info.Status},     {"files", info.Files},
  };
  if (info.Study) {
    record["study"] = PlanJson(*info.Study, info.Shard);
    if (info.Summary) record["summary"] = SummaryJson(*info.Summary);
  } else {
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
    record["arguments"] = args;
    record["lengths_m"] = info.Lengths;
    if (info.NodeList.empty()) {
      record["nodes"] = info.Resolution.Nodes;
      record["dt_s"] = info.Resolution.TimeStep;
    } else {
      record["nodes"] = info.NodeList;
      record["dt_s"] = info.TimeStepList;
    }
    if (info.Resolution.BendLaw == TBendLaw::Ramp) record["bend_law"] = BendLawJson(info.Resolution);
    record["toggles_at_start"] = {{"load_attached_kg", info.LoadAttachedAtStart},
                                  {"settling_damping", info.SettleOnAtStart},
                                  {"disforce", info.DisForceOnAtStart}};
  }
  if (!info.Warnings.empty()) record["warnings"] = info.Warnings;
  record["ring_stiffness"] = StiffnessJson(info);
  record["press"] = {{"duration_s", info.Params.PressTime},
                     {"description",
                      "mode 0 hangs the weight on the top node, any other mode switches the DisForce on; "
                      "the settling damping acts throughout"}};
  record["liftoff_criterion"] = {
      {"description", "the bottom node stands more than clearance_m above its floor contact height"},
      {"clearance_m", LiftOffClearance},
      {"test_interval_s", RunBatchDuration},
      {"timeout_s", LiftOffTimeout}};
  record["flight"] = {{"description",
                       "a copy of the ring is stepped on after lift-off until its centre moves down; "
                       "apex_sim_m is the highest centre height reached"},
                      {"timeout_s", FlightTimeout}};
  return record.dump(2) + "\n";
}

namespace {

[[noreturn]] void Bad(const std::filesystem::path& path, const std::string& what) {
  throw RecordError("Cannot read the record '" + path.string() + "': " + what);
}

// The bending law of a record into r: the notch law where the record names none.
void ReadBendLaw(const std::filesystem::path& path, const nlohmann::json& j, TResolution& r) {
  if (!j.contains("bend_law")) return;
  const nlohmann::json& law = j.at("bend_law");
  const std::string name = law.at("law").get<std::string>();
  if (name == "notch") return;
  if (name != "ramp") Bad(path, "its bend_law is neither notch nor ramp");
  r.BendLaw = TBendLaw::Ramp;
  r.RampWidth = law.at("width_dead_zones").get<double>();
}

TStudyPlan PlanOf(const std::filesystem::path& path, const nlohmann::json& j) {
  TStudyPlan plan;
  try {
    for (const auto& [name, value] : j.at("fixed").items()) {
      const std::optional<TStudyParameter> p = StudyParameterOf(name);
      if (!p) Bad(path, "'" + name + "' is no parameter of a study");
      FixParameter(plan, *p, value.get<double>());
    }
    for (const auto& axis : j.at("axes")) {
      const std::string name = axis.at("name").get<std::string>();
      const std::optional<TStudyParameter> p = StudyParameterOf(name);
      if (!p) Bad(path, "'" + name + "' is no parameter of a study");
      AddAxis(plan, *p, axis.at("values").get<std::vector<double>>());
    }
  } catch (const PlanError& e) {
    Bad(path, e.what());
  }
  plan.Given = {};  // as the record says, whether typed or by default
  TResolution law;
  ReadBendLaw(path, j, law);
  plan.BendLaw = law.BendLaw;
  plan.RampWidth = law.RampWidth;
  return plan;
}

}  // namespace

TReadRecord ReadRunRecord(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Bad(path, std::strerror(errno));
  TReadRecord r;
  try {
    const nlohmann::json j = nlohmann::json::parse(in);
    TRunRecordInfo& info = r.Info;
    info.Source = {j.at("program").get<std::string>(), j.at("command").get<std::string>()};
    info.Table = j.at("table").get<std::string>();
    if (j.contains("study")) {
      const nlohmann::json& study = j.at("study");
      r.Kind = TRecordKind::Study;
      info.Study = PlanOf(path, study);
      info.Shard = {study.at("shard").at("index").get<std::size_t>(), study.at("shard").at("count").get<std::size_t>()};
      if (j.contains("summary")) {
        const nlohmann::json& s = j.at("summary");
        TStudySummary summary;
        summary.Runs = s.at("runs").get<std::size_t>();
        // Records written before a status existed have no count of it.
        for (std::size_t i = 0; i < kRunStatuses; ++i)
          summary.Counts[i] = s.at("status").value(StatusName(static_cast<TRunStatus>(i)), std::size_t{0});
        summary.WallTime = s.at("wall_time_s").get<double>();
        summary.Completed = s.at("end").get<std::string>() == "completed";
        info.Summary = summary;
      }
      return r;
    }
    const nlohmann::json& args = j.at("arguments");
    info.Params.LoadMass = args.at("weight_kg").get<double>();
    info.Params.BendCoeff = args.at("bend_n_m").get<double>();
    info.Params.Dissip = args.at("dissip_pa_s").get<double>();
    info.Params.Press = PressOfMode(args.at("mode").get<double>());
    info.Lengths = j.at("lengths_m").get<std::vector<double>>();
    const nlohmann::json& toggles = j.at("toggles_at_start");
    info.LoadAttachedAtStart = toggles.at("load_attached_kg").get<double>();
    info.SettleOnAtStart = toggles.at("settling_damping").get<bool>();
    info.DisForceOnAtStart = toggles.at("disforce").get<bool>();
    if (j.at("nodes").is_array()) {
      r.Kind = TRecordKind::Converge;
      info.NodeList = j.at("nodes").get<std::vector<int>>();
      info.TimeStepList = j.at("dt_s").get<std::vector<double>>();
    } else {
      info.Resolution = {j.at("nodes").get<int>(), j.at("dt_s").get<double>()};
    }
    ReadBendLaw(path, j, info.Resolution);
    if (args.contains("from_m")) {
      r.Kind = TRecordKind::Sweep;
      TSweepPlan plan;
      plan.From = args.at("from_m").get<double>();
      plan.To = args.at("to_m").get<double>();
      plan.Step = args.at("step_m").get<double>();
      plan.Params = info.Params;
      plan.Params.RingLength = plan.From;
      info.Sweep = plan;
      info.Jobs = static_cast<unsigned>(args.at("jobs").get<double>());
    }
  } catch (const nlohmann::json::exception& e) {
    Bad(path, e.what());
  }
  return r;
}

std::filesystem::path RecordPathFor(const std::filesystem::path& table) {
  std::filesystem::path record = table;
  record.replace_extension(".json");
  return record;
}

std::string RecordStatus(int exitStatus, const std::string& why) {
  return exitStatus == 0 ? "complete" : exitStatus == 130 ? "interrupted" : "failed: " + why;
}

void WriteRunRecord(const std::filesystem::path& path, const TRunRecordInfo& info) {
  TPendingFile file(path);
  file.Write(RunRecordJson(info));
  file.Commit();
}

}  // namespace ringjump
