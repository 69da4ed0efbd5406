#pragma once
// The parameter table: every parameter a run takes, each with the one name
// that the command line (--NAME), study plans (axes, --set, TOML keys), the
// records and Python (keywords) use for it, its table column with the unit,
// its meaning, kind and type, its valid range with the check's message, and
// the field of a run (TRunJob) it sets. Every list of parameters in the tool
// is made from this table: adding a parameter is adding a row here and using
// its field where it acts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "run_job.h"

namespace ringjump {

// The parameters, in the table's order.
enum class TParam : std::uint8_t {
  Length,
  Bend,
  Dissip,
  Weight,
  Mode,
  Nodes,
  Dt,
  Load,
  DisForce,
  BendLaw,
  RampWidth,
  StretchModulus,
  PressTime,
  PressEnd,
  DisForceDepth,
  DisForceScale,
};
inline constexpr std::size_t kParams = 16;

// A value of every parameter, indexed by TParam: a choice as the index of its
// name, a toggle as 1 (on) or 0 (off), a whole number as a double.
using TRunValues = std::array<double, kParams>;

constexpr std::size_t IndexOf(TParam p) { return static_cast<std::size_t>(p); }

// What a parameter is about, for the help's groups.
enum class TParamKind {
  Ring,        // the ring itself: its size and material
  Press,       // how an experiment presses it
  Start,       // a toggle a run starts with, left on as the window may leave it
  Resolution,  // how finely it is resolved in space and time
  Law,         // how the bending law meets a straight joint
};

enum class TParamType {
  Real,    // a decimal number
  Whole,   // a whole number
  Choice,  // one of its names (or, where Numbers, a number)
  Toggle,  // on or off
};

// The values a real or whole parameter may take: finite, from Min to Max,
// each end included or not; Even for even whole numbers.
struct TParamRange {
  double Min = -std::numeric_limits<double>::infinity(), Max = std::numeric_limits<double>::infinity();
  bool MinIncluded = true, MaxIncluded = true;
  bool Even = false;
};

struct TParamInfo {
  TParam Id;
  const char* Name;     // "length": the one name of the command line, the plans, the records and Python
  const char* Column;   // "length_m": the tables' column (the name with its unit)
  const char* Unit;     // "m", "N m", ...; empty for a pure number
  const char* Title;    // "ring length": for axis titles and column headers
  const char* Meaning;  // one line for the help
  TParamKind Kind;
  TParamType Type;
  TParamRange Range{};                   // of a real or whole parameter
  std::array<const char*, 2> Choices{};  // a choice's names for 0 and 1; a toggle's "off" and "on"
  // A choice that a number also names (0 the first, any other the second),
  // and that tables write as its number: the press `mode`, as 1.txt's field.
  bool Numbers = false;
  // Typed into one of the window's entries: a run takes the value as the
  // entry gives it back (15 significant digits), as the window's runs do.
  bool Entry = false;
  // Read by the time step (so trace and Python's Ring take it); the others
  // only shape an experiment.
  bool InStep = false;
  // Means something only while another parameter has a value (the ramp's
  // width with the ramp law); a table leaves it empty otherwise.
  std::optional<TParam> OnlyWith{};
  double OnlyWithValue = 0;
  const char* Alias = nullptr;  // an older name the command line also takes (hidden from the help)
  // The parameter's value in a run, and setting it.
  double (*Get)(const TRunJob&) = nullptr;
  void (*Set)(TRunJob&, double) = nullptr;
};

// Every row, in TParam's order.
std::span<const TParamInfo> Parameters();
const TParamInfo& InfoOf(TParam p);
// The parameter of a name; empty for a name that is none.
std::optional<TParam> ParamNamed(std::string_view name);
// The parameter a file's column names: by its name (length) or its table
// column (length_m).
std::optional<TParam> ParamNamedOrColumn(std::string_view name);
// "length, bend, ...": every name, for a message.
std::string ParameterNames();

// A value that a parameter cannot take, or a text that is no value of it:
// the message says which and why.
class PlanError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The valid values as words: "above 0 m", "an even whole number from 12 to
// 400", "from 5E-8 to 5E-6 s", "notch or ramp", "1 (on) or 0 (off)", "a
// finite number"; numbers with the decimal separator `sep`.
std::string RangeText(TParam p, std::string_view sep = ".");

// Whether v is a value of p.
bool Allowed(TParam p, double v);

// Throws PlanError "NAME: VALUE is not RANGE" unless v is a value of p.
void CheckValue(TParam p, double v);

// One value of p written as text: a number with the separator `sep`, a
// choice's name, or on/off. Throws PlanError "NAME: 'TEXT' is not ..." for
// text that is none (the value itself is checked by CheckValue).
double ParseValue(TParam p, std::string_view text, std::string_view sep);

// A value as people read it: a number with the separator `sep` (15 digits),
// a choice's name, on or off.
std::string ValueText(TParam p, double v, std::string_view sep = ".");

// Whether p means something in a run of these values (TParamInfo::OnlyWith).
bool Applies(TParam p, const TRunValues& values);

// Every parameter's value in a run, and the run of values. JobOf sets them
// in the table's order (the load's mass from the weight, as the window's
// "weight" button hangs it).
TRunValues ValuesOf(const TRunJob& job);
TRunJob JobOf(const TRunValues& values);

// The named sets: every parameter as the window opens (its entries' values,
// 40 nodes and 1 us, no toggle on) and as the measurement runs.
TRunValues WindowValues();
TRunValues MeasurementValues();

}  // namespace ringjump
