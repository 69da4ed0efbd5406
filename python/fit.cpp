// Fits from Python: the measured rows as the CLI reads them (a file's text),
// fitted by the same engine on a thread of its own, while this thread keeps
// the GIL free and answers Ctrl-C; the result as a dict for the package's
// FitResult.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <pybind11/stl.h>

#include "bindings.h"
#include "formats/delimited.h"
#include "formats/fit_record.h"
#include "formats/jump_table.h"
#include "slices.h"
#include "study/plan.h"
#include "text/number_text.h"

namespace ringjump::python {

namespace py = pybind11;

namespace {

py::object Number(double v) { return py::float_(v); }

py::list Vector(const std::vector<double>& v) {
  py::list out;
  for (double x : v) out.append(Number(x));
  return out;
}

py::list Matrix(const std::vector<std::vector<double>>& m) {
  py::list out;
  for (const auto& row : m) out.append(Vector(row));
  return out;
}

// A value of the fit's table as Python shows it: the line an int, a choice its name.
py::object Cell(const std::string& column, const std::string& text) {
  if (column == "line") return py::int_(std::stoll(text));
  if (column == "status") return py::str(text);
  for (const TParamInfo& info : Parameters())
    if (column == info.Column && info.Type == TParamType::Choice && !info.Numbers) return py::str(text);
  return py::float_(text.empty() ? std::nan("") : std::stod(text));
}

py::dict ResultDict(const TFitRecord& r, const TFitProblem& problem, const TMeasuredData& data) {
  const TFitResult& f = *r.Fit;
  py::dict d;
  py::list names;
  for (const TFitFree& free : r.Free) names.append(InfoOf(free.Param).Name);
  d["names"] = names;
  d["result"] = InfoOf(r.Result).Column;
  d["status"] = FitStatusName(f.Status);
  d["why"] = f.Why;
  d["start"] = Vector(f.Start);
  d["best"] = Vector(f.Best);
  d["std_error"] = Vector(f.StdError);
  d["covariance"] = Matrix(f.Covariance);
  d["correlation"] = Matrix(f.Correlation);
  d["interval_factor"] = f.IntervalFactor;
  d["sigma_given"] = f.SigmaGiven;
  d["chi2"] = f.Chi2;
  d["dof"] = f.Dof;
  d["reduced_chi2"] = f.ReducedChi2;
  d["p_value"] = f.PValue;
  d["iterations"] = f.Iterations;
  d["model_runs"] = f.ModelRuns;
  py::list failed;
  for (const TFailedRun& run : f.Failed) {
    py::dict one;
    one["row"] = run.Row + 1;
    py::dict free;
    for (std::size_t j = 0; j < r.Free.size(); ++j) free[InfoOf(r.Free[j].Param).Name] = run.Free[j];
    one["free"] = free;
    one["status"] = run.Status;
    failed.append(one);
  }
  d["failed"] = failed;
  // The table's rows as the CLI writes them, each cell read back as Python shows it.
  const std::vector<std::string> columns = FitTableColumns(r);
  py::list rows;
  for (std::size_t row = 0; row < problem.Rows.size(); ++row) {
    const std::string line = FitTableLine(r, problem, row, data.Lines[row], data.Values[row]);
    py::list cells;
    std::size_t start = 0;
    for (const std::string& column : columns) {
      const std::size_t comma = line.find(',', start);
      cells.append(Cell(column, line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
      start = comma + 1;
    }
    rows.append(py::tuple(cells));
  }
  d["columns"] = py::cast(columns);
  d["rows"] = rows;
  d["record"] = FitRecordJson(r);
  return d;
}

// The fit of the request on its own thread: the GIL is free while it works,
// its progress reaches `progress` on this thread, and a signal stops it with
// the best point so far (raised with that as `partial`).
py::dict FitFromPython(const std::string& text, const std::string& file, const std::string& measured,
                       const std::string& sigma, const std::string& result, const py::list& free, const py::dict& start,
                       const py::dict& fixed, unsigned jobs, const py::object& progress, int maxIterations,
                       const std::string& command) {
  TMeasuredData data;
  TFitRecord record;
  try {
    data = ParseMeasured(file, text, measured, sigma);
    TFitRequest q;
    q.MeasuredColumn = measured;
    q.SigmaColumn = sigma;
    q.Result = result;
    q.MaxIterations = maxIterations;
    q.Fixed = PlanOf(py::list(), fixed);
    for (py::handle item : free) {
      const auto t = item.cast<py::tuple>();
      const std::string name = t[0].cast<std::string>();
      const std::optional<TParam> p = ParamNamed(name);
      if (!p) throw py::value_error("free: " + Quoted(name) + " is no parameter (" + ParameterNames() + ")");
      const double lo = t[1].cast<double>(), hi = t[2].cast<double>();
      q.Free.push_back({*p, lo, hi});
    }
    for (const auto& [name, value] : start) {
      const std::optional<TParam> p = ParamNamed(py::str(name).cast<std::string>());
      if (!p) throw py::value_error("start: " + Quoted(py::str(name).cast<std::string>()) + " is no parameter");
      q.Start.emplace_back(*p, value.cast<double>());
    }
    record = FitRecordFor(data, q);
    record.MeasuredSha256 = Sha256Hex(text);
  } catch (const InputError& e) {
    throw py::value_error(e.what());
  } catch (const PlanError& e) {
    throw py::value_error(e.what());
  } catch (const FitError& e) {
    throw py::value_error(e.what());
  }
  record.Source = {"ringjump", command};
  record.Measured = file;
  const TFitProblem problem = ProblemOf(record, data);
  try {
    CheckFitProblem(problem);
  } catch (const FitError& e) {
    throw py::value_error(e.what());
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<TFitProgress> events;
  bool done = false;
  std::atomic<bool> stop = false;
  std::optional<TFitResult> fit;
  std::exception_ptr error;
  TFitOptions options;
  options.Jobs = jobs;
  options.MaxIterations = maxIterations;
  options.Stop = &stop;
  options.Progress = [&](const TFitProgress& p) {
    const std::lock_guard lock(mutex);
    events.push_back(p);
    changed.notify_all();
  };
  std::thread worker([&] {
    try {
      fit = Fit(problem, options);
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    done = true;
    changed.notify_all();
  });
  const auto finish = [&] {
    stop = true;
    py::gil_scoped_release nogil;
    worker.join();
  };
  try {
    for (;;) {
      std::deque<TFitProgress> seen;
      bool over = false;
      {
        py::gil_scoped_release nogil;
        std::unique_lock lock(mutex);
        changed.wait_for(lock, kSliceTime, [&] { return done || !events.empty(); });
        seen.swap(events);
        over = done;
      }
      if (!progress.is_none())
        for (const TFitProgress& p : seen) progress(p.Iteration, 2 * p.Cost, p.ModelRuns);
      if (over) break;
      CheckSignals();
    }
  } catch (py::error_already_set& e) {
    finish();
    if (fit && e.matches(PyExc_KeyboardInterrupt)) {
      record.Fit = *fit;
      record.Status = "interrupted";
      e.value().attr("partial") = ResultDict(record, problem, data);
    }
    throw;
  }
  worker.join();
  if (error) std::rethrow_exception(error);
  record.Fit = *fit;
  record.Status = RecordStatus(fit->Status == TFitStatus::Interrupted ? 130
                               : fit->Status == TFitStatus::Failed    ? 1
                                                                      : 0,
                               fit->Why);
  return ResultDict(record, problem, data);
}

}  // namespace

void BindFit(py::module_& m) {
  m.def("fit", &FitFromPython, py::arg("text"), py::arg("file"), py::arg("measured"), py::arg("sigma"),
        py::arg("result"), py::arg("free"), py::arg("start"), py::arg("fixed"), py::arg("jobs"), py::arg("progress"),
        py::arg("max_iterations"), py::arg("command"),
        "The core of ringjump.fit: the measured rows' text (as a file holds them), fitted.");
}

}  // namespace ringjump::python
