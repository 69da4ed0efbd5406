#pragma once
// A study's plan: named parameters, each varied over a list of values or
// fixed, and the runs their Cartesian product makes, in a stated order (the
// last axis fastest); or runs at given points (a points file, a sampled
// design), in their order.

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "design.h"
#include "model/ring.h"
#include "parameters.h"
#include "runner.h"

namespace ringjump {

// One varied parameter and its values, in their order: a choice as the index
// of its name (mode 0 load, 1 DisForce), a toggle 0 (off) or 1 (on).
struct TAxis {
  TParam Parameter;
  std::vector<double> Values;
};

// The most runs a study may have.
inline constexpr std::size_t MaxStudyRuns = 1000000;
// The most values a study's points may hold (points times parameters): the
// record keeps each, and four million make a record of some 80 MB.
inline constexpr std::size_t MaxPointValues = 4000000;

struct TStudyPlan {
  // Every run's values where no axis varies them: by default the
  // measurement's (its first length, 40 nodes, 1 us, no toggle on).
  TRunValues Fixed = MeasurementValues();
  std::vector<TAxis> Axes;            // varied, the first slowest
  std::array<bool, kParams> Given{};  // fixed by the user (FixParameter), not by default
  // Runs at given points instead of a product of axes: the parameters the
  // points give, and each run's values of them (in PointParams' order).
  std::vector<TParam> PointParams;
  std::vector<std::vector<double>> Points;
  std::optional<TDesign> Design;  // how the points were made, when a design made them

  bool HasPoints() const { return !PointParams.empty(); }

  // Runs in the plan: the product of the axes' lengths (1 without axes), or
  // the points.
  std::size_t Runs() const;

  // Every parameter's value in run `run` (0 .. Runs() - 1).
  TRunValues ValuesOf(std::size_t run) const;

  // The run of index `run`: its parameters and resolution, and, with the
  // load toggle on, the load (LoadMass as the run's reset reads it) hanging
  // on the top node from the start.
  TRunJob Run(std::size_t run) const;

  // Whether p is one of the axes or the points' parameters.
  bool Varies(TParam p) const;

  // Whether p is fixed at a value where it means nothing in any run (the
  // ramp's width with the notch law fixed).
  bool FixedMeaningless(TParam p) const;

  // The same runs: the same axes (or points) in the same order, and the
  // same values of the parameters they leave fixed (where those mean
  // something).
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
std::vector<double> ParseValues(TParam p, std::string_view text, std::string_view sep);

// Adds an axis, or fixes a parameter to one value, from "NAME=VALUES".
// Throws PlanError for an unknown name, a parameter varied or fixed twice,
// empty or invalid values, or a plan of more than MaxStudyRuns runs.
void AddAxis(TStudyPlan& plan, std::string_view assignment, std::string_view sep);
void FixParameter(TStudyPlan& plan, std::string_view assignment, std::string_view sep);

// The same with the values given: an axis, or one fixed value.
void AddAxis(TStudyPlan& plan, TParam p, std::vector<double> values);
void FixParameter(TStudyPlan& plan, TParam p, double value);

// Makes the plan's runs those at `points`, each a value of every parameter
// of `params` in their order. Throws PlanError for a plan with axes or
// points already, a parameter given twice or fixed, a point without a value
// for each parameter or with one it cannot take (naming the point, from 1),
// no points, more than MaxStudyRuns or more than MaxPointValues values.
void AddPoints(TStudyPlan& plan, std::vector<TParam> params, std::vector<std::vector<double>> points);

// Fixes p to a value, over one fixed before (the command line's option over
// a plan file's); PlanError when p is varied or cannot take the value.
void OverruleParameter(TStudyPlan& plan, TParam p, double value);

// Throws PlanError when a value that every run would take is invalid (a
// fixed parameter), naming it, or when a run's time step is beyond the
// stable one for its parameters; the axes' values are checked as they are
// added.
void CheckPlan(const TStudyPlan& plan);

}  // namespace ringjump
