#include "plan.h"

#include <cmath>
#include <limits>

#include "guard.h"
#include "sweep_plan.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

constexpr const char* kNames[kStudyParameters] = {"length", "bend", "dissip", "weight",  "mode",
                                                  "nodes",  "dt",   "load",   "disforce"};

std::size_t Index(TStudyParameter p) { return static_cast<std::size_t>(p); }

[[noreturn]] void Fail(TStudyParameter p, const std::string& what) {
  throw PlanError(std::string(StudyParameterName(p)) + ": " + what);
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Split(std::string_view text, char delimiter) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(delimiter);
    parts.push_back(Trimmed(text.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

double Number(TStudyParameter p, std::string_view text, std::string_view sep) {
  const TDecimalReading r = ReadDecimal(text, sep);
  if (r.value) return *r.value;
  Fail(p, r.fault == TDecimalFault::OutOfRange ? OutOfRangeMessage(text) : NotAFloatMessage(text));
}

// A value of p as one item of a list: a number, or a name where p has names.
double Item(TStudyParameter p, std::string_view text, std::string_view sep) {
  if (p == TStudyParameter::Mode) {
    if (text == "load") return 0.0;
    if (text == "disforce") return 1.0;
    if (!ReadDecimal(text, sep).value) Fail(p, Quoted(text) + " is not load, disforce or a number");
    return ModeNumber(PressOfMode(Number(p, text, sep)));
  }
  if (p == TStudyParameter::Load || p == TStudyParameter::DisForce) {
    if (text == "on" || text == "true" || text == "1") return 1.0;
    if (text == "off" || text == "false" || text == "0") return 0.0;
    Fail(p, Quoted(text) + " is not on or off");
  }
  return Number(p, text, sep);
}

// Throws PlanError when p cannot take the value v.
void Check(TStudyParameter p, double v) {
  const std::string text = FormatGeneral(v, ".");
  switch (p) {
    case TStudyParameter::Length:
      if (!(v > 0)) Fail(p, text + " is not above 0 m");
      break;
    case TStudyParameter::Nodes:
      if (!(v >= kMinNodes && v <= kMaxNodes && v == std::floor(v) && std::fmod(v, 2.0) == 0))
        Fail(p, text + " is not an even whole number from " + std::to_string(kMinNodes) + " to " +
                    std::to_string(kMaxNodes));
      break;
    case TStudyParameter::Dt:
      if (!(v >= kMinTimeStep && v <= kMaxTimeStep))
        Fail(p, text + " s is not from " + FormatGeneral(kMinTimeStep, ".") + " to " +
                    FormatGeneral(kMaxTimeStep, ".") + " s");
      break;
    case TStudyParameter::Mode:
      if (v != 0 && v != 1) Fail(p, text + " is not 0 (load) or 1 (disforce)");
      break;
    case TStudyParameter::Load:
    case TStudyParameter::DisForce:
      if (v != 0 && v != 1) Fail(p, text + " is not 1 (on) or 0 (off)");
      break;
    default:
      if (!std::isfinite(v)) Fail(p, text + " is not a finite number");
  }
}

// Values from + i step while they lie within [from, to] (the end taken when
// reached within a billionth of a step).
std::vector<double> Range(TStudyParameter p, double from, double to, double step) {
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
std::vector<double> LogRange(TStudyParameter p, double from, double to, std::size_t count) {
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
std::vector<double> DecadeRange(TStudyParameter p, double from, double to) {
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
std::pair<TStudyParameter, std::string_view> Assignment(std::string_view assignment) {
  const std::size_t at = assignment.find('=');
  if (at == std::string_view::npos) throw PlanError(Quoted(assignment) + " is not NAME=VALUES");
  const std::string_view name = Trimmed(assignment.substr(0, at));
  const std::optional<TStudyParameter> p = StudyParameterOf(name);
  if (name == "settle")
    throw PlanError(
        "settle is no parameter of a study: every press runs under the settling damping and every release ends it");
  if (!p) {
    std::string names;
    for (const char* n : kNames) names += (names.empty() ? "" : ", ") + std::string(n);
    throw PlanError(Quoted(name) + " is no parameter of a study (" + names + ")");
  }
  return {*p, Trimmed(assignment.substr(at + 1))};
}

}  // namespace

const char* StudyParameterName(TStudyParameter p) { return kNames[Index(p)]; }

std::optional<TStudyParameter> StudyParameterOf(std::string_view name) {
  for (TStudyParameter p : StudyParameters())
    if (name == StudyParameterName(p)) return p;
  return std::nullopt;
}

const std::array<TStudyParameter, kStudyParameters>& StudyParameters() {
  static constexpr std::array<TStudyParameter, kStudyParameters> all = {
      TStudyParameter::Length, TStudyParameter::Bend, TStudyParameter::Dissip,
      TStudyParameter::Weight, TStudyParameter::Mode, TStudyParameter::Nodes,
      TStudyParameter::Dt,     TStudyParameter::Load, TStudyParameter::DisForce};
  return all;
}

TStudyValues DefaultStudyValues() {
  const TParameters& m = kMeasurementParameters;
  return {m.RingLength,          m.BendCoeff,      m.Dissip, m.LoadMass, ModeNumber(m.Press),
          double(kDefaultNodes), kDefaultTimeStep, 0.0,      0.0};
}

bool TStudyPlan::Varies(TStudyParameter p) const {
  for (const TAxis& a : Axes)
    if (a.Parameter == p) return true;
  return false;
}

bool TStudyPlan::operator==(const TStudyPlan& other) const {
  if (Axes.size() != other.Axes.size()) return false;
  for (std::size_t i = 0; i < Axes.size(); ++i)
    if (Axes[i].Parameter != other.Axes[i].Parameter || Axes[i].Values != other.Axes[i].Values) return false;
  for (TStudyParameter p : StudyParameters())
    if (!Varies(p) && Fixed[Index(p)] != other.Fixed[Index(p)]) return false;
  return BendLaw == other.BendLaw && (BendLaw == TBendLaw::Notch || RampWidth == other.RampWidth);
}

std::size_t TStudyPlan::Runs() const {
  std::size_t runs = 1;
  for (const TAxis& a : Axes) runs *= a.Values.size();
  return runs;
}

TStudyValues TStudyPlan::ValuesOf(std::size_t run) const {
  TStudyValues v = Fixed;
  // The run's index in mixed radix, the last axis the lowest digit.
  for (auto a = Axes.rbegin(); a != Axes.rend(); ++a) {
    const std::size_t n = a->Values.size();
    v[Index(a->Parameter)] = a->Values[run % n];
    run /= n;
  }
  return v;
}

TRunJob TStudyPlan::Run(std::size_t run) const {
  const TStudyValues v = ValuesOf(run);
  const auto at = [&v](TStudyParameter p) { return v[Index(p)]; };
  TRunJob job;
  job.Params = {.RingLength = at(TStudyParameter::Length),
                .LoadMass = at(TStudyParameter::Weight),
                .BendCoeff = at(TStudyParameter::Bend),
                .Dissip = at(TStudyParameter::Dissip),
                .Press = PressOfMode(at(TStudyParameter::Mode))};
  job.Resolution = {static_cast<std::int32_t>(at(TStudyParameter::Nodes)), at(TStudyParameter::Dt), BendLaw, RampWidth};
  // As ToggleLoad attaches it after the run's reset: LoadMass as the reset
  // reads it from its entry.
  job.AttachedLoad = at(TStudyParameter::Load) != 0 ? ThroughEntry(job.Params.LoadMass) : 0.0;
  job.DisForceOn = at(TStudyParameter::DisForce) != 0;
  return job;
}

std::vector<double> ParseValues(TStudyParameter p, std::string_view text, std::string_view sep) {
  text = Trimmed(text);
  if (text.empty()) Fail(p, "no values");
  std::vector<double> values;
  if (text == "sweep") {
    if (p != TStudyParameter::Length) Fail(p, "only the length has the measurement's values (sweep)");
    values = SweepLengths(TSweepPlan{});
  } else if (text.find(':') != std::string_view::npos) {
    if (p == TStudyParameter::Mode || p == TStudyParameter::Load || p == TStudyParameter::DisForce)
      Fail(p, "takes a list of names, not a range");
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
      values.push_back(Item(p, item, sep));
    }
  }
  for (double v : values) Check(p, v);
  return values;
}

void AddAxis(TStudyPlan& plan, TStudyParameter p, std::vector<double> values) {
  if (plan.Varies(p)) Fail(p, "varied twice");
  if (plan.Given[Index(p)]) Fail(p, "both varied and fixed");
  if (values.empty()) Fail(p, "no values");
  for (double v : values) Check(p, v);
  if (plan.Runs() > MaxStudyRuns / values.size())
    throw PlanError("the plan has more than " + std::to_string(MaxStudyRuns) + " runs");
  plan.Axes.push_back({p, std::move(values)});
}

void FixParameter(TStudyPlan& plan, TStudyParameter p, double value) {
  if (plan.Varies(p)) Fail(p, "both varied and fixed");
  if (plan.Given[Index(p)]) Fail(p, "fixed twice");
  Check(p, value);
  plan.Fixed[Index(p)] = value;
  plan.Given[Index(p)] = true;
}

void AddAxis(TStudyPlan& plan, std::string_view assignment, std::string_view sep) {
  const auto [p, text] = Assignment(assignment);
  AddAxis(plan, p, ParseValues(p, text, sep));
}

void FixParameter(TStudyPlan& plan, std::string_view assignment, std::string_view sep) {
  const auto [p, text] = Assignment(assignment);
  const std::vector<double> values = ParseValues(p, text, sep);
  if (values.size() != 1) Fail(p, "a fixed parameter takes one value, not " + std::to_string(values.size()));
  FixParameter(plan, p, values.front());
}

void CheckPlan(const TStudyPlan& plan) {
  for (TStudyParameter p : StudyParameters())
    if (!plan.Varies(p)) Check(p, plan.Fixed[Index(p)]);
  if (plan.Runs() > MaxStudyRuns) throw PlanError("the plan has more than " + std::to_string(MaxStudyRuns) + " runs");
  if (plan.BendLaw == TBendLaw::Ramp && !(plan.RampWidth > 0 && plan.RampWidth <= kMaxRampWidth))
    throw PlanError("the ramp width must be above 0 and at most " + FormatGeneral(kMaxRampWidth, "."));
  for (std::size_t i = 0; i < plan.Runs(); ++i) {
    const TRunJob job = plan.Run(i);
    if (const auto refused = RefusedResolution(job.Params, job.Resolution, "."))
      throw PlanError("run " + std::to_string(i) + ": " + *refused);
  }
}

std::string ValueText(TStudyParameter p, double v) {
  if (p == TStudyParameter::Mode) return v == 0 ? "load" : "disforce";
  if (p == TStudyParameter::Load || p == TStudyParameter::DisForce) return v != 0 ? "on" : "off";
  return FormatGeneral(v, ".");
}

}  // namespace ringjump
