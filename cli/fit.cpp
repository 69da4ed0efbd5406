#include "fit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "formats/delimited.h"
#include "formats/pending_file.h"
#include "formats/result_file.h"
#include "output.h"
#include "platform/version.h"
#include "study/plan.h"
#include "text/number_text.h"

namespace ringjump::cli {

namespace {

namespace fs = std::filesystem;

// A fit's record and the measurements it is made of.
struct TFitSetup {
  TFitRecord Record;
  TMeasuredData Data;
};

// "NAME=TEXT" as its parameter and its text.
std::pair<TParam, std::string> Assignment(const std::string& option, const std::string& assignment) {
  const std::size_t at = assignment.find('=');
  if (at == std::string::npos) throw PlanError(option + ": " + Quoted(assignment) + " is not NAME=VALUE");
  const std::string name = assignment.substr(0, at);
  const std::optional<TParam> p = ParamNamed(name);
  if (!p) throw PlanError(option + ": " + Quoted(name) + " is no parameter (" + ParameterNames() + ")");
  return {*p, assignment.substr(at + 1)};
}

double ValueOf(const std::string& option, TParam p, const std::string& text, const std::string& sep) {
  try {
    const double v = ParseValue(p, text, sep);
    CheckValue(p, v);
    return v;
  } catch (const PlanError& e) {
    throw PlanError(option + ": " + e.what());
  }
}

TFitSetup SetupOf(const TFitOptions& o, const std::string& text, const std::string& sep) {
  TFitSetup s;
  s.Data = ParseMeasured(o.Measured, text, o.Column, o.Sigma);
  TFitRequest q;
  q.MeasuredColumn = o.Column;
  q.SigmaColumn = o.Sigma;
  q.Result = o.As;
  q.MaxIterations = o.MaxIterations;
  for (const std::string& assignment : o.Set) FixParameter(q.Fixed, assignment, sep);
  for (const std::string& assignment : o.Free) {
    const auto [p, text] = Assignment("--free", assignment);
    const std::string name = InfoOf(p).Name;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) throw PlanError("--free " + Quoted(assignment) + " is not NAME=LO:HI");
    q.Free.push_back({p, ValueOf("--free " + name, p, text.substr(0, colon), sep),
                      ValueOf("--free " + name, p, text.substr(colon + 1), sep)});
  }
  for (const std::string& assignment : o.Start) {
    const auto [p, text] = Assignment("--start", assignment);
    q.Start.emplace_back(p, ValueOf("--start " + std::string(InfoOf(p).Name), p, text, sep));
  }
  s.Record = FitRecordFor(s.Data, q);
  s.Record.MeasuredSha256 = Sha256Hex(text);
  return s;
}

// The measured file's path from the record's folder, as the record names it.
std::string FromRecord(const fs::path& measured, const fs::path& record) {
  std::error_code ec;
  const fs::path from = fs::absolute(record, ec).parent_path();
  const fs::path to = fs::absolute(measured, ec);
  const fs::path relative = to.lexically_proximate(from);
  return relative.empty() ? measured.string() : relative.generic_string();
}

std::string Shown(double v, const std::string& sep) {
  return std::isfinite(v) ? FormatSignificant(v, 6, sep) : std::string("-");
}

// The best values with their errors, and how the fit ended.
std::string Report(const TFitRecord& r, const std::string& sep) {
  const TFitResult& f = *r.Fit;
  std::string text;
  for (std::size_t j = 0; j < r.Free.size(); ++j) {
    const TParamInfo& info = InfoOf(r.Free[j].Param);
    // Appended piece by piece: GCC 12 warns wrongly about a chain of + here.
    const std::string unit = *info.Unit ? std::string(" ") + info.Unit : std::string();
    std::string line = std::string(info.Name) + " " + Shown(f.Best[j], sep);
    if (std::isfinite(f.StdError[j])) {
      const double low = f.Best[j] - f.IntervalFactor * f.StdError[j];
      const double high = f.Best[j] + f.IntervalFactor * f.StdError[j];
      line += " +- ";
      line += Shown(f.StdError[j], sep);
      line += unit;
      line += "  (95 %: " + Shown(low, sep) + " to " + Shown(high, sep);
      line += unit;
      line += ')';
      // A linear estimate that passes the bounds says little but "not pinned down".
      if (low < r.Free[j].Low || high > r.Free[j].High) line += ", wider than the bounds";
    } else {
      line += unit;
      line += " (no standard error)";
    }
    text += line;
    text += '\n';
  }
  text += "chi^2 " + Shown(f.Chi2, sep) + " with " + std::to_string(f.Dof) + " degrees of freedom (reduced " +
          Shown(f.ReducedChi2, sep) + "); " + FitStatusName(f.Status) + (f.Why.empty() ? "" : " (" + f.Why + ")") +
          " after " + std::to_string(f.Iterations) + " iterations and " + std::to_string(f.ModelRuns) + " runs";
  if (!f.Failed.empty()) text += "; " + std::to_string(f.Failed.size()) + " runs gave no value (the record lists them)";
  if (f.PValue < kPoorFit)
    text += "\nthe model misses the measurements by more than their sigmas (p = " + Shown(f.PValue, sep) +
            "): the intervals hold only as far as the model is right";
  return text + "\n";
}

// Fits the setup's problem and writes its files: `measuredPath` is the file
// as read, `table` the table to write.
int FitAndWrite(TFitSetup& s, const std::string& measuredPath, const std::string& table, unsigned jobs, bool quiet,
                const std::string& command, const std::string& sep, const std::atomic<bool>& stop, std::FILE* out,
                std::FILE* err) {
  TFitRecord& r = s.Record;
  const TFitProblem problem = ProblemOf(r, s.Data);
  try {
    CheckFitProblem(problem);
  } catch (const FitError& e) {
    return UsageError(err, std::string("fit: ") + e.what());
  }
  const std::string recordPath = RecordPathFor(table).string();
  if (const auto twice = OneFileTwice(
          {{"--table", table}, {"the record of --table", recordPath}, {"the measured file", measuredPath, true}}))
    return UsageError(err, "fit: " + *twice);
  r.Source = {"ringjump-cli", command};
  r.Version = ProgramVersion();
  r.Revision = SourceRevision();
  r.Table = fs::path(table).filename().string();
  r.Files = {table};
  r.Measured = FromRecord(measuredPath, recordPath);
  std::optional<TPendingFile> tableFile, recordFile;
  try {
    // Both can be written, before the runs.
    tableFile.emplace(table);
    recordFile.emplace(recordPath);
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }

  ringjump::TFitOptions options;
  options.Jobs = jobs;
  options.MaxIterations = r.MaxIterations;
  options.Stop = &stop;
  const auto start = std::chrono::steady_clock::now();
  if (!quiet)
    options.Progress = [&](const TFitProgress& p) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(err, "ringjump-cli: fit: iteration %d, chi^2 %s, %zu runs, %s s\n", p.Iteration,
                   Shown(2 * p.Cost, sep).c_str(), p.ModelRuns, FormatSignificant(elapsed, 3, sep).c_str());
    };
  r.Fit = Fit(problem, options);
  const TFitResult& f = *r.Fit;
  const int status = f.Status == TFitStatus::Interrupted ? 130 : f.Status == TFitStatus::Failed ? 1 : 0;
  r.Status = RecordStatus(status, f.Why);
  try {
    std::string text = FitTableHeader(r) + "\r\n";
    for (std::size_t row = 0; row < problem.Rows.size(); ++row)
      text += FitTableLine(r, problem, row, s.Data.Lines[row], s.Data.Values[row]) + "\r\n";
    tableFile->Write(text);
    recordFile->Write(FitRecordJson(r));
    tableFile->Commit();
    recordFile->Commit();
    if (out) {  // none when a rerun checks the table instead
      WriteOut(out, Report(r, sep));
      FlushOut(out);
    }
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  if (f.Status == TFitStatus::NotIdentifiable)
    std::fprintf(err, "ringjump-cli: fit: not identifiable: %s\n", f.Why.c_str());
  if (status == 130)
    std::fprintf(err, "ringjump-cli: fit interrupted: the best point so far is in %s\n", table.c_str());
  return status;
}

}  // namespace

