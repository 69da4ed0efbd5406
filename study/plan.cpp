#include "plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "guard.h"
#include "sweep_plan.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

[[noreturn]] void Fail(TParam p, const std::string& what) {
  throw PlanError(std::string(InfoOf(p).Name) + ": " + what);
}

// A parameter that takes names (a choice, a toggle), not numbers to range over.
bool Named(TParam p) {
  const TParamType type = InfoOf(p).Type;
  return type == TParamType::Choice || type == TParamType::Toggle;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An empty text gives one empty part, and neighbouring delimiters give an empty part between them:
// "1,,2" becomes three parts. At the last part find returns npos, with which substr takes the
// whole rest.
std::vector<std::string_view> Split(std::string_view text, char delimiter) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(delimiter);
    parts.push_back(Trimmed(text.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

double Number(TParam p, std::string_view text, std::string_view sep) {
  const TDecimalReading r = ReadDecimal(text, sep);
  if (r.value) return *r.value;
  Fail(p, r.fault == TDecimalFault::OutOfRange ? OutOfRangeMessage(text) : NotAFloatMessage(text));
}

// Values from + i step while they lie within [from, to] (the end taken when
// reached within a billionth of a step).
std::vector<double> Range(TParam p, double from, double to, double step) {
  const double steps = (to - from) / step;
  if (!(step != 0 && std::isfinite(steps) && steps >= -1e-9))
    Fail(p, "a range must step from its first value towards its last");
  if (steps > static_cast<double>(MaxStudyRuns)) Fail(p, "more than " + std::to_string(MaxStudyRuns) + " values");
  const auto count = static_cast<std::size_t>(std::floor(steps + 1e-9)) + 1;
  std::vector<double> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) values.push_back(from + static_cast<double>(i) * step);
  return values;
}

// `count` values from `from` to `to`, evenly spaced in the logarithm; the
// first and the last exactly as given.
std::vector<double> LogRange(TParam p, double from, double to, std::size_t count) {
  if (!(from > 0 && to > 0)) Fail(p, "a log range needs values above 0");
  std::vector<double> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    values.push_back(i == 0 ? from
                     : i + 1 == count
                         ? to
                         : from * std::pow(to / from, static_cast<double>(i) / static_cast<double>(count - 1)));
  return values;
}

// Ten values a decade from `from` towards `to`, up to it (within rounding).
std::vector<double> DecadeRange(TParam p, double from, double to) {
  if (!(from > 0 && to > 0)) Fail(p, "a log range needs values above 0");
  const double steps = 10 * std::log10(to / from);
  if (steps > static_cast<double>(MaxStudyRuns)) Fail(p, "more than " + std::to_string(MaxStudyRuns) + " values");
  const double direction = steps < 0 ? -1.0 : 1.0;
  const auto count = static_cast<std::size_t>(std::floor(std::fabs(steps) + 1e-9)) + 1;
  std::vector<double> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    values.push_back(i == 0 ? from : from * std::pow(10.0, direction * static_cast<double>(i) / 10));
  return values;
}

// "NAME=TEXT" split at its first '='.
std::pair<TParam, std::string_view> Assignment(std::string_view assignment) {
  const std::size_t at = assignment.find('=');
  if (at == std::string_view::npos) throw PlanError(Quoted(assignment) + " is not NAME=VALUES");
  const std::string_view name = Trimmed(assignment.substr(0, at));
  const std::optional<TParam> p = ParamNamed(name);
  if (name == "settle")
    throw PlanError(
        "settle is no parameter of a study: every press runs under the settling damping and every release ends it");
  if (!p) throw PlanError(Quoted(name) + " is no parameter of a study (" + ParameterNames() + ")");
  return {*p, Trimmed(assignment.substr(at + 1))};
}

}  // namespace

bool TStudyPlan::Varies(TParam p) const {
  for (const TAxis& a : Axes)
    if (a.Parameter == p) return true;
  return std::find(PointParams.begin(), PointParams.end(), p) != PointParams.end();
}

bool TStudyPlan::FixedMeaningless(TParam p) const {
  const TParamInfo& info = InfoOf(p);
  return !Varies(p) && info.OnlyWith && !Varies(*info.OnlyWith) && !Applies(p, Fixed);
}

bool TStudyPlan::operator==(const TStudyPlan& other) const {
  if (Axes.size() != other.Axes.size() || PointParams != other.PointParams || Points != other.Points) return false;
  for (std::size_t i = 0; i < Axes.size(); ++i)
    if (Axes[i].Parameter != other.Axes[i].Parameter || Axes[i].Values != other.Axes[i].Values) return false;
  for (const TParamInfo& info : Parameters()) {
    if (Varies(info.Id) || FixedMeaningless(info.Id)) continue;
    if (other.FixedMeaningless(info.Id) || Fixed[IndexOf(info.Id)] != other.Fixed[IndexOf(info.Id)]) return false;
  }
  return true;
}

std::size_t TStudyPlan::Runs() const {
  if (HasPoints()) return Points.size();
  std::size_t runs = 1;
  for (const TAxis& a : Axes) runs *= a.Values.size();
  return runs;
}

TRunValues TStudyPlan::ValuesOf(std::size_t run) const {
  TRunValues v = Fixed;
  if (HasPoints()) {
    for (std::size_t i = 0; i < PointParams.size(); ++i) v[IndexOf(PointParams[i])] = Points[run][i];
    return v;
  }
  // The run's index in mixed radix, the last axis the lowest digit.
  for (auto a = Axes.rbegin(); a != Axes.rend(); ++a) {
    const std::size_t n = a->Values.size();
    v[IndexOf(a->Parameter)] = a->Values[run % n];
    run /= n;
  }
  return v;
}

TRunJob TStudyPlan::Run(std::size_t run) const { return JobOf(ValuesOf(run)); }

std::vector<double> ParseValues(TParam p, std::string_view text, std::string_view sep) {
  text = Trimmed(text);
  if (text.empty()) Fail(p, "no values");
  std::vector<double> values;
  if (text == "sweep") {
    if (p != TParam::Length) Fail(p, "only the length has the measurement's values (sweep)");
    values = SweepLengths(TSweepPlan{});
  } else if (text.find(':') != std::string_view::npos) {
    if (Named(p)) Fail(p, "takes a list of names, not a range");
    const std::vector<std::string_view> parts = Split(text, ':');
    const bool logN = parts.size() == 4 && parts[2] == "log";
    if (parts.size() == 3 && parts[2] == "log") Fail(p, "FROM:TO:log:N needs its count N");
    if (parts.size() != 3 && !logN) Fail(p, Quoted(text) + " is not FROM:TO:STEP, FROM:TO:log10 or FROM:TO:log:N");
    const double from = Number(p, parts[0], sep), to = Number(p, parts[1], sep);
    if (logN) {
      const TDecimalReading count = ReadDecimal(parts[3], ".");
      if (!count.value || *count.value < 1 || *count.value != std::floor(*count.value) ||
          *count.value > static_cast<double>(MaxStudyRuns))
        Fail(p, Quoted(parts[3]) + " is not a count of values");
      values = LogRange(p, from, to, static_cast<std::size_t>(*count.value));
    } else if (parts[2] == "log10") {
      values = DecadeRange(p, from, to);
    } else {
      values = Range(p, from, to, Number(p, parts[2], sep));
    }
  } else {
    // Lists are separated by commas, or by semicolons where the comma is
    // the decimal separator.
    for (std::string_view item : Split(text, sep == "," ? ';' : ',')) {
      if (item.empty()) Fail(p, "an empty value in " + Quoted(text));
      values.push_back(ParseValue(p, item, sep));
    }
  }
  for (double v : values) CheckValue(p, v);
  return values;
}

void AddAxis(TStudyPlan& plan, TParam p, std::vector<double> values) {
  if (plan.HasPoints()) Fail(p, "a study of given points varies nothing else");
  if (plan.Varies(p)) Fail(p, "varied twice");
  if (plan.Given[IndexOf(p)]) Fail(p, "both varied and fixed");
  if (values.empty()) Fail(p, "no values");
  for (double v : values) CheckValue(p, v);
  // Each value once: a repeated one is a slip, and its runs the same twice.
  // Sorted, so that an axis of a million values is checked at once.
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  if (const auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end())
    Fail(p, ValueText(p, *twice) + " is given twice");
  if (plan.Runs() > MaxStudyRuns / values.size())
    throw PlanError("the plan has more than " + std::to_string(MaxStudyRuns) + " runs");
  plan.Axes.push_back({p, std::move(values)});
}

void AddPoints(TStudyPlan& plan, std::vector<TParam> params, std::vector<std::vector<double>> points) {
  if (!plan.Axes.empty() || plan.HasPoints())
    throw PlanError("a study has either axes or points, and one set of points");
  if (params.empty()) throw PlanError("points need at least one parameter");
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (std::find(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(i), params[i]) !=
        params.begin() + static_cast<std::ptrdiff_t>(i))
      Fail(params[i], "given twice in the points");
    if (plan.Given[IndexOf(params[i])]) Fail(params[i], "both given by the points and fixed");
  }
  if (points.empty()) throw PlanError("no points");
  if (points.size() > MaxStudyRuns) throw PlanError("more than " + std::to_string(MaxStudyRuns) + " points");
  if (points.size() > MaxPointValues / params.size())
    throw PlanError("more than " + std::to_string(MaxPointValues) + " values in the points (points times parameters)");
  for (std::size_t j = 0; j < points.size(); ++j) {
    if (points[j].size() != params.size())
      throw PlanError("point " + std::to_string(j + 1) + " has " + std::to_string(points[j].size()) + " values, not " +
                      std::to_string(params.size()));
    for (std::size_t i = 0; i < params.size(); ++i) {
      try {
        CheckValue(params[i], points[j][i]);
      } catch (const PlanError& e) {
        throw PlanError("point " + std::to_string(j + 1) + ": " + e.what());
      }
    }
  }
  plan.PointParams = std::move(params);
  plan.Points = std::move(points);
  plan.Design.reset();
}

