#include "parameters.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "experiment.h"
#include "field_count.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A field's value as a number and back: a choice as its index, a toggle as
// 1 or 0.
template <typename T>
double ToNumber(T v) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<double>(static_cast<int>(v));
  else if constexpr (std::is_same_v<T, bool>)
    return v ? 1.0 : 0.0;
  else
    return static_cast<double>(v);
}
template <typename T>
T FromNumber(double v) {
  if constexpr (std::is_enum_v<T>)
    return static_cast<T>(static_cast<int>(v));
  else if constexpr (std::is_same_v<T, bool>)
    return v != 0;
  else
    return static_cast<T>(v);
}

// The accessors of a field `Part.*Field` of a run.
template <auto Part, auto Field>
double Get(const TRunJob& job) {
  return ToNumber((job.*Part).*Field);
}
template <auto Part, auto Field>
void Set(TRunJob& job, double v) {
  auto& field = (job.*Part).*Field;
  field = FromNumber<std::remove_reference_t<decltype(field)>>(v);
}
template <auto Field>
double GetOwn(const TRunJob& job) {
  return ToNumber(job.*Field);
}
template <auto Field>
void SetOwn(TRunJob& job, double v) {
  job.*Field = FromNumber<std::remove_reference_t<decltype(job.*Field)>>(v);
}

// The load toggle: on, the run starts with the load of its weight hanging
// on the top node, as ToggleLoad attaches it after the run's reset (LoadMass
// as the reset reads it from its entry).
double GetLoad(const TRunJob& job) { return job.LoadOn ? 1.0 : 0.0; }
void SetLoad(TRunJob& job, double v) {
  job.LoadOn = v != 0;
  job.AttachedLoad = job.LoadOn ? ThroughEntry(job.Params.LoadMass) : 0.0;
}

constexpr auto kParams_ = &TRunJob::Params;
constexpr auto kResolution = &TRunJob::Resolution;

constexpr TParamRange Above(double min) { return {.Min = min, .Max = kInf, .MinIncluded = false}; }
constexpr TParamRange AtLeast(double min) { return {.Min = min, .Max = kInf}; }
constexpr TParamRange Finite() { return {}; }