TFitRecord FitRecordOf(const TFitOptions& options, const std::string& measuredText, const std::string& sep) {
  return SetupOf(options, measuredText, sep).Record;
}

int RunFit(const TFitOptions& o, const std::string& sep, const std::atomic<bool>& stop, std::FILE* out,
           std::FILE* err) {
  TFitSetup s;
  try {
    s = SetupOf(o, ReadFileText(o.Measured), sep);
  } catch (const InputError& e) {
    return UsageError(err, std::string("fit: ") + e.what());
  } catch (const PlanError& e) {
    return UsageError(err, std::string("fit: ") + e.what());
  } catch (const FitError& e) {
    return UsageError(err, std::string("fit: ") + e.what());
  }
  return FitAndWrite(s, o.Measured, o.Table, o.Jobs, o.Quiet, o.Command, sep, stop, out, err);
}

int RerunFit(const TFitRecord& record, const fs::path& recordPath, const std::string& table, unsigned jobs, bool quiet,
             const std::string& command, const std::string& sep, const std::atomic<bool>& stop, std::FILE* out,
             std::FILE* err) {
  TFitSetup s;
  s.Record = record;
  const fs::path measured = recordPath.parent_path() / record.Measured;
  try {
    const std::string text = ReadFileText(measured);
    if (Sha256Hex(text) != record.MeasuredSha256)
      return UsageError(err, "rerun: " + measured.string() +
                                 " is not the measured file the fit was made of (its SHA-256 differs from the "
                                 "record's)");
    s.Data = ParseMeasured(measured, text, record.MeasuredColumn, record.SigmaColumn);
  } catch (const InputError& e) {
    return UsageError(err, std::string("rerun: ") + e.what());
  }
  if (s.Data.Varied != record.Varied)
    return UsageError(err, "rerun: " + measured.string() + " varies other parameters than the record says");
  return FitAndWrite(s, measured.string(), table, jobs, quiet, command, sep, stop, out, err);
}

}  // namespace ringjump::cli
