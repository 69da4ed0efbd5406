#include "plan_file.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "text/number_text.h"

namespace ringjump {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, const toml::source_region& at, const std::string& what) {
  throw PlanError(file.string() + (at.begin ? ":" + std::to_string(at.begin.line) : std::string()) + ": " + what);
}

// One value of p as the file writes it: a number, a name, or a boolean
// for a toggle.
double ValueOf(TParam p, const toml::node& node, const std::filesystem::path& file) {
  const TParamInfo& info = InfoOf(p);
  std::optional<double> number = node.value_exact<double>();
  if (const auto whole = node.value_exact<std::int64_t>()) number = static_cast<double>(*whole);
  if (number && !std::isfinite(*number)) Fail(file, node.source(), std::string(info.Name) + ": not a finite number");
  // A choice that numbers name takes any number: 0 the first, the rest the second.
  if (number) return info.Numbers ? (*number == 0 ? 0.0 : 1.0) : *number;
  const bool toggle = info.Type == TParamType::Toggle;
  if (const auto on = node.value_exact<bool>(); on && toggle) return *on ? 1.0 : 0.0;
  if (const auto text = node.value_exact<std::string>()) {
    std::vector<double> values;
    try {
      values = ParseValues(p, *text, ".");
    } catch (const PlanError& e) {
      Fail(file, node.source(), e.what());
    }
    if (values.size() != 1) Fail(file, node.source(), std::string(info.Name) + ": one value here");
    return values.front();
  }
  Fail(file, node.source(), std::string(info.Name) + (toggle ? ": true or false" : ": a number") + " here");
}

TParam ParameterOf(std::string_view name, const toml::node& node, const std::filesystem::path& file) {
  const std::optional<TParam> p = ParamNamed(name);
  if (!p) Fail(file, node.source(), Quoted(name) + " is no parameter of a study");
  return *p;
}

// points = [{bend = 0.1, dissip = 300}, ...]: a run per point, each naming
// the same parameters.
void ReadPoints(const std::filesystem::path& file, const toml::node& node, TStudyPlan& plan) {
  const toml::array* rows = node.as_array();
  if (!rows || rows->empty()) Fail(file, node.source(), "points: a list of tables such as {bend = 0.1, dissip = 300}");
  std::vector<TParam> params;
  std::vector<std::vector<double>> points;
  for (const toml::node& row : *rows) {
    const toml::table* t = row.as_table();
    if (!t) Fail(file, row.source(), "points: each point is a table such as {bend = 0.1, dissip = 300}");
    if (params.empty())
      for (const auto& [key, value] : *t) params.push_back(ParameterOf(key.str(), value, file));
    if (t->size() != params.size()) Fail(file, row.source(), "points: each point names the first point's parameters");
    std::vector<double> point;
    for (TParam p : params) {
      const toml::node* value = t->get(InfoOf(p).Name);
      if (!value) Fail(file, row.source(), std::string("points: no ") + InfoOf(p).Name + " in this point");
      point.push_back(ValueOf(p, *value, file));
    }
    points.push_back(std::move(point));
  }
  try {
    AddPoints(plan, params, std::move(points));
  } catch (const PlanError& e) {
    Fail(file, node.source(), e.what());
  }
}

// [sample]: design = "lhs:64", seed = 7, ranges = ["bend=0.1:0.18", ...].
void ReadSample(const std::filesystem::path& file, const toml::node& node, TStudyPlan& plan) {
  const toml::table* t = node.as_table();
  if (!t) Fail(file, node.source(), "[sample] is a table of design, seed and ranges");
  for (const auto& [key, value] : *t)
    if (key.str() != "design" && key.str() != "seed" && key.str() != "ranges")
      Fail(file, value.source(), Quoted(key.str()) + " is not design, seed or ranges");
  try {
    const auto design = (*t)["design"].value_exact<std::string>();
    if (!design) Fail(file, node.source(), "[sample] needs design = \"lhs:N\" or \"sobol:N\"");
    TDesign d = ParseSample(*design);
    if (const toml::node* seed = t->get("seed")) {
      const auto s = seed->value_exact<std::int64_t>();
      if (!s || *s < 0) Fail(file, seed->source(), "seed: a whole number from 0");
      d.Seed = static_cast<std::uint64_t>(*s);
    }
    const toml::array* ranges = t->get_as<toml::array>("ranges");
    if (!ranges) Fail(file, node.source(), "[sample] needs ranges = [\"NAME=LO:HI\", ...]");
    for (const toml::node& r : *ranges) {
      const auto text = r.value_exact<std::string>();
      if (!text) Fail(file, r.source(), "ranges: each a text NAME=LO:HI or NAME=LO:HI:log");
      try {
        d.Ranges.push_back(ParseRange(*text, "."));
      } catch (const PlanError& e) {
        Fail(file, r.source(), e.what());
      }
    }
    AddDesign(plan, d);
  } catch (const PlanError& e) {
    if (std::string_view(e.what()).starts_with(file.string() + ":")) throw;
    Fail(file, node.source(), e.what());
  }
}

}  // namespace

