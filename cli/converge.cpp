#include "converge.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "formats/pending_file.h"
#include "formats/run_record.h"
#include "formats/study_table.h"
#include "output.h"
#include "study/convergence.h"
#include "study/guard.h"
#include "sweep.h"
#include "table_out.h"
#include "text/number_text.h"

namespace ringjump::cli {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The four results a study compares.
struct TMetric {
  const char* name;
  double TJumpMetrics::*field;
};
constexpr TMetric kMetrics[] = {{"apex_est", &TJumpMetrics::ApexEstimate},
                                {"apex_sim", &TJumpMetrics::ApexSim},
                                {"takeoff_vel", &TJumpMetrics::LiftoffVel},
                                {"takeoff_time", &TJumpMetrics::LiftoffTime}};

const TConvergeResult* Find(const std::vector<TConvergeResult>& results, int nodes, double dt) {
  for (const TConvergeResult& r : results)
    if (r.Resolution.Nodes == nodes && r.Resolution.TimeStep == dt) return &r;
  return nullptr;
}

double Value(const TConvergeResult* r, const TMetric& k) {
  return r && r->Fault.empty() && r->Refused.empty() ? r->Metrics.*k.field : kNaN;
}

// (f - f_finer) / f_finer: how far a result lies from the next finer one.
double RelativeChange(double f, double finer) { return (f - finer) / finer; }

std::string Text(double v, const std::string& sep, int digits = 6) { return FormatSignificant(v, digits, sep); }

// A relative change in percent, three significant digits.
std::string Percent(double v, const std::string& sep) { return Text(v * 100, sep, 3); }

// One refinement sequence: results at spacings h (coarse to fine), and the
// Richardson estimate with the default resolution's error.
void Estimate(std::string& out, const char* title, const std::vector<double>& h,
              const std::vector<const TConvergeResult*>& runs, const TConvergeResult* atDefault,
              const std::string& sep) {
  out += title;
  out += '\n';
  for (const TMetric& k : kMetrics) {
    std::vector<double> f;
    f.reserve(runs.size());
    for (const TConvergeResult* r : runs) f.push_back(Value(r, k));
    const TRichardson est = RichardsonEstimate(h, f);
    out += "  ";
    out += k.name;
    out += ": ";
    if (!est.Valid) {
      out += "no estimate (" + est.Reason + ")\n";
      continue;
    }
    out += "converged " + Text(est.Converged, sep);
    out += std::isinf(est.Order) ? std::string(" (the two finest agree)") : ", order " + Text(est.Order, sep, 3);
    const double d = Value(atDefault, k);
    if (!std::isnan(d)) out += ", error of 40 nodes and 1 us " + Percent(RelativeChange(d, est.Converged), sep) + " %";
    out += '\n';
  }
}

}  // namespace

std::string ConvergeTableHeader(const TTableLayout& layout) { return JumpTableHeader(layout) + ",status"; }

std::string ConvergeTableLine(const TConvergeResult& r, const TTableLayout& layout) {
  return JumpTableLine(r.Row, layout) + "," + (r.Status ? StatusName(*r.Status) : "");
}

std::vector<TConvergeResult> RunConvergence(
    const TConvergeOptions& options, const std::atomic<bool>& stop, const std::string& sep,
    const std::function<void(const TConvergeResult&, std::size_t, std::size_t)>& finished) {
  // Combinations beyond the stable time step are not run: their results
  // would mean nothing.
  std::vector<TResolution> grid, runnable;
  std::vector<std::string> refused;
  std::vector<std::size_t> runnableAt;  // the grid index of each runnable one
  for (TResolution r : ResolutionGrid(options.Nodes, options.TimeSteps)) {
    r.BendLaw = options.Law.BendLaw;
    r.RampWidth = options.Law.RampWidth;
    grid.push_back(r);
    refused.push_back(RefusedResolution(options.Params, r, sep).value_or(""));
    if (refused.back().empty()) {
      runnable.push_back(r);
      runnableAt.push_back(grid.size() - 1);
    }
  }
  const auto resultOf = [&](const TRunOutcome& r, std::size_t i) {
    TConvergeResult result{grid[i], r.Metrics, {}, r.Fault.empty() ? "" : FaultText(r, sep), "", StatusOf(r)};
    if (r.Fault.empty() && r.End == TRunEnd::Cancelled) result.Fault = "interrupted";
    result.Row = result.Status ? StudyJumpRow(r, *result.Status) : JumpRowOf(r);
    return result;
  };
  const std::vector<TRunOutcome> outcomes =
      RunAtResolutions(options.Params, runnable, options.Jobs, stop, [&](const TRunOutcome& r, std::size_t k) {
        if (finished) finished(resultOf(r, runnableAt[k]), k + 1, runnable.size());
      });
  std::vector<TConvergeResult> results;
  std::size_t next = 0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    if (!refused[i].empty()) {
      results.push_back({grid[i], {}, {}, "", refused[i], std::nullopt});
      continue;
    }
    results.push_back(resultOf(outcomes[next++], i));
  }
  return results;
}

