#include "fit.h"

#include <ceres/ceres.h>
#include <ceres/covariance.h>

#include <glog/logging.h>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>

#include "guard.h"
#include "runner.h"

namespace ringjump {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Correlations beyond this leave only a combination of two parameters
// pinned down: the fit says so instead of quoting either.
constexpr double kIdentifiableCorrelation = 0.999;

// The search was stopped from outside.
struct TStopped {};

using TPointValues = std::vector<TRunValue>;

// The runs of the rows at points of the free parameters, every run of a
// batch of points at once, each point's once.
class TModelRuns {
 public:
  TModelRuns(const TFitProblem& problem, const TFitOptions& options) : problem_(problem), options_(options) {}

  // The rows' values at each point. Throws TStopped when stopped.
  std::vector<const TPointValues*> At(const std::vector<std::vector<double>>& points) {
    std::vector<std::vector<double>> missing;
    for (const auto& p : points)
      if (!cache_.contains(p) && std::find(missing.begin(), missing.end(), p) == missing.end()) missing.push_back(p);
    if (!missing.empty()) Measure(missing);
    std::vector<const TPointValues*> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back(&cache_.at(p));
    return out;
  }

  std::size_t Runs() const { return runs_; }
  const std::vector<TFailedRun>& Failed() const { return failed_; }

 private:
  void Measure(const std::vector<std::vector<double>>& points) {
    const std::size_t rows = problem_.Rows.size();
    std::vector<TRunJob> jobs;
    for (const std::vector<double>& point : points)
      for (std::size_t r = 0; r < rows; ++r) jobs.push_back(RunAt(problem_, r, point));
    std::optional<std::vector<TRunValue>> measured = MeasureResult(jobs, problem_.Result, options_.Jobs, options_.Stop);
    if (!measured) throw TStopped{};
    std::vector<TPointValues> values(points.size());
    for (std::size_t p = 0; p < points.size(); ++p)
      values[p].assign(measured->begin() + static_cast<std::ptrdiff_t>(p * rows),
                       measured->begin() + static_cast<std::ptrdiff_t>((p + 1) * rows));
    runs_ += static_cast<std::size_t>(
        std::count_if(measured->begin(), measured->end(), [](const TRunValue& v) { return v.Ran; }));
    for (std::size_t p = 0; p < points.size(); ++p) {
      for (std::size_t r = 0; r < rows; ++r)
        if (!std::isfinite(values[p][r].Value)) failed_.push_back({points[p], r, values[p][r].Status});
      cache_.emplace(points[p], std::move(values[p]));
    }
  }

  const TFitProblem& problem_;
  const TFitOptions& options_;
  std::map<std::vector<double>, TPointValues> cache_;
  std::size_t runs_ = 0;
  std::vector<TFailedRun> failed_;
};

double SigmaOf(const TFitProblem& p, std::size_t row) { return p.Sigma.empty() ? 1.0 : p.Sigma[row]; }

// The normalised residuals of the rows, and their Jacobian by forward
// differences: a point where a run gives no value is outside the model,
// and Ceres refuses the step that led there.
class TCost final : public ceres::CostFunction {
 public:
  TCost(const TFitProblem& problem, TModelRuns& runs, bool& stopped)
      : problem_(problem), runs_(runs), stopped_(stopped) {
    set_num_residuals(static_cast<int>(problem.Rows.size()));
    mutable_parameter_block_sizes()->push_back(static_cast<int>(problem.Free.size()));
  }

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
    try {
      return EvaluateOrStop(parameters[0], residuals, jacobians ? jacobians[0] : nullptr);
    } catch (const TStopped&) {
      stopped_ = true;
      return false;
    }
  }

