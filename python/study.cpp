// Studies from Python: a plan of named parameters built from Python values
// with the rules of the plan files, and any of its runs measured on the
// sweep runner's C++ threads into the study table's rows, as ringjump-cli
// study writes them. A run that faults is its row; an interrupt keeps the
// rows finished before it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "arrays.h"
#include "bindings.h"
#include "formats/delimited.h"
#include "formats/jump_table.h"
#include "formats/points_file.h"
#include "formats/study_table.h"
#include "params.h"
#include "slices.h"
#include "study/design.h"
#include "study/plan.h"
#include "study/runner.h"
#include "study/sensitivity.h"
#include "study/study.h"
#include "text/number_text.h"

namespace ringjump::python {

namespace py = pybind11;

namespace {

bool IsToggle(TParam p) { return InfoOf(p).Type == TParamType::Toggle; }

[[noreturn]] void TypeFail(TParam p, const std::string& what) {
  throw py::type_error(std::string(InfoOf(p).Name) + ": " + what);
}

TParam ParameterNamed(py::handle name) {
  if (!py::isinstance<py::str>(name))
    throw py::type_error("a parameter's name is a string, not " +
                         std::string(py::str(name.get_type().attr("__name__"))));
  const std::string text = name.cast<std::string>();
  const std::optional<TParam> p = ParamNamed(text);
  if (!p) throw py::value_error(Quoted(text) + " is no parameter of a study (" + ParameterNames() + ")");
  return *p;
}

// numpy's booleans are no Python bool, but mean one.
bool IsBool(py::handle item) {
  return PyBool_Check(item.ptr()) || py::isinstance(item, py::module_::import("numpy").attr("bool_"));
}

// One value of p from Python, as a plan file takes it: a number, a text in
// the plan's syntax (a point decimal) that gives one value, or True/False
// for a toggle. The value is checked when it joins the plan.
double ValueOf(TParam p, py::handle item) {
  const TParamInfo& info = InfoOf(p);
  if (py::isinstance<py::str>(item)) {
    const std::vector<double> values = ParseValues(p, item.cast<std::string>(), ".");
    if (values.size() != 1)
      throw PlanError(std::string(info.Name) + ": one value here, not " + std::to_string(values.size()));
    return values.front();
  }
  if (IsBool(item)) {
    if (!IsToggle(p)) TypeFail(p, "a number, not " + std::string(py::str(item)));
    return py::cast<bool>(item) ? 1.0 : 0.0;
  }
  if (!py::isinstance(item, py::module_::import("numbers").attr("Real")))
    TypeFail(p, std::string(IsToggle(p) ? "True or False" : "a number") + ", not " +
                    std::string(py::str(item.get_type().attr("__name__"))));
  const double v = py::cast<double>(py::float_(py::reinterpret_borrow<py::object>(item)));
  if (IsToggle(p)) {
    // As the plan's text takes them: 1 and 0, nothing else.
    if (v != 0 && v != 1) throw PlanError(std::string(info.Name) + ": " + FormatGeneral(v, ".") + " is not on or off");
    return v;
  }
  // A choice that numbers name takes any finite number, as the plan's text does.
  if (info.Numbers) {
    if (!std::isfinite(v))
      throw PlanError(std::string(info.Name) + ": " + FormatGeneral(v, ".") + " is not a finite number");
    return v == 0 ? 0.0 : 1.0;
  }
  return v;
}

// An axis's values: a text in the plan's syntax, or an iterable of values.
std::vector<double> ValuesOf(TParam p, py::handle values) {
  if (py::isinstance<py::str>(values)) return ParseValues(p, values.cast<std::string>(), ".");
  if (!py::isinstance<py::iterable>(values) || py::isinstance<py::bytes>(values))
    TypeFail(p, "the values are a list or a text such as \"0.5:1:0.1\", not " +
                    std::string(py::str(values.get_type().attr("__name__"))));
  std::vector<double> list;
  for (py::handle item : values) list.push_back(ValueOf(p, item));
  return list;
}

}  // namespace

// The plan of axes [(name, values), ...] (the first slowest) and fixed
// values {name: value}; the rest keep the measurement's values. Fixed first,
// as ringjump-cli study does, so that the same mistakes give the same texts.
// A design from Python: (kind, count, seed or None, [(name, lo, hi, log), ...]).
TDesign DesignFrom(const py::tuple& spec) {
  if (spec.size() != 4) throw py::type_error("a design is (kind, count, seed, ranges)");
  TDesign d;
  const std::string kind = spec[0].cast<std::string>();
  const auto named = std::find_if(std::begin(kDesignKinds), std::end(kDesignKinds),
                                  [&kind](TDesignKind k) { return kind == DesignName(k); });
  if (named == std::end(kDesignKinds)) throw PlanError(Quoted(kind) + " is not lhs, sobol or saltelli");
  d.Kind = *named;
  const py::int_ count = spec[1].cast<py::int_>();
  if (count.cast<long long>() < 1)
    throw PlanError("a design has from 1 to " + std::to_string(MaxDesignPoints) + " points");
  d.Count = count.cast<std::size_t>();
  if (!spec[2].is_none()) {
    const long long seed = spec[2].cast<long long>();
    if (seed < 0) throw PlanError("a seed is a whole number from 0 to " + std::to_string(MaxSeed));
    d.Seed = static_cast<std::uint64_t>(seed);
  }
  for (py::handle r : spec[3].cast<py::list>()) {
    const py::tuple range = r.cast<py::tuple>();
    const TParam p = ParameterNamed(range[0]);
    d.Ranges.push_back({p, range[1].cast<double>(), range[2].cast<double>(), range[3].cast<bool>()});
  }
  return d;
}

// Points from Python: (names, rows), each row a value per name.
void AddPointsFrom(TStudyPlan& plan, const py::tuple& points) {
  if (points.size() != 2) throw py::type_error("points are (names, rows)");
  std::vector<TParam> params;
  for (py::handle name : points[0].cast<py::list>()) params.push_back(ParameterNamed(name));
  std::vector<std::vector<double>> rows;
  std::size_t n = 0;
  for (py::handle row : points[1].cast<py::list>()) {
    ++n;
    std::vector<double> values;
    const py::sequence items = py::reinterpret_borrow<py::sequence>(row);
    if (static_cast<std::size_t>(py::len(items)) != params.size())
      throw PlanError("point " + std::to_string(n) + " has " + std::to_string(py::len(items)) + " values, not " +
                      std::to_string(params.size()));
    for (std::size_t i = 0; i < params.size(); ++i) {
      try {
        values.push_back(ValueOf(params[i], items[i]));
      } catch (const PlanError& e) {
        throw PlanError("point " + std::to_string(n) + ": " + e.what());
      }
    }
    rows.push_back(std::move(values));
  }
  AddPoints(plan, std::move(params), std::move(rows));
}

TStudyPlan PlanOf(const py::iterable& axes, const py::dict& fixed, const py::object& points, const py::object& design) {
  TStudyPlan plan;
  try {
    for (const auto& [name, value] : fixed) {
      const TParam p = ParameterNamed(name);
      if (!py::isinstance<py::str>(value) && py::isinstance<py::iterable>(value))
        TypeFail(p,
                 "a fixed parameter takes one value, not a " + std::string(py::str(value.get_type().attr("__name__"))));
      if (py::isinstance<py::str>(value)) {
        // The plan's text for one value, as --set NAME=VALUE reads it.
        FixParameter(plan, std::string(InfoOf(p).Name) + "=" + value.cast<std::string>(), ".");
      } else {
        FixParameter(plan, p, ValueOf(p, value));
      }
    }
    for (py::handle axis : axes) {
      if (!py::isinstance<py::sequence>(axis) || py::isinstance<py::str>(axis) || py::len(axis) != 2)
        throw py::type_error("an axis is a pair (name, values)");
      const py::sequence pair = py::reinterpret_borrow<py::sequence>(axis);
      const TParam p = ParameterNamed(pair[0]);
      AddAxis(plan, p, ValuesOf(p, pair[1]));
    }
    if (!points.is_none()) AddPointsFrom(plan, points.cast<py::tuple>());
    if (!design.is_none()) AddDesign(plan, DesignFrom(design.cast<py::tuple>()));
    CheckPlan(plan);
  } catch (const PlanError& e) {
    throw py::value_error(e.what());
  }
  return plan;
}

namespace {

// What a plan pickles to: every axis with its values and every parameter's
// fixed value and whether it was given, so that another process (a Dask
// worker) rebuilds the same runs to the bit.
py::tuple PlanState(const TStudyPlan& plan) {
  py::list axes;
  for (const TAxis& a : plan.Axes) axes.append(py::make_tuple(InfoOf(a.Parameter).Name, a.Values));
  py::dict fixed, given;
  for (const TParamInfo& info : Parameters()) {
    fixed[info.Name] = plan.Fixed[IndexOf(info.Id)];
    given[info.Name] = plan.Given[IndexOf(info.Id)];
  }
  // Points as they are (a design's are made again from it, which checks them).
  py::object points = py::none(), design = py::none();
  if (plan.Design) {
    py::list ranges;
    for (const TRange& r : plan.Design->Ranges)
      ranges.append(py::make_tuple(InfoOf(r.Parameter).Name, r.Lo, r.Hi, r.Log));
    design =
        py::make_tuple(DesignName(plan.Design->Kind), plan.Design->Count,
                       plan.Design->Seed ? py::object(py::int_(*plan.Design->Seed)) : py::object(py::none()), ranges);
  } else if (plan.HasPoints()) {
    py::list names;
    for (TParam p : plan.PointParams) names.append(InfoOf(p).Name);
    points = py::make_tuple(names, plan.Points);
  }
  return py::make_tuple(axes, fixed, given, points, design);
}

TStudyPlan PlanFromState(const py::tuple& state) {
  if (state.size() != 5) throw std::runtime_error("not the state of a ringjump study plan");
  TStudyPlan plan;
  try {
    for (const auto& [name, value] : state[1].cast<py::dict>()) {
      const std::optional<TParam> p = ParamNamed(py::str(name).cast<std::string>());
      if (!p) throw std::runtime_error("not the state of a ringjump study plan");
      plan.Fixed[IndexOf(*p)] = value.cast<double>();
      plan.Given[IndexOf(*p)] = state[2].cast<py::dict>()[name].cast<bool>();
    }
    for (const auto& [name, values] : state[0].cast<std::vector<std::pair<std::string, std::vector<double>>>>()) {
      const std::optional<TParam> p = ParamNamed(name);
      if (!p) throw PlanError(Quoted(name) + " is no parameter of a study");
      AddAxis(plan, *p, values);
    }
    if (!state[3].is_none()) {
      const py::tuple points = state[3].cast<py::tuple>();
      std::vector<TParam> params;
      for (const std::string& name : points[0].cast<std::vector<std::string>>()) {
        const std::optional<TParam> p = ParamNamed(name);
        if (!p) throw PlanError(Quoted(name) + " is no parameter of a study");
        params.push_back(*p);
      }
      AddPoints(plan, std::move(params), points[1].cast<std::vector<std::vector<double>>>());
    }
    if (!state[4].is_none()) AddDesign(plan, DesignFrom(state[4].cast<py::tuple>()));
    CheckPlan(plan);
  } catch (const PlanError& e) {
    throw py::value_error(e.what());
  }
  return plan;
}

// One row of the study table: the run's index in the plan, its jump-analysis
// values, the toggles it started with and how it ended.
// Measures the plan's runs `indices` on up to `workers` threads into their
// rows, in the order given, calling progress(1) (with the GIL) as each row
// is taken and progress(0) at every slice without one (the runs of a batch
// of rings end together, so a caller that stops the study must not wait for
// a row to ask). A signal's exception (KeyboardInterrupt for Ctrl-C), or
// one the progress callback raises, leaves with the attribute `partial`: the
// rows finished before it, in order. Either way the runs still going are
// abandoned and their threads joined before the call returns.
py::array RunStudy(const TStudyPlan& plan, const std::vector<std::size_t>& indices, unsigned workers,
                   const py::object& progress) {
  std::vector<TRunJob> jobs;
  jobs.reserve(indices.size());
  for (const std::size_t index : indices) {
    if (index >= plan.Runs())
      throw py::index_error("run " + std::to_string(index) + " is not in the plan (0 to " +
                            std::to_string(plan.Runs() - 1) + ")");
    jobs.push_back(plan.Run(index));
  }
  std::vector<TStudyRowValues> rows;
  rows.reserve(indices.size());
  if (jobs.empty()) return StudyArray(rows);

  auto runner = std::make_unique<TSweepRunner>(std::move(jobs), TMeasureOptions{});
  // The last batches finish without the GIL, so other Python threads go on.
  const auto finish = [&runner] {
    py::gil_scoped_release nogil;
    runner.reset();
  };
  const std::string refused = runner->Start(workers);
  if (runner->Workers() == 0) throw std::runtime_error("cannot start a thread: " + refused);

  while (rows.size() < indices.size()) {
    std::optional<TRunOutcome> outcome;
    {
      py::gil_scoped_release nogil;
      outcome = runner->Next(kSliceTime);
    }
    try {
      // The row first: a signal pending as it arrives does not lose it.
      if (outcome) {
        const std::size_t index = indices[rows.size()];
        const std::optional<TRunStatus> status = StatusOf(*outcome);
        // Nothing is abandoned before the loop ends, so a run without a
        // status failed otherwise than by an arithmetic fault: the plan
        // was checked, so that is a fault of the tool.
        if (!status) throw std::runtime_error("run " + std::to_string(index) + ": " + outcome->Fault);
        rows.push_back({static_cast<std::int64_t>(index), StudyJumpRow(*outcome, *status), *status});
      }
      CheckSignals();
      if (!progress.is_none()) progress(outcome ? 1 : 0);
    } catch (py::error_already_set& e) {
      finish();
      // Exceptions that take no attributes (none of Python's own) go on without the rows.
      if (PyObject_SetAttrString(e.value().ptr(), "partial", StudyArray(rows).ptr()) != 0) PyErr_Clear();
      throw;
    } catch (...) {
      finish();
      throw;
    }
  }
  finish();
  return StudyArray(rows);
}

}  // namespace

void BindStudy(py::module_& m) {
  py::class_<TStudyPlan>(m, "StudyPlan", "A study's plan (checked core of ringjump.study).")
      .def(py::init(&PlanOf), py::arg("axes"), py::arg("fixed"), py::arg("points") = py::none(),
           py::arg("design") = py::none(),
           "The plan of axes [(name, values), ...], the first slowest, and fixed values {name: value};\n"
           "a value is a number, a text in the plan's syntax (a point decimal) or, for a toggle,\n"
           "True/False; an axis's values a list of them or one text (\"1.195:0.32:-0.025\",\n"
           "\"100:5000:log10\", \"sweep\"). Or, without axes, points (names, rows) or a design\n"
           "(kind, count, seed, [(name, lo, hi, log), ...]) with kind lhs, sobol or saltelli.\n"
           "Raises ValueError or TypeError naming the parameter.")
      .def_property_readonly("runs", &TStudyPlan::Runs, "The number of runs.")
      .def(
          "values",
          [](const TStudyPlan& plan, std::size_t run) {
            if (run >= plan.Runs()) throw py::index_error("run " + std::to_string(run) + " is not in the plan");
            const TRunValues v = plan.ValuesOf(run);
            py::dict d;
            for (const TParamInfo& info : Parameters()) d[info.Name] = PythonValue(info.Id, v[IndexOf(info.Id)]);
            return d;
          },
          py::arg("run"), "Every parameter's value in run `run`, by name.")
      .def(
          "column",
          [](const TStudyPlan& plan, const std::string& name) {
            const std::optional<TParam> p = ParamNamed(name);
            if (!p) throw py::value_error(Quoted(name) + " is no parameter of a study");
            py::array_t<double> column(static_cast<py::ssize_t>(plan.Runs()));
            double* out = column.mutable_data();
            for (std::size_t run = 0; run < plan.Runs(); ++run) out[run] = plan.ValuesOf(run)[IndexOf(*p)];
            return column;
          },
          py::arg("name"), "One parameter's value in every run, as float64 (mode 0/1, toggles 0/1).")
      .def("run", &RunStudy, py::arg("indices"), py::arg("jobs"), py::arg("progress") = py::none(),
           "Measures the runs `indices` on up to `jobs` C++ threads into the study table's rows, in\n"
           "that order; progress(1) is called as each row is taken, progress(0) at each slice of\n"
           "some 20 ms without one. KeyboardInterrupt carries the\n"
           "rows finished before it as `partial`.")
      .def_property_readonly(
          "point_names",
          [](const TStudyPlan& plan) {
            py::list names;
            for (TParam p : plan.PointParams) names.append(InfoOf(p).Name);
            return names;
          },
          "The parameters the points give, in order (empty for a plan of axes).")
      .def("__eq__", [](const TStudyPlan& a, const TStudyPlan& b) { return a == b; })
      .def(py::pickle(&PlanState, &PlanFromState));

  m.def(
      "read_points",
      [](const std::string& file) {
        try {
          const TPointsFile f = ReadPoints(file);
          py::list names;
          for (TParam p : f.Params) names.append(InfoOf(p).Name);
          return py::make_tuple(names, f.Points);
        } catch (const InputError& e) {
          throw py::value_error(e.what());
        }
      },
      py::arg("file"), "The points of a points file, as (names, rows), read as ringjump-cli study --points reads it.");
  m.def(
      "saltelli_indices",
      [](const std::vector<double>& values, std::size_t ranges, std::size_t bootstrap, std::uint64_t seed,
         double maxLeftOut) {
        const TSensitivity s = SaltelliIndices(values, ranges, {bootstrap, seed, maxLeftOut});
        py::list indices;
        for (const TSensitivityIndex& x : s.Indices)
          indices.append(py::make_tuple(x.First, x.FirstLo, x.FirstHi, x.Total, x.TotalLo, x.TotalHi));
        py::dict d;
        d["indices"] = indices;
        d["samples"] = s.Samples;
        d["left_out"] = s.LeftOut;
        d["runs_without_value"] = s.RunsWithoutValue;
        d["mean"] = s.Mean;
        d["variance"] = s.Variance;
        d["status"] = SensitivityStatusName(s.Status);
        return d;
      },
      py::arg("values"), py::arg("ranges"), py::arg("bootstrap"), py::arg("seed"), py::arg("max_left_out"),
      "First-order and total indices of Saltelli's design's runs (as ringjump-cli sensitivity computes them).");
  py::tuple columns(StudyTableColumns().size());
  for (std::size_t i = 0; i < StudyTableColumns().size(); ++i) columns[i] = StudyTableColumns()[i];
  m.attr("STUDY_COLUMNS") = columns;
  py::tuple statuses(kRunStatuses);
  for (std::size_t s = 0; s < kRunStatuses; ++s) statuses[s] = StatusName(static_cast<TRunStatus>(s));
  m.attr("STUDY_STATUSES") = statuses;
  // The values of a plan that fixes nothing, keyed by the parameters' names,
  // as the plan's text writes them.
  py::dict defaults;
  const TRunValues values = MeasurementValues();
  for (const TParamInfo& info : Parameters()) defaults[info.Name] = ValueText(info.Id, values[IndexOf(info.Id)]);
  m.attr("STUDY_DEFAULTS") = defaults;
}

}  // namespace ringjump::python