void FixParameter(TStudyPlan& plan, TParam p, double value) {
  if (plan.Varies(p)) Fail(p, "both varied and fixed");
  if (plan.Given[IndexOf(p)]) Fail(p, "fixed twice");
  CheckValue(p, value);
  plan.Fixed[IndexOf(p)] = value;
  plan.Given[IndexOf(p)] = true;
}

void OverruleParameter(TStudyPlan& plan, TParam p, double value) {
  if (plan.Varies(p)) Fail(p, "both varied and fixed");
  CheckValue(p, value);
  plan.Fixed[IndexOf(p)] = value;
  plan.Given[IndexOf(p)] = true;
}

void AddAxis(TStudyPlan& plan, std::string_view assignment, std::string_view sep) {
  const auto [p, text] = Assignment(assignment);
  AddAxis(plan, p, ParseValues(p, text, sep));
}

void FixParameter(TStudyPlan& plan, std::string_view assignment, std::string_view sep) {
  const auto [p, text] = Assignment(assignment);
  const std::vector<double> values = ParseValues(p, text, sep);
  // A range is accepted too if it comes to one value, as 0.5:0.5:1 does.
  if (values.size() != 1) Fail(p, "a fixed parameter takes one value, not " + std::to_string(values.size()));
  FixParameter(plan, p, values.front());
}

void CheckPlan(const TStudyPlan& plan) {
  for (const TParamInfo& info : Parameters())
    if (!plan.Varies(info.Id)) CheckValue(info.Id, plan.Fixed[IndexOf(info.Id)]);
  if (plan.Runs() > MaxStudyRuns) throw PlanError("the plan has more than " + std::to_string(MaxStudyRuns) + " runs");
  for (std::size_t i = 0; i < plan.Runs(); ++i) {
    const TRunJob job = plan.Run(i);
    if (const auto refused = RefusedResolution(job.Params, job.Resolution, "."))
      throw PlanError("run " + std::to_string(i) + ": " + *refused);
  }
}

}  // namespace ringjump