 private:
  bool EvaluateOrStop(const double* at, double* residuals, double* jacobian) const {
    const std::size_t k = problem_.Free.size(), rows = problem_.Rows.size();
    const std::vector<double> theta(at, at + k);
    std::vector<std::vector<double>> points = {theta};
    std::vector<double> steps(k);
    if (jacobian) {
      for (std::size_t j = 0; j < k; ++j) {
        const TFitFree& f = problem_.Free[j];
        double h = DifferenceStep(problem_.Result) * std::max(std::fabs(theta[j]), (f.High - f.Low) * 1e-3);
        if (theta[j] + h > f.High) h = -h;  // stepped back from the upper bound
        steps[j] = h;
        points.push_back(theta);
        points.back()[j] += h;
      }
    }
    const std::vector<const TPointValues*> values = runs_.At(points);
    const TPointValues& base = *values[0];
    for (std::size_t r = 0; r < rows; ++r) {
      if (!std::isfinite(base[r].Value)) return false;
      if (residuals) residuals[r] = (base[r].Value - problem_.Measured[r]) / SigmaOf(problem_, r);
    }
    if (!jacobian) return true;
    // A step whose runs give no value is taken the other way once.
    std::vector<std::size_t> again;
    for (std::size_t j = 0; j < k; ++j)
      for (std::size_t r = 0; r < rows; ++r)
        if (!std::isfinite((*values[1 + j])[r].Value)) {
          again.push_back(j);
          break;
        }
    std::vector<const TPointValues*> perturbed(values.begin() + 1, values.end());
    if (!again.empty()) {
      std::vector<std::vector<double>> other;
      for (std::size_t j : again) {
        steps[j] = -steps[j];
        other.push_back(theta);
        other.back()[j] += steps[j];
      }
      const std::vector<const TPointValues*> retried = runs_.At(other);
      for (std::size_t n = 0; n < again.size(); ++n) perturbed[again[n]] = retried[n];
    }
    for (std::size_t j = 0; j < k; ++j)
      for (std::size_t r = 0; r < rows; ++r) {
        const double v = (*perturbed[j])[r].Value;
        if (!std::isfinite(v)) return false;
        // The step as the parameter took it (a sum rounds).
        const double h = (theta[j] + steps[j]) - theta[j];
        jacobian[r * k + j] = (v - base[r].Value) / h / SigmaOf(problem_, r);
      }
    return true;
  }

  const TFitProblem& problem_;
  TModelRuns& runs_;
  bool& stopped_;
};

// Reports each iteration, and ends the search when stopped.
class TIterations final : public ceres::IterationCallback {
 public:
  TIterations(const TFitOptions& options, const TModelRuns& runs, const bool& stopped)
      : options_(options), runs_(runs), stopped_(stopped) {}
  ceres::CallbackReturnType operator()(const ceres::IterationSummary& s) override {
    if (options_.Progress) options_.Progress({s.iteration, s.cost, runs_.Runs()});
    const bool stop = stopped_ || (options_.Stop && *options_.Stop);
    return stop ? ceres::SOLVER_ABORT : ceres::SOLVER_CONTINUE;
  }

 private:
  const TFitOptions& options_;
  const TModelRuns& runs_;
  const bool& stopped_;
};

std::string Names(const TFitProblem& p, std::size_t a, std::size_t b) {
  return std::string(InfoOf(p.Free[a].Param).Name) + " and " + InfoOf(p.Free[b].Param).Name;
}

}  // namespace

std::optional<std::vector<TRunValue>> MeasureResult(const std::vector<TRunJob>& jobs, TResult result, unsigned workers,
                                                    const std::atomic<bool>* stop) {
  std::vector<TRunValue> values(jobs.size());
  std::vector<TRunJob> run;
  std::vector<std::size_t> where;  // the job of each run
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // Beyond the step's stability limit a run means nothing: not run.
    if (const auto refused = RefusedResolution(jobs[i].Params, jobs[i].Resolution, ".")) {
      values[i].Status = "refused: " + *refused;
      continue;
    }
    run.push_back(jobs[i]);
    where.push_back(i);
  }
  if (run.empty()) return values;
  TSweepRunner runner(run, TMeasureOptions{});
  const std::string refused = runner.Start(workers);
  if (runner.Workers() == 0) throw std::runtime_error("cannot start a thread for the runs: " + refused);
  for (std::size_t done = 0; done < run.size();) {
    if (stop && *stop) {
      runner.Abandon();
      return std::nullopt;
    }
    const std::optional<TRunOutcome> outcome = runner.Next(std::chrono::milliseconds(100));
    if (!outcome) continue;
    const std::optional<TRunStatus> status = StatusOf(*outcome);
    if (!status) return std::nullopt;  // abandoned
    values[where[done++]] = {ReportedMetrics(*outcome, *status).*InfoOf(result).Field, StatusName(*status), true};
  }
  return values;
}