const TParamInfo kTable[] = {
    {.Id = TParam::Length,
     .Name = "length",
     .Column = "length_m",
     .Unit = "m",
     .Title = "ring length",
     .Meaning = "ring length (circumference)",
     .Kind = TParamKind::Ring,
     .Type = TParamType::Real,
     .Range = Above(0),
     .Entry = true,
     .InStep = true,
     .Get = Get<kParams_, &TParameters::RingLength>,
     .Set = Set<kParams_, &TParameters::RingLength>},
    {.Id = TParam::Bend,
     .Name = "bend",
     .Column = "bend_n_m",
     .Unit = "N m",
     .Title = "bending coefficient",
     .Meaning = "bending coefficient",
     .Kind = TParamKind::Ring,
     .Type = TParamType::Real,
     .Range = Finite(),
     .Entry = true,
     .InStep = true,
     .Get = Get<kParams_, &TParameters::BendCoeff>,
     .Set = Set<kParams_, &TParameters::BendCoeff>},
    {.Id = TParam::Dissip,
     .Name = "dissip",
     .Column = "dissip_pa_s",
     .Unit = "Pa s",
     .Title = "dissipation",
     .Meaning = "dissipation coefficient (stretch and bending damping)",
     .Kind = TParamKind::Ring,
     .Type = TParamType::Real,
     // Below 0 it would feed the motion it is to damp.
     .Range = AtLeast(0),
     .Entry = true,
     .InStep = true,
     .Alias = "damp",
     .Get = Get<kParams_, &TParameters::Dissip>,
     .Set = Set<kParams_, &TParameters::Dissip>},
    {.Id = TParam::Weight,
     .Name = "weight",
     .Column = "weight_kg",
     .Unit = "kg",
     .Title = "weight",
     .Meaning = "mass of the load that the load press and the load toggle hang on the top node",
     .Kind = TParamKind::Press,
     .Type = TParamType::Real,
     .Range = AtLeast(0),
     .Entry = true,
     .InStep = true,
     .Get = Get<kParams_, &TParameters::LoadMass>,
     .Set = Set<kParams_, &TParameters::LoadMass>},
    {.Id = TParam::Mode,
     .Name = "mode",
     .Column = "mode",
     .Unit = "",
     .Title = "press",
     .Meaning = "the press: load (the weight on the top node) or disforce, also as 0 and 1",
     .Kind = TParamKind::Press,
     .Type = TParamType::Choice,
     .Choices = {"load", "disforce"},
     .Numbers = true,
     .Get = Get<kParams_, &TParameters::Press>,
     .Set = Set<kParams_, &TParameters::Press>},
    {.Id = TParam::Nodes,
     .Name = "nodes",
     .Column = "nodes",
     .Unit = "",
     .Title = "nodes",
     .Meaning = "nodes of the whole ring",
     .Kind = TParamKind::Resolution,
     .Type = TParamType::Whole,
     .Range = {.Min = kMinNodes, .Max = kMaxNodes, .Even = true},
     .InStep = true,
     .Get = Get<kResolution, &TResolution::Nodes>,
     .Set = Set<kResolution, &TResolution::Nodes>},
    {.Id = TParam::Dt,
     .Name = "dt",
     .Column = "dt_s",
     .Unit = "s",
     .Title = "time step",
     .Meaning = "time step",
     .Kind = TParamKind::Resolution,
     .Type = TParamType::Real,
     .Range = {.Min = kMinTimeStep, .Max = kMaxTimeStep},
     .InStep = true,
     .Get = Get<kResolution, &TResolution::TimeStep>,
     .Set = Set<kResolution, &TResolution::TimeStep>},
    {.Id = TParam::Load,
     .Name = "load",
     .Column = "load",
     .Unit = "",
     .Title = "load at the start",
     .Meaning = "the load of the weight hangs on the top node from the start",
     .Kind = TParamKind::Start,
     .Type = TParamType::Toggle,
     .Choices = {"off", "on"},
     .Get = GetLoad,
     .Set = SetLoad},
    {.Id = TParam::DisForce,
     .Name = "disforce",
     .Column = "disforce",
     .Unit = "",
     .Title = "DisForce at the start",
     .Meaning = "the DisForce is on from the start",
     .Kind = TParamKind::Start,
     .Type = TParamType::Toggle,
     .Choices = {"off", "on"},
     .Get = GetOwn<&TRunJob::DisForceOn>,
     .Set = SetOwn<&TRunJob::DisForceOn>},
    {.Id = TParam::BendLaw,
     .Name = "bend_law",
     .Column = "bend_law",
     .Unit = "",
     .Title = "bending law",
     .Meaning = "how the bending law meets a straight joint: notch (no moment within the dead zone) or ramp (the "
                "moment grows from zero over a band of curvature)",
     .Kind = TParamKind::Law,
     .Type = TParamType::Choice,
     .Choices = {"notch", "ramp"},
     .InStep = true,
     .Get = Get<kResolution, &TResolution::BendLaw>,
     .Set = Set<kResolution, &TResolution::BendLaw>},
    {.Id = TParam::RampWidth,
     .Name = "ramp_width",
     .Column = "ramp_width",
     .Unit = "",
     .Title = "ramp width",
     .Meaning = "the ramp law's band in dead zones (the 40-node ring's straight turn as a curvature)",
     .Kind = TParamKind::Law,
     .Type = TParamType::Real,
     .Range = {.Min = 0, .Max = kMaxRampWidth, .MinIncluded = false},
     .InStep = true,
     .OnlyWith = TParam::BendLaw,
     .OnlyWithValue = 1,
     .Get = Get<kResolution, &TResolution::RampWidth>,
     .Set = Set<kResolution, &TResolution::RampWidth>},
    {.Id = TParam::StretchModulus,
     .Name = "stretch_modulus",
     .Column = "stretch_modulus_pa",
     .Unit = "Pa",
     .Title = "stretch modulus",
     .Meaning = "the strip's tension per unit strain and cross-section area",
     .Kind = TParamKind::Ring,
     .Type = TParamType::Real,
     .Range = Above(0),
     .InStep = true,
     .Get = Get<kParams_, &TParameters::StretchModulus>,
     .Set = Set<kParams_, &TParameters::StretchModulus>},
    {.Id = TParam::PressTime,
     .Name = "press_time",
     .Column = "press_time_s",
     .Unit = "s",
     .Title = "press time",
     .Meaning = "how long the press lasts: it ends at the first test (every 100 us) past this time",
     .Kind = TParamKind::Press,
     .Type = TParamType::Real,
     .Range = {.Min = 0, .Max = kMaxPressTime, .MinIncluded = false},
     .Get = Get<kParams_, &TParameters::PressTime>,
     .Set = Set<kParams_, &TParameters::PressTime>},
    {.Id = TParam::PressEnd,
     .Name = "press_end",
     .Column = "press_end",
     .Unit = "",
     .Title = "press end",
     .Meaning = "when the press ends: time (after press_time) or rest (once the ring is at rest, at the latest "
                "after press_time)",
     .Kind = TParamKind::Press,
     .Type = TParamType::Choice,
     .Choices = {"time", "rest"},
     .Get = Get<kParams_, &TParameters::PressEnd>,
     .Set = Set<kParams_, &TParameters::PressEnd>},
    {.Id = TParam::DisForceDepth,
     .Name = "disforce_depth",
     .Column = "disforce_depth",
     .Unit = "",
     .Title = "DisForce depth",
     .Meaning = "how far the DisForce drives the top node down, as a share of the ring's diameter: to (1 - depth) "
                "diameters above the floor",
     .Kind = TParamKind::Press,
     .Type = TParamType::Real,
     .Range = {.Min = 0, .Max = 1},
     .InStep = true,
     .Get = Get<kParams_, &TParameters::DisForceFraction>,
     .Set = Set<kParams_, &TParameters::DisForceFraction>},
    {.Id = TParam::DisForceScale,
     .Name = "disforce_scale",
     .Column = "disforce_scale_n_m",
     .Unit = "N m",
     .Title = "DisForce scale",
     .Meaning = "the DisForce's size: disforce_scale / length newtons",
     .Kind = TParamKind::Press,
     .Type = TParamType::Real,
     .Range = AtLeast(0),
     .InStep = true,
     .Get = Get<kParams_, &TParameters::DisForceScale>,
     .Set = Set<kParams_, &TParameters::DisForceScale>},
};
static_assert(std::size(kTable) == kParams, "a row for every parameter");

