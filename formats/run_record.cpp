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
#include "study/parameters.h"
#include "table_layout.h"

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
  info.Columns = ColumnNames(JumpLayout());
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
  info.Columns = ColumnNames(StudyLayout(JumpLayout()));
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
// The values of every run's parameters that the record names: a study's
// fixed ones (NaN where an axis varies them), or the one set of the others.
TRunValues RecordedValues(const TRunRecordInfo& info) {
  if (!info.Study)
    return ValuesOf(TRunJob{info.Params, info.Resolution, info.LoadAttachedAtStart != 0, info.LoadAttachedAtStart,
                            info.DisForceOnAtStart});
  TRunValues v = info.Study->Fixed;
  for (const TAxis& a : info.Study->Axes) v[IndexOf(a.Parameter)] = std::nan("");
  return v;
}

// How far the runs' rings are from a thin elastic ring: EA, and EI and the
// slenderness for the lengths and bending coefficient the record names
// (a study's varied ones are in its table).
ordered_json StiffnessJson(const TRunRecordInfo& info) {
  const TRunValues values = RecordedValues(info);
  TRunJob ring = JobOf(MeasurementValues());
  ring.Params = info.Params;
  for (TParam p : {TParam::Bend, TParam::StretchModulus}) InfoOf(p).Set(ring, values[IndexOf(p)]);
  std::vector<double> lengths = info.Lengths;
  if (info.Study) {
    lengths.clear();
    if (!info.Study->Varies(TParam::Length)) lengths.push_back(values[IndexOf(TParam::Length)]);
  }
  const auto of = [&ring](double length) {
    TParameters p = ring.Params;
    p.RingLength = length;
    return RingStiffnessOf(p);
  };
  ordered_json out = {
      {"description",
       "EA = Thickness^2 StretchModulus; EI = |bend| NaturalBendRadius, the bending law's stiffness; slenderness "
       "= EI / (EA R^2) with R = length / 2 pi, one per length: 0 for a thin ring (a real strip of the ring's "
       "thickness has t^2 / (12 R^2)), and the further from 0, the further the ring is from the thin ring's theory"}};
  if (!std::isnan(ring.Params.StretchModulus)) out["EA_n"] = of(1).StretchStiffness;
  if (!std::isnan(ring.Params.BendCoeff)) out["EI_n_m2"] = of(1).BendingStiffness;
  if (!std::isnan(ring.Params.BendCoeff) && !std::isnan(ring.Params.StretchModulus)) {
    std::vector<double> slenderness;
    slenderness.reserve(lengths.size());
    for (double length : lengths) slenderness.push_back(of(length).Slenderness);
    out["slenderness"] = slenderness;
  }
  return out;
}

// A value as records write it: a choice by its name, but for one that
// numbers name (the press `mode`), and everything else as a number.
ordered_json ValueJson(TParam p, double v) {
  const TParamInfo& info = InfoOf(p);
  if (info.Type == TParamType::Choice && !info.Numbers) return ValueText(p, v);
  return v;
}

// How a record's choices and toggles read, for its descriptions.
std::string ChoicesText() {
  std::string text;
  for (const TParamInfo& info : Parameters()) {
    if (info.Type == TParamType::Choice && info.Numbers)
      text += std::string(info.Name) + " 0 is " + info.Choices[0] + ", any other number " + info.Choices[1] + "; ";
    if (info.Type == TParamType::Toggle) text += std::string(info.Name) + " 1 is on, 0 off; ";
  }
  return text + "a parameter that means nothing in the runs (ramp_width without the ramp law) is left out";
}

