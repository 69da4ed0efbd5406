#include "sweep.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "formats/jump_table.h"
#include "formats/pending_file.h"
#include "formats/run_record.h"
#include "formats/study_table.h"
#include "formats/time_series.h"
#include "output.h"
#include "study/guard.h"
#include "table_out.h"
#include "text/number_text.h"

namespace ringjump::cli {

namespace {

std::string Seconds(double s) { return std::to_string(std::lround(s)) + " s"; }

// Whether a table has a record beside it: a table written to a file.
bool HasRecord(const std::string& table) { return !table.empty() && table != "-"; }

// A line on err now and then while a run goes on, once it has taken a
// second: how far its simulated clock has come.
class TRunProgress {
 public:
  TRunProgress(std::FILE* err, std::string sep) : err_(err), sep_(std::move(sep)) {}
  void operator()(const TModel& m) {
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::seconds(1)) return;
    last_ = now;
    // The press runs with the settling damping on; the release sets the clock to 0.
    if (m.StartPosForceOn)
      std::fprintf(err_, "ringjump-cli: pressing, %s of %s s simulated\n",
                   FormatSignificant(m.SimTime, 3, sep_).c_str(), FormatGeneral(m.PressTime, sep_).c_str());
    else
      std::fprintf(err_, "ringjump-cli: released, %s s simulated since\n",
                   FormatSignificant(m.SimTime, 3, sep_).c_str());
  }

 private:
  std::FILE* err_;
  std::string sep_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_ = start_;
};

}  // namespace

std::string FaultText(const TRunOutcome& run, const std::string& sep) {
  // The press runs with the settling damping on; the release sets the clock to 0.
  return run.Fault + " at simulated time " + FormatGeneral(run.FaultTime, sep) + " s" +
         (run.FaultInPress ? " of the press" : " after the release");
}

int RunSweep(const TSweepOptions& options, const std::string& sep, const std::atomic<bool>& stop, std::FILE* err) {
  std::vector<TParameters> runs;
  for (double length : SweepLengths(options.Plan)) runs.push_back(ParametersAt(options.Plan, length));
  for (const TParameters& run : runs)
    if (const auto refused = RefusedResolution(run, options.Resolution, sep)) return UsageError(err, *refused);

  TMeasureOptions measure;
  measure.Step = options.Step;
  measure.Flight = !options.Table.empty();  // the apex is only for the table
  TSweepRunner runner(JobsAt(runs, options.Resolution, options.AttachedLoad, options.DisForceOn), measure);
  // The threads come first: a sweep that cannot start one leaves the file alone.
  const std::string refused = runner.Start(options.Jobs);
  if (runner.Workers() == 0) {
    std::fprintf(err, "ringjump-cli: cannot start a thread for the runs: %s\n", refused.c_str());
    return 1;
  }
  const std::size_t wanted = std::min<std::size_t>(options.Jobs, runs.size());
  if (runner.Workers() < wanted)
    std::fprintf(err, "ringjump-cli: started %zu of %zu threads (%s); the sweep runs on with those\n", runner.Workers(),
                 wanted, refused.c_str());

  // Every output is opened (and locked) before any is emptied.
  std::optional<TLineSink> file;
  std::optional<TLineSink> table;
  const bool withRecord = HasRecord(options.Table);
  TRunRecordInfo record;
  if (withRecord) {
    record =
        RecordOfSweep({"ringjump-cli", options.Command}, options.Table, options.Plan, options.Jobs, options.Resolution);
    record.LoadAttachedAtStart = options.AttachedLoad;
    record.DisForceOnAtStart = options.DisForceOn;
    record.Columns = ColumnNames(options.Layout);
    if (options.Output != "-") record.Files.push_back(options.Output.string());
    record.Files.push_back(options.Table);
  }
  try {
    file.emplace(options.Output.string(), TSinkKind::Streamed);
    if (!options.Table.empty()) table.emplace(options.Table, TSinkKind::Streamed);
    if (withRecord) TPendingFile(RecordPathFor(options.Table)).Discard();  // can be written
    file->Begin();
    if (table) table->Begin();
    file->WriteLine(MeasurementHeader());
    if (table) table->WriteLine(JumpTableHeader(options.Layout));
    // Beside the table at once: a sweep killed before its end leaves a
    // record that says so ("running").
    if (withRecord) WriteRunRecord(RecordPathFor(options.Table), record);
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  std::string failure;
  std::size_t written = 0, notAtRest = 0;
  while (written < runs.size() && status == 0) {
    // Wake now and then to notice an interrupt even while every run is busy.
    if (stop) runner.Abandon();
    const std::optional<TRunOutcome> run = runner.Next(std::chrono::milliseconds(100));
    if (!run) continue;
    // Rows go out in sweep order, each as soon as it and all before it are done.
    if (!run->Fault.empty()) {
      failure = "run " + std::to_string(written + 1) + " (length " + FormatGeneral(runs[written].RingLength, sep) +
                " m): " + FaultText(*run, sep);
      std::fprintf(err, "ringjump-cli: %s\n", failure.c_str());
      status = 1;
      break;
    }
    if (run->End == TRunEnd::Cancelled) {
      status = 130;  // abandoned by an interrupt
      break;
    }
    try {
      file->WriteLine(MeasurementRow(run->Model, run->Job.Params, RowApex(run->Model, run->End), sep));
      if (table) table->WriteLine(JumpTableLine(JumpRowOf(*run), options.Layout));
      if (run->Metrics.AtRest == 0) ++notAtRest;
      if (const char* why = NoJumpReason(run->Metrics))
        std::fprintf(err, "ringjump-cli: run %zu (length %s m) made no jump: %s\n", written + 1,
                     FormatGeneral(runs[written].RingLength, sep).c_str(), why);
    } catch (const std::exception& e) {
      failure = e.what();
      std::fprintf(err, "ringjump-cli: %s\n", e.what());
      status = 1;
      break;
    }
    ++written;
    if (!options.Quiet) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double left = elapsed / static_cast<double>(written) * static_cast<double>(runs.size() - written);
      std::fprintf(err, "ringjump-cli: %zu/%zu runs done (length %s m), %s elapsed, about %s left\n", written,
                   runs.size(), FormatGeneral(runs[written - 1].RingLength, sep).c_str(), Seconds(elapsed).c_str(),
                   Seconds(left).c_str());
    }
  }
  runner.Abandon();

  try {
    // After a failure the rows so far stay, and no closing line marks the
    // file as complete.
    if (status != 1) {
      file->WriteLine("");
      file->Close();
      if (table) table->Close();
    }
  } catch (const std::exception& e) {
    failure = e.what();
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    status = 1;
  }
  if (withRecord) {
    record.Status = RecordStatus(status, failure);
    record.NotAtRest = notAtRest;
    try {
      WriteRunRecord(RecordPathFor(options.Table), record);
    } catch (const std::exception& e) {
      std::fprintf(err, "ringjump-cli: %s\n", e.what());
      status = status == 0 ? 1 : status;
    }
  }
  if (status == 130) std::fprintf(err, "ringjump-cli: interrupted after %zu of %zu runs\n", written, runs.size());
  return status;
}