static_assert(FieldCount<TParameters>() == 10, "every field of TParameters has its row in the table");
static_assert(FieldCount<TResolution>() == 4, "every field of TResolution has its row in the table");
// (AttachedLoad goes with LoadOn, the parameter load.)
static_assert(FieldCount<TRunJob>() == 5, "every field of TRunJob has its rows in the table");

[[noreturn]] void Fail(TParam p, const std::string& what) {
  throw PlanError(std::string(InfoOf(p).Name) + ": " + what);
}

std::string WithUnit(const std::string& number, const char* unit) {
  return *unit != '\0' ? number + " " + unit : number;
}

// A choice's or a toggle's values as numbers: "0 (load) or 1 (disforce)",
// "1 (on) or 0 (off)".
std::string NumberedChoices(const TParamInfo& info) {
  if (info.Type == TParamType::Toggle) return "1 (on) or 0 (off)";
  return std::string("0 (") + info.Choices[0] + ") or 1 (" + info.Choices[1] + ")";
}

}  // namespace

std::span<const TParamInfo> Parameters() { return kTable; }

const TParamInfo& InfoOf(TParam p) { return kTable[IndexOf(p)]; }

std::optional<TParam> ParamNamed(std::string_view name) {
  for (const TParamInfo& info : kTable)
    if (name == info.Name) return info.Id;
  return std::nullopt;
}

std::optional<TParam> ParamNamedOrColumn(std::string_view name) {
  for (const TParamInfo& info : kTable)
    if (name == info.Name || name == info.Column) return info.Id;
  return std::nullopt;
}

std::string ParameterNames() {
  std::string names;
  for (const TParamInfo& info : kTable) names += (names.empty() ? "" : ", ") + std::string(info.Name);
  return names;
}