// A study's plan: its axes in order, and the values of the parameters they
// leave fixed; every number as it reads back to the same double.
ordered_json PlanJson(const TStudyPlan& plan, TShard shard) {
  ordered_json axes = ordered_json::array();
  for (const TAxis& a : plan.Axes) {
    ordered_json values = ordered_json::array();
    for (double v : a.Values) values.push_back(ValueJson(a.Parameter, v));
    axes.push_back({{"name", InfoOf(a.Parameter).Name}, {"values", values}});
  }
  ordered_json fixed = ordered_json::object();
  for (const TParamInfo& p : Parameters())
    if (!plan.Varies(p.Id) && !plan.FixedMeaningless(p.Id)) fixed[p.Name] = ValueJson(p.Id, plan.Fixed[IndexOf(p.Id)]);
  ordered_json out = {{"description",
                       "the runs are the product of the axes' values, the last axis fastest; run i of the plan is that "
                       "product's i-th, counted from 0; load and disforce are the toggles a run starts with; " +
                           ChoicesText()},
                      {"axes", axes},
                      {"fixed", fixed},
                      {"runs", plan.Runs()},
                      {"shard", {{"index", shard.Index}, {"count", shard.Count}}}};
  if (!plan.Varies(TParam::BendLaw) && !plan.Varies(TParam::RampWidth) &&
      plan.Fixed[IndexOf(TParam::BendLaw)] == static_cast<double>(TBendLaw::Ramp))
    out["bend_law"] = BendLawJson({0, 0, TBendLaw::Ramp, plan.Fixed[IndexOf(TParam::RampWidth)]});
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

// Whether a record of one set of parameters (not a study) states p apart from
// its arguments: the lengths, the resolution and the toggles at the start.
bool StatedApart(TParam p) {
  return p == TParam::Length || p == TParam::Nodes || p == TParam::Dt || InfoOf(p).Kind == TParamKind::Start;
}

}  // namespace