int RunSingle(const TRunOptions& options, const std::string& sep, std::FILE* out, std::FILE* err) {
  const TParameters& run = options.Params;
  if (const auto refused = RefusedResolution(run, options.Resolution, sep)) return UsageError(err, *refused);
  // Every output is opened before the run; each appears, whole, only when
  // the run has succeeded.
  std::optional<TLineSink> table, series;
  std::optional<TPendingFile> record;
  try {
    if (!options.Table.empty()) table.emplace(options.Table, TSinkKind::Whole, out);
    if (!options.Trace.empty()) series.emplace(options.Trace, TSinkKind::Whole, out);
    if (HasRecord(options.Table)) record.emplace(RecordPathFor(options.Table));
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }

  TMeasureOptions measure;
  measure.Flight = table.has_value() || series.has_value();
  std::optional<TRunProgress> progress;
  // A run without a flight ends within a second or so: no progress for it.
  if (!options.Quiet && measure.Flight) progress.emplace(err, sep);
  // A stop, or a write error, ends the run at once; a write error is the
  // file's error, not the run's.
  std::atomic<bool> abandon = false;
  bool writeFailed = false;
  std::string writeError;
  measure.Progress = [&](const TModel& m) {
    if (progress) (*progress)(m);
    if (options.Stop && *options.Stop) abandon = true;
  };
  if (series) {
    measure.SamplerEvery = options.Every;
    measure.Sampler = [&](TRunPhase phase, const TModel& m, double sinceStart, double sinceRelease) {
      if (writeFailed) return;
      try {
        // The time series with the user's decimal separator and plain line ends, like `trace`.
        series->Write(TimeSeriesRow(phase, m, sinceStart, sinceRelease, sep) + '\n');
      } catch (const std::runtime_error& e) {  // FileError, OutputError
        writeError = e.what();
        writeFailed = true;
        abandon = true;
      }
    };
  }
  try {
    if (series) series->Write(TimeSeriesHeader() + '\n');
    const TRunOutcome outcome = MeasureRun({run, options.Resolution}, measure, abandon);
    if (writeFailed) throw FileError(writeError);
    if (outcome.End == TRunEnd::Cancelled && outcome.Fault.empty()) {
      std::fprintf(err, "ringjump-cli: interrupted; no file written\n");
      return 130;
    }
    if (!outcome.Fault.empty()) {
      std::fprintf(err, "ringjump-cli: length %s m: %s\n", FormatGeneral(run.RingLength, sep).c_str(),
                   FaultText(outcome, sep).c_str());
      return 1;  // the files stay as they were
    }
    if (const char* why = NoJumpReason(outcome.Metrics))
      std::fprintf(err, "ringjump-cli: length %s m made no jump: %s\n", FormatGeneral(run.RingLength, sep).c_str(),
                   why);
    if (table) {
      // A run that faulted wrote nothing above: its status is one of a run that ended.
      table->WriteLine(HeaderLine(options.Layout));
      table->WriteLine(StudyTableLine(0, outcome, *StatusOf(outcome), options.Layout));
    }
    if (options.Then) {
      const int status = options.Then();
      if (status != 0) return status;
    }
    if (series) series->Close();
    if (table) table->Close();
    if (record) {
      TRunRecordInfo info =
          RecordOfRuns({"ringjump-cli", options.Command}, options.Table, run, {run.RingLength}, options.Resolution);
      info.Status = "complete";
      info.Columns = ColumnNames(options.Layout);
      info.NotAtRest = outcome.Metrics.AtRest == 0 ? 1 : 0;
      info.Files = {options.Table};
      if (!options.Trace.empty() && options.Trace != "-") info.Files.push_back(options.Trace);
      for (const std::string& f : options.AlsoWritten) info.Files.push_back(f);
      record->Write(RunRecordJson(info));
      record->Commit();
    }
    // The row of 1.txt, unless standard output carries a table or a series.
    if (options.PrintRow && options.Table != "-" && options.Trace != "-") {
      WriteOut(out, MeasurementRow(outcome.Model, run, RowApex(outcome.Model, outcome.End), sep) + "\n");
      FlushOut(out);
    }
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace ringjump::cli
