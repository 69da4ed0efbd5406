#include "run_record.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "pending_file.h"
#include "platform/version.h"
#include "record_json.h"
#include "result_file.h"
#include "study/experiment.h"
#include "study/parameters.h"
#include "table_layout.h"
#include "text/number_text.h"

namespace ringjump {

namespace {}  // namespace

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
  for (TParam p : info.Study->PointParams) v[IndexOf(p)] = std::nan("");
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

// How a design made its points, so that the points can be told from an edit.
ordered_json DesignJson(const TDesign& design) {
  const ordered_json ranges = RangesJson(design.Ranges);
  ordered_json out = {{"kind", DesignName(design.Kind)}, {"count", design.Count}};
  if (design.Seed) out["seed"] = *design.Seed;
  out["ranges"] = ranges;
  out["description"] = DesignDescription(design.Kind);
  return out;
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
  ordered_json out = {
      {"description", (plan.HasPoints() ? "the runs are the points in order: run i of the plan (counted from 0) has "
                                          "point i's values of the parameters points.names, and the fixed ones"
                                        : "the runs are the product of the axes' values, the last axis fastest; run "
                                          "i of the plan is that product's i-th, counted from 0") +
                          std::string("; load and disforce are the toggles a run starts with; ") + ChoicesText()},
      {"axes", axes}};
  if (plan.HasPoints()) {
    ordered_json names = ordered_json::array(), rows = ordered_json::array();
    for (TParam p : plan.PointParams) names.push_back(InfoOf(p).Name);
    for (const std::vector<double>& point : plan.Points) {
      ordered_json row = ordered_json::array();
      for (std::size_t i = 0; i < point.size(); ++i) row.push_back(ValueJson(plan.PointParams[i], point[i]));
      rows.push_back(std::move(row));
    }
    out["points"] = {{"names", names}, {"values", rows}};
    if (plan.Design) out["design"] = DesignJson(*plan.Design);
  }
  out["fixed"] = fixed;
  out["runs"] = plan.Runs();
  out["shard"] = {{"index", shard.Index}, {"count", shard.Count}};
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

// The bending law of a record into r: the notch law where the record names none.
void ReadBendLaw(const TRecordReader& in, const nlohmann::json& j, TResolution& r) {
  if (!j.contains("bend_law")) return;
  const nlohmann::json& law = in.At(j, "", "bend_law");
  const std::string name = in.Text(in.At(law, "bend_law", "law"), "bend_law.law");
  if (name == "notch") return;
  if (name != "ramp") in.Bad("bend_law.law", law.at("law"), "is neither notch nor ramp");
  r.BendLaw = TBendLaw::Ramp;
  r.RampWidth = in.Value(TParam::RampWidth, in.At(law, "bend_law", "width_dead_zones"), "bend_law.width_dead_zones");
}

// Whether a record of this version names p: every parameter in a record
// that names its table's columns; in one before, those its tables had.
bool NamedIn(TParam p, bool current) {
  if (current || InfoOf(p).Kind == TParamKind::Start) return true;
  for (const TColumn& c : LegacyJumpLayout())
    if (c.Kind == TColumn::TKind::Param && c.Param == p) return true;
  return false;
}

TDesign DesignOf(const TRecordReader& in, const nlohmann::json& j) {
  TDesign design;
  const std::string kind = in.Text(in.At(j, "study.design", "kind"), "study.design.kind");
  const auto named = std::find_if(std::begin(kDesignKinds), std::end(kDesignKinds),
                                  [&kind](TDesignKind k) { return kind == DesignName(k); });
  if (named == std::end(kDesignKinds)) in.Bad("study.design.kind", j.at("kind"), "is not lhs, sobol or saltelli");
  design.Kind = *named;
  design.Count = in.Whole(in.At(j, "study.design", "count"), "study.design.count", 1, MaxDesignPoints);
  if (j.contains("seed")) design.Seed = in.Whole(j.at("seed"), "study.design.seed", 0, MaxSeed);
  for (const nlohmann::json& r : in.Array(in.At(j, "study.design", "ranges"), "study.design.ranges")) {
    const std::string name = in.Text(in.At(r, "study.design.ranges", "name"), "study.design.ranges.name");
    const std::optional<TParam> p = ParamNamed(name);
    if (!p) in.Bad("study.design.ranges: " + Quoted(name) + " is no parameter of a study");
    const std::string field = "study.design.ranges." + name;
    const std::string scale = in.Text(in.At(r, field, "scale"), field + ".scale");
    if (scale != "linear" && scale != "log") in.Bad(field + ".scale", r.at("scale"), "is not linear or log");
    design.Ranges.push_back({*p, in.Number(in.At(r, field, "lo"), field + ".lo"),
                             in.Number(in.At(r, field, "hi"), field + ".hi"), scale == "log"});
  }
  return design;
}

// A plan's points, and the design that made them: the design must make
// these very points, or the record was edited.
void ReadPoints(const TRecordReader& in, const nlohmann::json& j, TStudyPlan& plan) {
  const nlohmann::json& points = in.At(j, "study", "points");
  std::vector<TParam> params;
  for (const nlohmann::json& n : in.Array(in.At(points, "study.points", "names"), "study.points.names")) {
    const std::string name = in.Text(n, "study.points.names");
    const std::optional<TParam> p = ParamNamed(name);
    if (!p) in.Bad("study.points.names: " + Quoted(name) + " is no parameter of a study");
    params.push_back(*p);
  }
  std::vector<std::vector<double>> rows;
  for (const nlohmann::json& row : in.Array(in.At(points, "study.points", "values"), "study.points.values")) {
    const std::string field = "study.points.values[" + std::to_string(rows.size()) + "]";
    const nlohmann::json& values = in.Array(row, field);
    if (values.size() != params.size())
      in.Bad(field, row, "has not one value for each of the " + std::to_string(params.size()) + " names");
    std::vector<double> point;
    for (std::size_t i = 0; i < params.size(); ++i) point.push_back(in.Value(params[i], values[i], field));
    rows.push_back(std::move(point));
  }
  AddPoints(plan, params, std::move(rows));
  if (!j.contains("design")) return;
  const TDesign design = DesignOf(in, in.At(j, "study", "design"));
  std::vector<std::vector<double>> made;
  std::vector<TParam> ranged;
  for (const TRange& r : design.Ranges) ranged.push_back(r.Parameter);
  made = DesignPoints(design);
  if (ranged != plan.PointParams || made != plan.Points)
    in.Bad("study.points: they are not the points of study.design (was the record edited?)");
  plan.Design = design;
}

TStudyPlan PlanOf(const TRecordReader& in, const nlohmann::json& j, bool current) {
  TStudyPlan plan;
  // Records written before the bending law was a parameter of the plan name it apart.
  TResolution law;
  ReadBendLaw(in, j, law);
  plan.Fixed[IndexOf(TParam::BendLaw)] = static_cast<double>(law.BendLaw);
  plan.Fixed[IndexOf(TParam::RampWidth)] = law.RampWidth;
  try {
    for (const auto& [name, value] : in.Object(in.At(j, "study", "fixed"), "study.fixed").items()) {
      const std::optional<TParam> p = ParamNamed(name);
      if (!p) in.Bad("study.fixed." + BoundedExcerpt(name) + " is no parameter of a study");
      FixParameter(plan, *p, in.Value(*p, value, "study.fixed." + name));
    }
    if (j.contains("points")) ReadPoints(in, j, plan);
    for (const nlohmann::json& axis : in.Array(in.At(j, "study", "axes"), "study.axes")) {
      const std::string name = in.Text(in.At(axis, "study.axes", "name"), "study.axes.name");
      const std::optional<TParam> p = ParamNamed(name);
      if (!p) in.Bad("study.axes: " + Quoted(name) + " is no parameter of a study");
      AddAxis(plan, *p, in.Values(*p, in.At(axis, "study.axes." + name, "values"), "study.axes." + name + ".values"));
    }
  } catch (const PlanError& e) {
    in.Bad("study: " + std::string(e.what()));
  }
  // Every parameter the record's version names is fixed or varied, but
  // one that means nothing in the runs.
  for (const TParamInfo& info : Parameters()) {
    if (plan.Varies(info.Id) || plan.Given[IndexOf(info.Id)] || plan.FixedMeaningless(info.Id)) continue;
    if (info.Id == TParam::BendLaw && !current) continue;  // stated apart, as above
    if (NamedIn(info.Id, current)) in.Bad("study.fixed." + std::string(info.Name) + " is missing");
  }
  return plan;
}

// The columns of the record's table: as it names them, or those every table
// of its kind had before records named them.
std::vector<std::string> ColumnsOf(const TRecordReader& in, const nlohmann::json& j, TRecordKind kind) {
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
  std::vector<std::string> names;
  for (const nlohmann::json& c : in.Array(j.at("columns"), "columns")) names.push_back(in.Text(c, "columns"));
  // The layouts this program's tables of the kind have had.
  for (const TTableLayout* jump : {&JumpLayout(), &LegacyJumpLayout()}) {
    if (kind == TRecordKind::Study) {
      if (names == ColumnNames(StudyLayout(*jump))) return names;
      continue;
    }
    std::vector<std::string> plain = ColumnNames(*jump);
    if (names == plain) return names;
    plain.emplace_back("status");
    if (names == plain) return names;
  }
  in.Bad("columns: they are not the columns of a table of a " +
         std::string(kind == TRecordKind::Study ? "study" : "run, a sweep or a convergence study"));
}

TReadRecord ParseRecord(const TRecordReader& in, const nlohmann::json& j) {
  TReadRecord r;
  TRunRecordInfo& info = r.Info;
  in.Object(j, "the record");
  info.Source = {in.Text(in.At(j, "", "program"), "program"), in.Text(in.At(j, "", "command"), "command")};
  info.Table = in.Text(in.At(j, "", "table"), "table");
  if (info.Table.empty() || std::filesystem::path(info.Table).filename() != info.Table)
    in.Bad("table", j.at("table"), "is not the name of a file beside the record");
  const bool current = j.contains("columns");
  if (j.contains("study")) {
    const nlohmann::json& study = in.At(j, "", "study");
    r.Kind = TRecordKind::Study;
    info.Study = PlanOf(in, study, current);
    const nlohmann::json& shard = in.At(study, "study", "shard");
    info.Shard.Count = in.Whole(in.At(shard, "study.shard", "count"), "study.shard.count", 1, MaxShardCount);
    info.Shard.Index = in.Whole(in.At(shard, "study.shard", "index"), "study.shard.index", 1, info.Shard.Count);
    if (j.contains("summary")) {
      const nlohmann::json& s = in.At(j, "", "summary");
      const std::size_t runs = ShardRuns(info.Study->Runs(), info.Shard).size();
      TStudySummary summary;
      summary.Runs = in.Whole(in.At(s, "summary", "runs"), "summary.runs", runs, runs);
      // Records written before a status existed have no count of it.
      const nlohmann::json& counts = in.Object(in.At(s, "summary", "status"), "summary.status");
      for (std::size_t i = 0; i < kRunStatuses; ++i) {
        const char* name = StatusName(static_cast<TRunStatus>(i));
        if (counts.contains(name))
          summary.Counts[i] = in.Whole(counts.at(name), std::string("summary.status.") + name, 0, runs);
      }
      if (summary.Rows() > runs) in.Bad("summary.status: more rows than the shard's " + std::to_string(runs) + " runs");
      summary.WallTime = in.Number(in.At(s, "summary", "wall_time_s"), "summary.wall_time_s");
      if (summary.WallTime < 0) in.Bad("summary.wall_time_s", s.at("wall_time_s"), "is below 0");
      const std::string end = in.Text(in.At(s, "summary", "end"), "summary.end");
      if (end != "completed" && end != "interrupted")
        in.Bad("summary.end", s.at("end"), "is neither completed nor interrupted");
      summary.Completed = end == "completed";
      if (j.contains("press") && j.at("press").is_object() && j.at("press").contains("released_not_at_rest"))
        summary.NotAtRest = in.Whole(j.at("press").at("released_not_at_rest"), "press.released_not_at_rest", 0, runs);
      info.Summary = summary;
    }
    info.Columns = ColumnsOf(in, j, r.Kind);
    return r;
  }
  const nlohmann::json& args = in.Object(in.At(j, "", "arguments"), "arguments");
  const nlohmann::json& toggles = in.At(j, "", "toggles_at_start");
  info.LoadAttachedAtStart =
      in.Number(in.At(toggles, "toggles_at_start", "load_attached_kg"), "toggles_at_start.load_attached_kg");
  if (info.LoadAttachedAtStart < 0)
    in.Bad("toggles_at_start.load_attached_kg", toggles.at("load_attached_kg"), "is below 0 kg");
  info.SettleOnAtStart =
      in.Flag(in.At(toggles, "toggles_at_start", "settling_damping"), "toggles_at_start.settling_damping");
  info.DisForceOnAtStart = in.Flag(in.At(toggles, "toggles_at_start", "disforce"), "toggles_at_start.disforce");
  const nlohmann::json& nodes = in.At(j, "", "nodes");
  const nlohmann::json& dt = in.At(j, "", "dt_s");
  if (nodes.is_array()) {
    r.Kind = TRecordKind::Converge;
    for (double n : in.Values(TParam::Nodes, nodes, "nodes")) info.NodeList.push_back(static_cast<int>(n));
    info.TimeStepList = in.Values(TParam::Dt, dt, "dt_s");
  } else {
    info.Resolution.Nodes = static_cast<int>(in.Value(TParam::Nodes, nodes, "nodes"));
    info.Resolution.TimeStep = in.Value(TParam::Dt, dt, "dt_s");
  }
  ReadBendLaw(in, j, info.Resolution);
  // The parameters the arguments name; those a record of an earlier
  // version does not name have the values every run had then.
  TRunJob job{info.Params, info.Resolution};
  TRunValues values = ValuesOf(job);
  for (const TParamInfo& p : Parameters()) {
    if (StatedApart(p.Id)) continue;
    if (args.contains(p.Column)) {
      values[IndexOf(p.Id)] = in.Value(p.Id, args.at(p.Column), std::string("arguments.") + p.Column);
    } else if (NamedIn(p.Id, current) && !(p.Id == TParam::BendLaw && !current) && Applies(p.Id, values)) {
      in.Bad(std::string("arguments.") + p.Column + " is missing");
    }
  }
  for (const TParamInfo& p : Parameters())
    if (!StatedApart(p.Id)) p.Set(job, values[IndexOf(p.Id)]);
  info.Params = job.Params;
  info.Resolution.BendLaw = job.Resolution.BendLaw;
  info.Resolution.RampWidth = job.Resolution.RampWidth;
  for (double length : in.Array(in.At(j, "", "lengths_m"), "lengths_m"))
    info.Lengths.push_back(in.Value(TParam::Length, length, "lengths_m"));
  if (args.contains("from_m")) {
    r.Kind = TRecordKind::Sweep;
    TSweepPlan plan;
    const auto length = [&](const char* key) {
      const std::string field = std::string("arguments.") + key;
      const double v = in.Number(in.At(args, "arguments", key), field);
      if (!(v > 0)) in.Bad(field, args.at(key), "is not above 0 m");
      return v;
    };
    plan.From = length("from_m");
    plan.To = length("to_m");
    plan.Step = length("step_m");
    plan.Params = info.Params;
    plan.Params.RingLength = plan.From;
    const std::vector<double> lengths = SweepLengths(plan);
    if (lengths.size() > MaxSweepRuns)
      in.Bad("arguments: from_m down to to_m by step_m takes more than " + std::to_string(MaxSweepRuns) + " runs");
    if (lengths != info.Lengths) in.Bad("lengths_m: they are not the lengths from_m down to to_m by step_m");
    info.Sweep = plan;
    info.Jobs = static_cast<unsigned>(
        in.Whole(in.At(args, "arguments", "jobs"), "arguments.jobs", 1, std::numeric_limits<unsigned>::max()));
  } else if (info.Lengths.size() != 1) {
    in.Bad("lengths_m: a " + std::string(r.Kind == TRecordKind::Converge ? "convergence study's" : "run's") +
           " record holds one length");
  }
  info.Columns = ColumnsOf(in, j, r.Kind);
  return r;
}

}  // namespace

TReadRecord ParseRunRecord(const std::filesystem::path& path, std::string_view text) {
  const TRecordReader in(path);
  const nlohmann::json j = in.Parse(text);
  try {
    return ParseRecord(in, j);
  } catch (const nlohmann::json::exception& e) {
    in.Bad(BoundedExcerpt(e.what(), 200));
  }
}

TReadRecord ReadRunRecord(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecordError("Cannot read the record '" + path.string() + "': " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw RecordError("Cannot read the record '" + path.string() + "': " + std::strerror(errno));
  return ParseRunRecord(path, text.str());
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