void CheckFreeParameters(const std::vector<TFitFree>& free) {
  if (free.empty()) throw FitError("no free parameter: give one or more with --free NAME=LO:HI");
  for (std::size_t j = 0; j < free.size(); ++j) {
    const TFitFree& f = free[j];
    const TParamInfo& info = InfoOf(f.Param);
    if (info.Type != TParamType::Real)
      throw FitError(std::string(info.Name) + " cannot be free: a fit moves real numbers only (" + info.Name + " is " +
                     RangeText(f.Param) + ")");
    for (std::size_t i = 0; i < j; ++i)
      if (free[i].Param == f.Param) throw FitError(std::string(info.Name) + " is free twice");
    if (!(f.Low < f.High))
      throw FitError(std::string(info.Name) + ": the bounds " + ValueText(f.Param, f.Low) + ":" +
                     ValueText(f.Param, f.High) + " are not LO < HI");
    for (double bound : {f.Low, f.High})
      if (!Allowed(f.Param, bound))
        throw FitError(std::string(info.Name) + ": the bound " + ValueText(f.Param, bound) + " is not " +
                       RangeText(f.Param));
    if (!(f.Start >= f.Low && f.Start <= f.High))
      throw FitError(std::string(info.Name) + ": the start " + ValueText(f.Param, f.Start) + " is not within " +
                     ValueText(f.Param, f.Low) + ":" + ValueText(f.Param, f.High));
  }
}

void CheckFitProblem(const TFitProblem& p) {
  CheckFreeParameters(p.Free);
  const TResultInfo& result = InfoOf(p.Result);
  if (result.Flag) throw FitError(std::string(result.Column) + " is a flag (1 or 0), not a quantity to fit");
  // Values on a grid of times: constant between its steps, nothing to follow.
  if (p.Result == TResult::LiftoffTime || p.Result == TResult::PressDuration)
    throw FitError(std::string(result.Column) + " moves in steps of the lift-off test's 100 us: no slope to fit by");
  if (p.Rows.size() != p.Measured.size() || (!p.Sigma.empty() && p.Sigma.size() != p.Rows.size()))
    throw FitError("the rows, the measurements and their sigmas differ in number");
  if (p.Rows.size() < p.Free.size())
    throw FitError(std::to_string(p.Rows.size()) + " measured rows cannot pin down " + std::to_string(p.Free.size()) +
                   " free parameters: at least as many rows as free parameters");
  for (std::size_t r = 0; r < p.Rows.size(); ++r) {
    if (!std::isfinite(p.Measured[r]))
      throw FitError("row " + std::to_string(r + 1) + ": the measurement is no finite number");
    if (!p.Sigma.empty() && !(p.Sigma[r] > 0 && std::isfinite(p.Sigma[r])))
      throw FitError("row " + std::to_string(r + 1) + ": sigma " + ValueText(TParam::Bend, p.Sigma[r]) +
                     " is not above 0");
  }
}

double DifferenceStep(TResult result) {
  // As measured by scripts/fit-roughness (docs/fitting.md): where the model
  // is smooth, the values reached through the flight move by 1e-11 of
  // themselves and less under a step of 1e-6, so 1e-3 of the parameter
  // leaves them exact to the curvature's 1e-3. The values taken at the
  // lift-off test jump by a few 1e-3 of themselves where the test that
  // passes moves by its 100 us: a step of 1 % keeps such a jump's share of
  // a difference small.
  switch (result) {
    case TResult::LiftoffVel:
    case TResult::ApexEstimate:
    case TResult::KeComLiftoff:
    case TResult::KeTotalLiftoff:
    case TResult::PressKinetic: return 1e-2;
    default: return 1e-3;
  }
}