std::string RunRecordJson(const TRunRecordInfo& info) {
  ordered_json record = {
      {"program", info.Source.Program}, {"version", info.Version}, {"revision", info.Revision}, {"date", UtcNow()},
      {"command", info.Source.Command}, {"table", info.Table},     {"status", info.Status},     {"files", info.Files},
  };
  if (!info.Columns.empty()) record["columns"] = info.Columns;
  const TRunValues values = RecordedValues(info);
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
    for (const TParamInfo& p : Parameters())
      if (!StatedApart(p.Id) && Applies(p.Id, values)) args[p.Column] = ValueJson(p.Id, values[IndexOf(p.Id)]);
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
  ordered_json press = ordered_json::object();
  if (const double duration = values[IndexOf(TParam::PressTime)]; !std::isnan(duration)) press["duration_s"] = duration;
  press["description"] =
      "mode 0 hangs the weight on the top node, any other mode switches the DisForce on; the settling damping acts "
      "throughout; the press ends at the first test (every test_interval_s of liftoff_criterion) past press_time_s, "
      "or, with press_end rest, at the first at which the ring is at rest";
  press["rest_criterion"] = {{"description",
                              "a ring is at rest at a test when, over the tests of the last window_s, its kinetic "
                              "energy stayed at most kinetic_share of the energy it stores now (as stored_energy_j), "
                              "and that stored energy varied by at most settle_share of itself; at_rest in the table "
                              "says whether it was at its release, press_ke_j gives the largest kinetic energy"},
                             {"window_s", RestWindow},
                             {"kinetic_share", RestKineticShare},
                             {"settle_share", RestSettleShare}};
  if (info.NotAtRest) press["released_not_at_rest"] = *info.NotAtRest;
  record["press"] = press;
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

// A parameter's value as a record writes it (ValueJson), checked as a typed
// one would be; `field` names it for the error.
double ValueFromJson(const std::filesystem::path& path, TParam p, const nlohmann::json& v, const std::string& field) {
  const TParamInfo& info = InfoOf(p);
  double value = 0;
  try {
    if (v.is_string()) {
      value = ParseValue(p, v.get<std::string>(), ".");
    } else if (v.is_number()) {
      value = v.get<double>();
      if (info.Numbers) value = value == 0 ? 0.0 : 1.0;
    } else if (v.is_boolean() && info.Type == TParamType::Toggle) {
      value = v.get<bool>() ? 1.0 : 0.0;
    } else {
      Bad(path, field + ": " + v.dump() + " is not a value of " + info.Name);
    }
    CheckValue(p, value);
  } catch (const PlanError& e) {
    Bad(path, field + ": " + e.what());
  }
  return value;
}

// The bending law of a record into r: the notch law where the record names none.
void ReadBendLaw(const std::filesystem::path& path, const nlohmann::json& j, TResolution& r) {
  if (!j.contains("bend_law")) return;
  const nlohmann::json& law = j.at("bend_law");
  const std::string name = law.at("law").get<std::string>();
  if (name == "notch") return;
  if (name != "ramp") Bad(path, "its bend_law is neither notch nor ramp");
  r.BendLaw = TBendLaw::Ramp;
  r.RampWidth = ValueFromJson(path, TParam::RampWidth, law.at("width_dead_zones"), "bend_law.width_dead_zones");
}

TStudyPlan PlanOf(const std::filesystem::path& path, const nlohmann::json& j) {
  TStudyPlan plan;
  // Records written before the bending law was a parameter of the plan name it apart.
  TResolution law;
  ReadBendLaw(path, j, law);
  plan.Fixed[IndexOf(TParam::BendLaw)] = static_cast<double>(law.BendLaw);
  plan.Fixed[IndexOf(TParam::RampWidth)] = law.RampWidth;
  try {
    for (const auto& [name, value] : j.at("fixed").items()) {
      const std::optional<TParam> p = ParamNamed(name);
      if (!p) Bad(path, "'" + name + "' is no parameter of a study");
      plan.Fixed[IndexOf(*p)] = ValueFromJson(path, *p, value, "study.fixed." + name);
    }
    for (const auto& axis : j.at("axes")) {
      const std::string name = axis.at("name").get<std::string>();
      const std::optional<TParam> p = ParamNamed(name);
      if (!p) Bad(path, "'" + name + "' is no parameter of a study");
      std::vector<double> values;
      for (const auto& v : axis.at("values")) values.push_back(ValueFromJson(path, *p, v, "study.axes." + name));
      AddAxis(plan, *p, std::move(values));
    }
  } catch (const PlanError& e) {
    Bad(path, e.what());
  }
  return plan;
}

// The columns of the record's table: as it names them, or those every table
// of its kind had before records named them.
std::vector<std::string> ColumnsOf(const std::filesystem::path& path, const nlohmann::json& j, TRecordKind kind) {
  if (!j.contains("columns")) {
    switch (kind) {
      case TRecordKind::Study: return ColumnNames(StudyLayout(LegacyJumpLayout()));
      case TRecordKind::Converge: {
        std::vector<std::string> names = ColumnNames(LegacyJumpLayout());
        names.emplace_back("status");
        return names;
      }
      case TRecordKind::Run:
      case TRecordKind::Sweep: return ColumnNames(LegacyJumpLayout());
    }
  }
  auto names = j.at("columns").get<std::vector<std::string>>();
  if (!LayoutNamed(names)) Bad(path, "its columns name one that is no column of a table");
  return names;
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
        if (j.contains("press") && j.at("press").contains("released_not_at_rest"))
          summary.NotAtRest = j.at("press").at("released_not_at_rest").get<std::size_t>();
        info.Summary = summary;
      }
      info.Columns = ColumnsOf(path, j, r.Kind);
      return r;
    }
    const nlohmann::json& args = j.at("arguments");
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
    // The parameters the arguments name; those a record of an earlier
    // version does not name have the values every run had then.
    TRunJob job{info.Params, info.Resolution};
    for (const TParamInfo& p : Parameters())
      if (!StatedApart(p.Id) && args.contains(p.Column))
        p.Set(job, ValueFromJson(path, p.Id, args.at(p.Column), std::string("arguments.") + p.Column));
    info.Params = job.Params;
    info.Resolution.BendLaw = job.Resolution.BendLaw;
    info.Resolution.RampWidth = job.Resolution.RampWidth;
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
    info.Columns = ColumnsOf(path, j, r.Kind);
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
