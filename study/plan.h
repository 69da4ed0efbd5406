#pragma once
// A study's plan: named parameters, each varied over a list of values or
// fixed, and the runs their Cartesian product makes, in a stated order (the
// last axis fastest).

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/ring.h"
#include "runner.h"

namespace ringjump {

// The parameters a study can vary or fix, by the names the plan uses.
enum class TStudyParameter { Length, Bend, Dissip, Weight, Mode, Nodes, Dt, Load, DisForce };

// "length", "bend", "dissip", "weight", "mode", "nodes", "dt", "load", "disforce".
const char* StudyParameterName(TStudyParameter p);

// The parameter of a name; empty for a name that is none.
std::optional<TStudyParameter> StudyParameterOf(std::string_view name);

// Every parameter, in the order of the names above.
inline constexpr std::size_t kStudyParameters = 9;
const std::array<TStudyParameter, kStudyParameters>& StudyParameters();

// A plan that cannot be run: the text says what and where.
class PlanError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One varied parameter and its values, in their order. Mode is 0 (load) or
// 1 (DisForce), the toggles 0 (off) or 1 (on), nodes a whole number.
struct TAxis {
  TStudyParameter Parameter;
  std::vector<double> Values;
};

// The most runs a study may have.
inline constexpr std::size_t MaxStudyRuns = 1000000;

// Values per parameter, indexed by TStudyParameter.
using TStudyValues = std::array<double, kStudyParameters>;

// The measurement's parameters at its first length, 40 nodes, 1 us, no
// toggle on.
TStudyValues DefaultStudyValues();

struct TStudyPlan {
  TStudyValues Fixed = DefaultStudyValues();   // every run's values where no axis varies them
  std::vector<TAxis> Axes;                     // varied, the first slowest
  std::array<bool, kStudyParameters> Given{};  // fixed by the user (FixParameter), not by default
  TBendLaw BendLaw = TBendLaw::Notch;          // every run's bending law
  double RampWidth = 1.0;                      // dead zones, the ramp law's band

  // Runs in the plan: the product of the axes' lengths (1 without axes).
  std::size_t Runs() const;

  // Every parameter's value in run `run` (0 .. Runs() - 1).
  TStudyValues ValuesOf(std::size_t run) const;

  // The run of index `run`: its parameters and resolution, and, with the
  // load toggle on, the load (LoadMass as the run's reset reads it) hanging
  // on the top node from the start.
  TRunJob Run(std::size_t run) const;

  // Whether p is one of the axes.
  bool Varies(TStudyParameter p) const;

  // The same runs: the same axes in the same order, and the same values of
  // the parameters they leave fixed.
  bool operator==(const TStudyPlan& other) const;
};

// The values of a parameter written as text, with the decimal separator
// `sep` (lists are separated by commas, or semicolons where the comma is the
// decimal separator):
//   a list      "0.05,0.1,0.2"
//   a range     "1.195:0.32:-0.025": from + i step, up to the end (included
//               when reached within rounding)
//   a log range "100:5000:log10": ten values a decade from the first, up to
//               the end; "100:5000:log:8", eight values from the first to
//               the last, evenly spaced in the logarithm
//   "sweep"     the measurement's own lengths (length only)
//   mode        "load", "disforce" (or 0 and any other number)
//   toggles     "on", "off" (or 1, 0, true, false)
// Throws PlanError naming the parameter.
std::vector<double> ParseValues(TStudyParameter p, std::string_view text, std::string_view sep);

// Adds an axis, or fixes a parameter to one value, from "NAME=VALUES".
// Throws PlanError for an unknown name, a parameter varied or fixed twice,
// empty or invalid values, or a plan of more than MaxStudyRuns runs.
void AddAxis(TStudyPlan& plan, std::string_view assignment, std::string_view sep);
void FixParameter(TStudyPlan& plan, std::string_view assignment, std::string_view sep);

// The same with the values given: an axis, or one fixed value.
void AddAxis(TStudyPlan& plan, TStudyParameter p, std::vector<double> values);
void FixParameter(TStudyPlan& plan, TStudyParameter p, double value);

// Throws PlanError when a value that every run would take is invalid (a
// fixed parameter), naming it, or when a run's time step is beyond the
// stable one for its parameters; the axes' values are checked as they are
// added.
void CheckPlan(const TStudyPlan& plan);

// A value as the study's table and record write it: mode and toggles as
// names, the rest as numbers.
std::string ValueText(TStudyParameter p, double v);

}  // namespace ringjump