std::string RangeText(TParam p, std::string_view sep) {
  const TParamInfo& info = InfoOf(p);
  const TParamRange& r = info.Range;
  const auto number = [sep](double v) { return FormatGeneral(v, sep); };
  switch (info.Type) {
    case TParamType::Choice:
      if (info.Numbers) return std::string(info.Choices[0]) + ", " + info.Choices[1] + ", 0 or 1";
      return std::string(info.Choices[0]) + " or " + info.Choices[1];
    case TParamType::Toggle: return "on or off";
    case TParamType::Whole:
      return std::string(r.Even ? "an even whole number" : "a whole number") + " from " + number(r.Min) + " to " +
             number(r.Max);
    case TParamType::Real: break;
  }
  const bool low = std::isfinite(r.Min), high = std::isfinite(r.Max);
  if (!low && !high) return "a finite number";
  if (low && !high) return WithUnit((r.MinIncluded ? "at least " : "above ") + number(r.Min), info.Unit);
  if (r.MinIncluded && r.MaxIncluded) return WithUnit("from " + number(r.Min) + " to " + number(r.Max), info.Unit);
  return WithUnit((r.MinIncluded ? "at least " : "above ") + number(r.Min) + " and " +
                      (r.MaxIncluded ? "at most " : "below ") + number(r.Max),
                  info.Unit);
}

bool Allowed(TParam p, double v) {
  const TParamInfo& info = InfoOf(p);
  if (info.Type == TParamType::Choice || info.Type == TParamType::Toggle) return v == 0 || v == 1;
  const TParamRange& r = info.Range;
  if (!std::isfinite(v)) return false;
  if (r.MinIncluded ? !(v >= r.Min) : !(v > r.Min)) return false;
  if (r.MaxIncluded ? !(v <= r.Max) : !(v < r.Max)) return false;
  if (info.Type == TParamType::Whole && v != std::floor(v)) return false;
  return !r.Even || std::fmod(v, 2.0) == 0;
}

void CheckValue(TParam p, double v) {
  if (Allowed(p, v)) return;
  const TParamInfo& info = InfoOf(p);
  const std::string text = FormatGeneral(v, ".");
  if (info.Type == TParamType::Choice || info.Type == TParamType::Toggle)
    Fail(p, text + " is not " + NumberedChoices(info));
  const TParamRange& r = info.Range;
  // An interval's value with its unit: "1E-9 s is not from 5E-8 to 5E-6 s".
  const bool interval =
      info.Type == TParamType::Real && std::isfinite(r.Min) && std::isfinite(r.Max) && r.MinIncluded && r.MaxIncluded;
  Fail(p, (interval ? WithUnit(text, info.Unit) : text) + " is not " + RangeText(p));
}

double ParseValue(TParam p, std::string_view text, std::string_view sep) {
  const TParamInfo& info = InfoOf(p);
  if (info.Type == TParamType::Toggle) {
    if (text == "on" || text == "true" || text == "1") return 1.0;
    if (text == "off" || text == "false" || text == "0") return 0.0;
    Fail(p, Quoted(text) + " is not on or off");
  }
  if (info.Type == TParamType::Choice) {
    for (int k = 0; k < 2; ++k)
      if (text == info.Choices[static_cast<std::size_t>(k)]) return k;
    const TDecimalReading r = ReadDecimal(text, sep);
    // A number names the choice by its place; any other would pass for the second unseen.
    if (!info.Numbers || !r.value || !(*r.value == 0 || *r.value == 1))
      Fail(p, Quoted(text) + " is not " + RangeText(p, sep));
    return *r.value;
  }
  const TDecimalReading r = ReadDecimal(text, sep);
  if (!r.value) Fail(p, r.fault == TDecimalFault::OutOfRange ? OutOfRangeMessage(text) : NotAFloatMessage(text));
  return *r.value;
}

std::string ValueText(TParam p, double v, std::string_view sep) {
  const TParamInfo& info = InfoOf(p);
  if ((info.Type == TParamType::Choice || info.Type == TParamType::Toggle) && (v == 0 || v == 1))
    return info.Choices[v == 0 ? 0 : 1];
  return FormatGeneral(v, sep);
}

bool Applies(TParam p, const TRunValues& values) {
  const TParamInfo& info = InfoOf(p);
  return !info.OnlyWith || values[IndexOf(*info.OnlyWith)] == info.OnlyWithValue;
}

TRunValues ValuesOf(const TRunJob& job) {
  TRunValues v{};
  for (const TParamInfo& info : kTable) v[IndexOf(info.Id)] = info.Get(job);
  return v;
}

TRunJob JobOf(const TRunValues& values) {
  TRunJob job;
  for (const TParamInfo& info : kTable) info.Set(job, values[IndexOf(info.Id)]);
  return job;
}

TRunValues WindowValues() { return ValuesOf(TRunJob{kWindowParameters, TResolution{}}); }
TRunValues MeasurementValues() { return ValuesOf(TRunJob{kMeasurementParameters, TResolution{}}); }

}  // namespace ringjump