const char* FitStatusName(TFitStatus s) {
  switch (s) {
    case TFitStatus::Converged: return "converged";
    case TFitStatus::AtBound: return "at bound";
    case TFitStatus::NotIdentifiable: return "not identifiable";
    case TFitStatus::Interrupted: return "interrupted";
    case TFitStatus::Failed: return "failed";
  }
  return "failed";
}

TRunJob RunAt(const TFitProblem& problem, std::size_t row, const std::vector<double>& free) {
  TRunJob job = problem.Rows[row];
  for (std::size_t j = 0; j < problem.Free.size(); ++j) InfoOf(problem.Free[j].Param).Set(job, free[j]);
  return job;
}

TFitResult Fit(const TFitProblem& problem, const TFitOptions& options) {
  CheckFitProblem(problem);
  const std::size_t k = problem.Free.size(), rows = problem.Rows.size();
  TFitResult out;
  out.SigmaGiven = !problem.Sigma.empty();
  for (const TFitFree& f : problem.Free) out.Start.push_back(f.Start);
  std::vector<double> theta = out.Start;

  TModelRuns runs(problem, options);
  bool stopped = false;
  // The solver's own log lines (a rank-deficient covariance, a failed
  // evaluation) would reach the user's terminal: what they mean is in the
  // result's status and Why.
  FLAGS_minloglevel = google::GLOG_FATAL;
  ceres::Problem solve;
  solve.AddResidualBlock(new TCost(problem, runs, stopped), nullptr, theta.data());
  for (std::size_t j = 0; j < k; ++j) {
    solve.SetParameterLowerBound(theta.data(), static_cast<int>(j), problem.Free[j].Low);
    solve.SetParameterUpperBound(theta.data(), static_cast<int>(j), problem.Free[j].High);
  }
  ceres::Solver::Options so;
  so.linear_solver_type = ceres::DENSE_QR;
  so.num_threads = 1;  // the runs are parallel; the solver's order stays one
  so.max_num_iterations = options.MaxIterations;
  so.logging_type = ceres::SILENT;
  so.minimizer_progress_to_stdout = false;
  so.update_state_every_iteration = true;
  TIterations iterations(options, runs, stopped);
  so.callbacks.push_back(&iterations);
  ceres::Solver::Summary summary;
  try {
    ceres::Solve(so, &solve, &summary);
  } catch (const std::exception& e) {
    out.Status = TFitStatus::Failed;
    out.Why = e.what();
    out.Best = theta;
    out.ModelRuns = runs.Runs();
    out.Failed = runs.Failed();
    return out;
  }
  out.Best = theta;
  out.Iterations = static_cast<int>(summary.iterations.size()) - 1;
  if (stopped || summary.termination_type == ceres::USER_FAILURE) {
    out.Status = TFitStatus::Interrupted;
  } else if (summary.termination_type == ceres::CONVERGENCE) {
    out.Status = TFitStatus::Converged;
  } else if (summary.termination_type == ceres::NO_CONVERGENCE) {
    out.Status = TFitStatus::Failed;
    out.Why = "no convergence in " + std::to_string(options.MaxIterations) + " iterations";
  } else {
    out.Status = TFitStatus::Failed;
    out.Why = summary.message;
  }

  // The rows at the best point (known already, unless stopped before).
  out.Model.assign(rows, kNaN);
  out.RowStatus.assign(rows, "");
  try {
    const TPointValues& best = *runs.At({theta})[0];
    for (std::size_t r = 0; r < rows; ++r) {
      out.Model[r] = best[r].Value;
      out.RowStatus[r] = best[r].Status;
      const double residual = (best[r].Value - problem.Measured[r]) / SigmaOf(problem, r);
      out.Chi2 += residual * residual;
    }
  } catch (const TStopped&) {
    out.Status = TFitStatus::Interrupted;
    out.Chi2 = kNaN;
  }
  out.Dof = rows - k;
  out.ReducedChi2 = out.Dof > 0 ? out.Chi2 / static_cast<double>(out.Dof) : kNaN;
  out.PValue =
      out.SigmaGiven && out.Dof > 0 && std::isfinite(out.Chi2)
          ? boost::math::cdf(boost::math::complement(boost::math::chi_squared(static_cast<double>(out.Dof)), out.Chi2))
          : kNaN;
  out.StdError.assign(k, kNaN);
  out.Covariance.assign(k, std::vector<double>(k, kNaN));
  out.Correlation = out.Covariance;
  out.IntervalFactor = out.SigmaGiven ? 1.959963984540054
                       : out.Dof > 0
                           ? boost::math::quantile(boost::math::students_t(static_cast<double>(out.Dof)), 0.975)
                           : kNaN;

  if (out.Status == TFitStatus::Converged && std::isfinite(out.Chi2)) {
    // Without sigmas the errors are scaled by the scatter about the fit.
    const double scale = out.SigmaGiven ? 1.0 : out.ReducedChi2;
    std::vector<double> c(k * k, kNaN);
    ceres::Covariance::Options co;
    co.algorithm_type = ceres::DENSE_SVD;
    co.num_threads = 1;
    ceres::Covariance covariance(co);
    const std::vector<std::pair<const double*, const double*>> block = {{theta.data(), theta.data()}};
    bool full = false;
    try {
      full = covariance.Compute(block, &solve) && covariance.GetCovarianceBlock(theta.data(), theta.data(), c.data());
      if (!full) {
        // Rank-deficient: the pseudo-inverse still shows which parameters go together.
        co.null_space_rank = -1;
        ceres::Covariance pseudo(co);
        if (pseudo.Compute(block, &solve)) pseudo.GetCovarianceBlock(theta.data(), theta.data(), c.data());
      }
    } catch (const TStopped&) {
      out.Status = TFitStatus::Interrupted;
    }
    for (std::size_t a = 0; a < k; ++a)
      for (std::size_t b = 0; b < k; ++b) out.Covariance[a][b] = c[a * k + b] * scale;
    for (std::size_t a = 0; a < k; ++a) out.StdError[a] = std::sqrt(out.Covariance[a][a]);
    double worst = 0;
    std::size_t wa = 0, wb = 0;
    for (std::size_t a = 0; a < k; ++a)
      for (std::size_t b = 0; b < k; ++b) {
        out.Correlation[a][b] = out.Covariance[a][b] / (out.StdError[a] * out.StdError[b]);
        if (a != b && !(std::fabs(out.Correlation[a][b]) <= std::fabs(worst))) {
          worst = out.Correlation[a][b];
          wa = a;
          wb = b;
        }
      }
    if (!full) {
      out.Status = TFitStatus::NotIdentifiable;
      out.Why = k > 1
                    ? "the data cannot tell " + Names(problem, wa, wb) + " apart" +
                          (std::isfinite(worst) && worst != 0 ? " (correlation " + ValueText(TParam::Bend, worst) + ")"
                                                              : std::string())
                    : "the data do not depend on " + std::string(InfoOf(problem.Free[0].Param).Name);
      out.StdError.assign(k, kNaN);
    } else if (k > 1 && !(std::fabs(worst) < kIdentifiableCorrelation)) {
      out.Status = TFitStatus::NotIdentifiable;
      out.Why = "the data pin down only a combination of " + Names(problem, wa, wb) + " (correlation " +
                ValueText(TParam::Bend, worst) + ")";
    } else {
      for (std::size_t j = 0; j < k; ++j)
        if (theta[j] == problem.Free[j].Low || theta[j] == problem.Free[j].High) {
          out.Status = TFitStatus::AtBound;
          out.Why = std::string(InfoOf(problem.Free[j].Param).Name) + " is at its bound";
          break;
        }
    }
  }
  out.ModelRuns = runs.Runs();
  out.Failed = runs.Failed();
  return out;
}

}  // namespace ringjump