std::string ConvergenceReport(const TConvergeOptions& options, const std::vector<TConvergeResult>& results,
                              const std::string& sep) {
  std::vector<int> nodes = options.Nodes;
  std::vector<double> dts = options.TimeSteps;
  std::sort(nodes.begin(), nodes.end());                      // coarse to fine
  std::sort(dts.begin(), dts.end(), std::greater<double>());  // coarse to fine

  std::string out = "nodes\tdt";
  for (const TMetric& k : kMetrics) out += std::string("\t") + k.name;
  for (const TMetric& k : kMetrics) out += std::string("\t") + k.name + "_vs_more_nodes_%";
  for (const TMetric& k : kMetrics) out += std::string("\t") + k.name + "_vs_finer_dt_%";
  out += "\tnote\n";
  for (std::size_t a = 0; a < nodes.size(); ++a) {
    for (std::size_t b = 0; b < dts.size(); ++b) {
      const TConvergeResult* r = Find(results, nodes[a], dts[b]);
      const TConvergeResult* finerNodes = a + 1 < nodes.size() ? Find(results, nodes[a + 1], dts[b]) : nullptr;
      const TConvergeResult* finerDt = b + 1 < dts.size() ? Find(results, nodes[a], dts[b + 1]) : nullptr;
      out += std::to_string(nodes[a]) + '\t' + FormatGeneral(dts[b], sep);
      for (const TMetric& k : kMetrics) out += '\t' + Text(Value(r, k), sep);
      for (const TMetric& k : kMetrics) out += '\t' + Percent(RelativeChange(Value(r, k), Value(finerNodes, k)), sep);
      for (const TMetric& k : kMetrics) out += '\t' + Percent(RelativeChange(Value(r, k), Value(finerDt, k)), sep);
      out += '\t' + (!r ? std::string("missing") : !r->Refused.empty() ? "not run: unstable" : r->Fault) + '\n';
    }
  }

  // Refinement in space at the default step (or the finest there is), and
  // in time at the default node count (or the finest).
  const TConvergeResult* atDefault = Find(results, kDefaultNodes, kDefaultTimeStep);
  const double dtFixed = std::count(dts.begin(), dts.end(), kDefaultTimeStep) ? kDefaultTimeStep : dts.back();
  const int nodesFixed = std::count(nodes.begin(), nodes.end(), kDefaultNodes) ? kDefaultNodes : nodes.back();
  std::vector<double> h;
  std::vector<const TConvergeResult*> runs;
  for (int n : nodes) {
    h.push_back(1.0 / n);
    runs.push_back(Find(results, n, dtFixed));
  }
  out += '\n';
  Estimate(out, ("Richardson in the node count at dt " + FormatGeneral(dtFixed, sep) + " s:").c_str(), h, runs,
           atDefault, sep);
  h.clear();
  runs.clear();
  for (double dt : dts) {
    h.push_back(dt);
    runs.push_back(Find(results, nodesFixed, dt));
  }
  Estimate(out, ("Richardson in the time step at " + std::to_string(nodesFixed) + " nodes:").c_str(), h, runs,
           atDefault, sep);
  return out;
}

int RunConverge(const TConvergeOptions& options, const std::string& sep, const std::atomic<bool>& stop, std::FILE* out,
                std::FILE* err) {
  // The outputs are opened before the runs, and appear whole after them.
  std::optional<TLineSink> table;
  std::optional<TPendingFile> record;
  try {
    if (!options.Table.empty()) table.emplace(options.Table, TSinkKind::Whole, out);
    if (!options.Table.empty() && options.Table != "-") record.emplace(RecordPathFor(options.Table));
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto finished = [&](const TConvergeResult& r, std::size_t done, std::size_t total) {
    const std::string where = "length " + FormatGeneral(options.Params.RingLength, sep) + " m, " +
                              std::to_string(r.Resolution.Nodes) + " nodes, dt " +
                              FormatGeneral(r.Resolution.TimeStep, sep) + " s";
    if (!r.Fault.empty() && r.Fault != "interrupted")
      std::fprintf(err, "ringjump-cli: %s: %s\n", where.c_str(), r.Fault.c_str());
    if (options.Quiet) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(err, "ringjump-cli: %zu/%zu runs done (%s), %ld s elapsed\n", done, total, where.c_str(),
                 std::lround(elapsed));
  };
  std::vector<TConvergeResult> results;
  try {
    results = RunConvergence(options, stop, sep, finished);
    for (const TConvergeResult& r : results)
      if (!r.Refused.empty()) std::fprintf(err, "ringjump-cli: not run: %s\n", r.Refused.c_str());
    const bool interrupted = stop;
    std::size_t faults = 0;
    for (const TConvergeResult& r : results) faults += r.Fault.empty() ? 0 : 1;
    if (interrupted && table) {
      // Half a convergence study is not its table: the old one stays.
      if (options.Table != "-")
        std::fprintf(err, "ringjump-cli: interrupted; %s is left as it was\n", options.Table.c_str());
      table.reset();
      record.reset();
    }
    if (table) {
      table->WriteLine(ConvergeTableHeader(options.Layout));
      for (const TConvergeResult& r : results)
        if (r.Status) table->WriteLine(ConvergeTableLine(r, options.Layout));
      table->Close();
    }
    if (record) {
      TRunRecordInfo info = RecordOfRuns({"ringjump-cli", options.Command}, options.Table, options.Params,
                                         {options.Params.RingLength}, options.Law);
      info.NodeList = options.Nodes;
      info.TimeStepList = options.TimeSteps;
      info.Columns = ColumnNames(options.Layout);
      info.Columns.emplace_back("status");
      info.Files = {options.Table};
      info.Status = faults > 0 && options.FaultIsFailure
                        ? RecordStatus(1, std::to_string(faults) + " of the runs faulted (their rows say how)")
                        : "complete";
      record->Write(RunRecordJson(info));
      record->Commit();
    }
    if (options.Report) {
      WriteOut(out, ConvergenceReport(options, results, sep));
      FlushOut(out);
    }
    if (interrupted) return 130;
    if (faults > 0 && options.FaultIsFailure) return 1;
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace ringjump::cli