TPlanFile ReadPlanFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) throw PlanError(file.string() + ": " + std::strerror(EISDIR));
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) throw PlanError(file.string() + ": " + std::strerror(errno));
  return ParsePlanFile(file, text.str());
}

TPlanFile ParsePlanFile(const std::filesystem::path& file, std::string_view text) {
  toml::table doc;
  try {
    doc = toml::parse(text, file.string());
  } catch (const toml::parse_error& e) {
    Fail(file, e.source(), BoundedExcerpt(e.description()));
  }
  TPlanFile out;
  for (const auto& [key, node] : doc) {
    const std::string_view name = key.str();
    if (name == "table") {
      const auto table = node.value_exact<std::string>();
      if (!table || table->empty()) Fail(file, node.source(), "table: the name of a file");
      out.Table = *table;
    } else if (name == "jobs") {
      const auto jobs = node.value_exact<std::int64_t>();
      if (!jobs || *jobs < 1 || *jobs > 4096) Fail(file, node.source(), "jobs: a whole number from 1");
      out.Jobs = static_cast<unsigned>(*jobs);
    } else if (name != "set" && name != "vary" && name != "points" && name != "sample") {
      Fail(file, node.source(), Quoted(name) + " is not table, jobs, [set], [[vary]], points or [sample]");
    }
  }
  try {
    if (const toml::node* set = doc.get("set")) {
      const toml::table* t = set->as_table();
      if (!t) Fail(file, set->source(), "[set] is a table of NAME = VALUE");
      for (const auto& [key, node] : *t) {
        const TParam p = ParameterOf(key.str(), node, file);
        const double value = ValueOf(p, node, file);  // its errors name the line already
        try {
          FixParameter(out.Plan, p, value);
        } catch (const PlanError& e) {
          Fail(file, node.source(), e.what());
        }
      }
    }
    if (const toml::node* vary = doc.get("vary")) {
      const toml::array* axes = vary->as_array();
      if (!axes) Fail(file, vary->source(), "[[vary]] is an array of tables with a name and values");
      for (const toml::node& axis : *axes) {
        const toml::table* t = axis.as_table();
        const auto name = t ? (*t)["name"].value_exact<std::string>() : std::nullopt;
        const toml::node* values = t ? t->get("values") : nullptr;
        if (!name || !values) Fail(file, axis.source(), "a [[vary]] needs a name and values");
        const TParam p = ParameterOf(*name, axis, file);
        std::vector<double> list;
        if (const auto text = values->value_exact<std::string>()) {
          try {
            list = ParseValues(p, *text, ".");
          } catch (const PlanError& e) {
            Fail(file, values->source(), e.what());
          }
        } else if (const toml::array* items = values->as_array()) {
          for (const toml::node& item : *items) list.push_back(ValueOf(p, item, file));
        } else {
          Fail(file, values->source(), "values: a list or a text such as \"0.5:1:0.1\"");
        }
        try {
          AddAxis(out.Plan, p, std::move(list));
        } catch (const PlanError& e) {
          Fail(file, axis.source(), e.what());
        }
      }
    }
    if (const toml::node* points = doc.get("points")) ReadPoints(file, *points, out.Plan);
    if (const toml::node* sample = doc.get("sample")) {
      if (doc.get("points")) Fail(file, sample->source(), "a plan has points or a [sample], not both");
      ReadSample(file, *sample, out.Plan);
    }
  } catch (const std::filesystem::filesystem_error& e) {
    throw PlanError(file.string() + ": " + e.what());
  }
  return out;
}

}  // namespace ringjump
