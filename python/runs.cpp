// Measurement runs from Python: each run exactly as `ringjump-cli run` and
// the window's measurement do it, on the sweep runner's C++ threads, while
// the calling thread waits without the GIL and answers Ctrl-C.
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "arrays.h"
#include "bindings.h"
#include "errors.h"
#include "formats/jump_table.h"
#include "formats/result_file.h"
#include "formats/study_table.h"
#include "params.h"
#include "platform/platform.h"
#include "slices.h"
#include "study/guard.h"
#include "study/runner.h"
#include "study/study.h"
#include "study/sweep_plan.h"

namespace ringjump::python {

namespace py = pybind11;

namespace {

// What every run of a call shares: all but its length.
struct TRunsOf {
  TRunJob Job;

  TRunJob At(double length) const {
    TRunJob job = Job;
    job.Params.RingLength = length;
    return job;
  }
};

// A failed run as ringjump.ArithmeticFault; `context` names the run.
[[noreturn]] void ThrowRunFault(const TRunOutcome& run, const std::string& context) {
  const std::string where =
      run.FaultInPress ? " during the press" + AtTime(run.FaultTime) : " after the release" + AtTime(run.FaultTime);
  ThrowArithmeticError(context, run.Fault, where, run.FaultTime);
}

// Measures `jobs` on up to `workers` threads and hands each outcome to
// `take` in sweep order, calling progress(1) (with the GIL) after each and
// progress(0) at every slice without one, when it is given. A failed run
// raises ringjump.ArithmeticFault (unless keepFaults: then it is handed over
// as the others), a signal (Ctrl-C) or the progress callback its exception;
// either way the runs still going are abandoned and their threads joined
// before the call returns.
void MeasureAll(std::vector<TRunJob> jobs, const TMeasureOptions& options, unsigned workers, bool nameRuns,
                const std::function<void(TRunOutcome&&)>& take, bool keepFaults = false,
                const py::object& progress = py::none()) {
  for (const TRunJob& job : jobs)
    if (const auto refused = RefusedResolution(job.Params, job.Resolution, ".")) throw py::value_error(*refused);
  auto runner = std::make_unique<TSweepRunner>(std::move(jobs), options);
  // The last batches finish without the GIL, so other Python threads go on.
  const auto finish = [&runner] {
    py::gil_scoped_release nogil;
    runner.reset();
  };
  const std::string refused = runner->Start(workers);
  if (runner->Workers() == 0 && runner->Runs() > 0) throw std::runtime_error("cannot start a thread: " + refused);

  for (std::size_t index = 0; index < runner->Runs();) {
    std::optional<TRunOutcome> outcome;
    {
      py::gil_scoped_release nogil;
      outcome = runner->Next(kSliceTime);
    }
    try {
      // The outcome first: a signal pending as it arrives does not lose it.
      if (outcome) {
        if (!outcome->Fault.empty() && !keepFaults) {
          const std::string context = nameRuns ? "run " + std::to_string(index + 1) + " (length " +
                                                     RoundTripText(outcome->Job.Params.RingLength) + " m): "
                                               : "";
          ThrowRunFault(*outcome, context);
        }
        take(std::move(*outcome));
        ++index;
      }
      CheckSignals();
      if (!progress.is_none()) progress(outcome ? 1 : 0);
    } catch (...) {
      finish();
      throw;
    }
  }
  finish();
}

py::dict Run(double length, const TRunsOf& p) {
  std::optional<TJumpRow> row;
  std::optional<TRunStatus> status;
  MeasureAll({p.At(length)}, TMeasureOptions{}, 1, false, [&](TRunOutcome&& run) {
    row = JumpRowOf(run);
    status = StatusOf(run);
  });
  py::dict d = TableDict(*row);
  // A fault has raised above: the status of a run that ended, as run --table has it.
  d["status"] = StatusName(*status);
  return d;
}

// The rows in sweep order, each with its status as a study has it: a run
// that faulted is its row (its measured values NaN), and the others go on.
// A signal's exception (KeyboardInterrupt) leaves with the attribute
// `partial`: the rows finished before it, in order.
py::array Sweep(const std::vector<double>& lengths, unsigned jobs, const TRunsOf& p, bool flight,
                const py::object& progress) {
  std::vector<TRunJob> runs;
  runs.reserve(lengths.size());
  for (const double length : lengths) runs.push_back(p.At(length));
  TMeasureOptions options;
  options.Flight = flight;
  std::vector<TJumpRow> rows;
  std::vector<TRunStatus> statuses;
  const auto take = [&rows, &statuses](TRunOutcome&& run) {
    const std::optional<TRunStatus> status = StatusOf(run);
    // Nothing is abandoned before the loop ends, so a run without a status
    // failed otherwise than by an arithmetic fault: a fault of the tool.
    if (!status) throw std::runtime_error("run " + std::to_string(rows.size() + 1) + ": " + run.Fault);
    rows.push_back(StudyJumpRow(run, *status));
    statuses.push_back(*status);
  };
  try {
    MeasureAll(std::move(runs), options, jobs, true, take, true, progress);
  } catch (py::error_already_set& e) {
    // Exceptions that take no attributes (none of Python's own) go on without the rows.
    if (PyObject_SetAttrString(e.value().ptr(), "partial", TableArray(rows, &statuses).ptr()) != 0) PyErr_Clear();
    throw;
  }
  return TableArray(rows, &statuses);
}

py::array RunTrace(double length, std::int64_t every, const TRunsOf& p) {
  TMeasureOptions options;
  options.SeriesEvery = every;  // points only, no ring frames
  std::vector<TSeriesPoint> points;
  MeasureAll({p.At(length)}, options, 1, false,
             [&points](TRunOutcome&& run) { points = std::move(run.Series.Points); });
  return SeriesArray(points);
}

py::array DefaultLengths() {
  const std::vector<double> lengths = SweepLengths(TSweepPlan{});
  return py::array_t<double>(static_cast<py::ssize_t>(lengths.size()), lengths.data());
}

}  // namespace

void BindRuns(py::module_& m) {
  // Every run's parameters but its length: the measurement's, as the keywords change them.
  const auto params = [](const char* call, const py::dict& given) {
    return TRunsOf{JobFromKeywords(call, given, MeasurementValues(), TTaking::Run)};
  };
  m.def(
      "run", [params](double length, const py::dict& given) { return Run(length, params("run", given)); },
      py::arg("length"), py::arg("params"), "One measurement run (checked core of ringjump.run).");
  m.def(
      "sweep",
      [params](const std::vector<double>& lengths, unsigned jobs, const py::dict& given, bool flight,
               const py::object& progress) { return Sweep(lengths, jobs, params("sweep", given), flight, progress); },
      py::arg("lengths"), py::arg("jobs"), py::arg("params"), py::arg("flight") = true,
      py::arg("progress") = py::none(),
      "Measurement runs on C++ threads (checked core of ringjump.sweep), a row and a status\n"
      "for each; progress(1) is called as each row is taken, progress(0) at each slice of\n"
      "some 20 ms without one. Without the flight to the apex they do the work of\n"
      "ringjump-cli sweep, for benchmarks.");
  m.def(
      "run_trace",
      [params](double length, std::int64_t every, const py::dict& given) {
        return RunTrace(length, every, params("run_trace", given));
      },
      py::arg("length"), py::arg("every"), py::arg("params"),
      "One run's time series (checked core of ringjump.run_trace).");
  m.def("default_lengths", &DefaultLengths,
        "The ring lengths in m of the measurement sweep: from 1.195 m down by 0.025 m while at\n"
        "least 0.3 m (36 lengths), each the running difference as the sweep computes it.");
  m.def(
      "cpu_count", [] { return UsableCpuCount(); },
      "The number of processors this process may keep busy at once (at least 1): the CPUs of\n"
      "its affinity mask, fewer under a cgroup CPU quota. The default number of jobs.");
}

}  // namespace ringjump::python
