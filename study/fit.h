#pragma once
// The model fitted to measured jumps: the free parameters that bring one
// result column of the runs of the measured rows closest to the
// measurements, in the least-squares sense weighted by their
// uncertainties, with how well the data pin them down.
//
// Bounded nonlinear least squares by Ceres Solver (Levenberg-Marquardt,
// one thread, so every fit is the same whatever the workers); the
// Jacobian by forward differences, every run of one evaluation (each row
// at the point and at each free parameter's step) measured at once on the
// workers and the SIMD lanes, as a study's runs are; the covariance by
// ceres::Covariance at the best point.

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "parameters.h"
#include "results.h"
#include "run_job.h"
#include "study.h"

namespace ringjump {

// A free parameter, in its unit.
struct TFitFree {
  TParam Param = TParam::Bend;
  double Low = 0, High = 0;  // its bounds, Low < High
  double Start = 0;          // from Low to High
};

struct TFitProblem {
  std::vector<TRunJob> Rows;     // each measured row's run (the free parameters' fields are set by the fit)
  std::vector<double> Measured;  // each row's measurement, in the result's unit
  std::vector<double> Sigma;     // each row's uncertainty (> 0); empty when the data give none
  TResult Result = TResult::ApexSim;
  std::vector<TFitFree> Free;
};

// Why a problem cannot be fitted, for the command line (a usage error) and
// Python (ValueError): the message says which and why.
class FitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws FitError for a problem that cannot be fitted: no free parameter,
// one that is no real number (a whole number, a choice), given twice, with
// bounds out of its range or reversed, a start outside them; fewer rows than
// free parameters; a measurement that is no finite number, a sigma that is
// not above 0; a result column that is no number to fit.
void CheckFitProblem(const TFitProblem& problem);

// The free parameters' part of that check, which a fit's record is read
// through too: none, one that is no real number or given twice, bounds out
// of range or reversed, a start outside them.
void CheckFreeParameters(const std::vector<TFitFree>& free);

// The relative step of the forward differences for a result column: big
// enough that the model's roughness (see docs/fitting.md) is small against
// the change it makes, small enough that the curvature is too.
double DifferenceStep(TResult result);

inline constexpr double kPoorFit = 1e-3;

enum class TFitStatus { Converged, AtBound, NotIdentifiable, Interrupted, Failed };

// "converged", "at bound", "not identifiable", "interrupted", "failed".
const char* FitStatusName(TFitStatus s);

// A run the search met that gave no value of the result column (a fault, a
// fold, no jump, a resolution the guard refuses): the search treats its
// point as outside the model (the step that led there is refused).
struct TFailedRun {
  std::vector<double> Free;  // the free parameters' values
  std::size_t Row = 0;
  std::string Status;  // the run's status, or why it did not run
};

// A run's value of a result column (NaN where the run gave none) and its
// status; Ran is false for a run beyond the step's stability limit, which
// is not run (its status "refused: ...").
struct TRunValue {
  double Value = std::numeric_limits<double>::quiet_NaN();
  std::string Status;
  bool Ran = false;
};

// Each job's value of `result`, its runs all at once on `workers` (and
// their SIMD lanes), in the jobs' order. Empty when *stop was raised first.
std::optional<std::vector<TRunValue>> MeasureResult(const std::vector<TRunJob>& jobs, TResult result, unsigned workers,
                                                    const std::atomic<bool>* stop = nullptr);

// After each iteration of the search.
struct TFitProgress {
  int Iteration = 0;
  double Cost = 0;  // chi^2 / 2 at the current point
  std::size_t ModelRuns = 0;
};

struct TFitOptions {
  unsigned Jobs = 1;
  int MaxIterations = 100;
  const std::atomic<bool>* Stop = nullptr;  // raised: the search ends with the best point so far
  std::function<void(const TFitProgress&)> Progress;
};

struct TFitResult {
  TFitStatus Status = TFitStatus::Failed;
  std::string Why;  // what a failed or non-identifiable fit ran into
  std::vector<double> Start, Best;
  std::vector<double> StdError;                 // NaN where not known
  std::vector<std::vector<double>> Covariance;  // of the free parameters, in their units
  std::vector<std::vector<double>> Correlation;
  // 95 % intervals are Best +- IntervalFactor * StdError: the normal
  // quantile with the data's sigma, Student's t of Dof degrees of freedom
  // when the errors are scaled by the scatter (no sigma).
  double IntervalFactor = 0;
  bool SigmaGiven = false;
  double Chi2 = 0;  // sum of the squared (normalised) residuals at Best
  std::size_t Dof = 0;
  double ReducedChi2 = 0;
  // With the data's sigmas: the chance of a chi^2 this large if the model
  // were right (NaN without sigmas or degrees of freedom). Small (below
  // kPoorFit): the model misses the measurements by more than their sigmas,
  // and the intervals hold only as far as it is right.
  double PValue = 0;
  int Iterations = 0;
  std::size_t ModelRuns = 0;
  // Each row at Best: the model's value (NaN where its run gave none) and its run's status.
  std::vector<double> Model;
  std::vector<std::string> RowStatus;
  std::vector<TFailedRun> Failed;  // in the order the search met them
};

// Fits the problem (checked first: FitError). The search's runs are
// measured on options.Jobs workers.
TFitResult Fit(const TFitProblem& problem, const TFitOptions& options);

// The run of a row at these values of the free parameters.
TRunJob RunAt(const TFitProblem& problem, std::size_t row, const std::vector<double>& free);

}  // namespace ringjump
