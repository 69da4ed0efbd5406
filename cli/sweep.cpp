#include "sweep.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "formats/jump_table.h"
#include "formats/run_record.h"
#include "formats/time_series.h"
#include "output.h"
#include "study/guard.h"
#include "table_out.h"
#include "text/number_text.h"

namespace ringjump::cli {

namespace {

std::string Seconds(double s) { return std::to_string(std::lround(s)) + " s"; }

// Writes the record beside a table written to a file.
void WriteRecord(const std::string& table, const TRunRecordInfo& info) {
  if (table.empty() || table == "-") return;
  WriteRunRecord(RecordPathFor(table), info);
}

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

  std::optional<TMeasureFile> file;
  std::optional<TLineSink> table;
  try {
    file.emplace(options.Output);
    file->WriteLine(MeasurementHeader());
    if (!options.Table.empty()) {
      table.emplace(options.Table);
      table->WriteLine(JumpTableHeader());
      TRunRecordInfo record = RecordOfSweep({"ringjump-cli", options.Command}, options.Table, options.Plan,
                                            options.Jobs, options.Resolution);
      record.LoadAttachedAtStart = options.AttachedLoad;
      record.DisForceOnAtStart = options.DisForceOn;
      WriteRecord(options.Table, record);
    }
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  std::size_t written = 0;
  while (written < runs.size() && status == 0) {
    // Wake now and then to notice an interrupt even while every run is busy.
    if (stop) runner.Abandon();
    const std::optional<TRunOutcome> run = runner.Next(std::chrono::milliseconds(100));
    if (!run) continue;
    // Rows go out in sweep order, each as soon as it and all before it are done.
    if (!run->Fault.empty()) {
      std::fprintf(err, "ringjump-cli: run %zu (length %s m): %s\n", written + 1,
                   FormatGeneral(runs[written].RingLength, sep).c_str(), FaultText(*run, sep).c_str());
      status = 1;
      break;
    }
    if (run->End == TRunEnd::Cancelled) {
      status = 130;  // abandoned by an interrupt
      break;
    }
    try {
      file->WriteLine(MeasurementRow(run->Model, run->Params, RowApex(run->Model, run->End), sep));
      if (table) table->WriteLine(JumpTableLine(JumpRowOf(run->Model, run->Params, run->Metrics)));
      if (const char* why = NoJumpReason(run->Metrics))
        std::fprintf(err, "ringjump-cli: run %zu (length %s m) made no jump: %s\n", written + 1,
                     FormatGeneral(runs[written].RingLength, sep).c_str(), why);
    } catch (const std::exception& e) {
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

  if (status == 1) return 1;  // the rows so far stay; no closing line marks the file as cut short
  try {
    file->WriteLine("");
    file->Close();
    if (table) table->Close();
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  if (status == 130) std::fprintf(err, "ringjump-cli: interrupted after %zu of %zu runs\n", written, runs.size());
  return status;
}

int RunSingle(const TRunOptions& options, const std::string& sep, std::FILE* out, std::FILE* err) {
  const TParameters& run = options.Params;
  if (const auto refused = RefusedResolution(run, options.Resolution, sep)) return UsageError(err, *refused);
  try {
    std::optional<TLineSink> table;
    if (!options.Table.empty()) {
      table.emplace(options.Table, out);
      WriteRecord(options.Table, RecordOfRuns({"ringjump-cli", options.Command}, options.Table, run, {run.RingLength},
                                              options.Resolution));
    }
    // The time series, streamed as the run goes, with the user's decimal
    // separator and plain line ends, like `trace`.
    std::FILE* series = nullptr;
    if (options.Trace == "-") {
      series = out;
    } else if (!options.Trace.empty()) {
      series = std::fopen(options.Trace.c_str(), "wb");
      if (!series) throw FileError("Cannot create '" + options.Trace + "': " + std::strerror(errno));
    }
    const auto closeSeries = [&] {
      if (series && series != out && std::fclose(series) != 0)
        throw FileError("Cannot write '" + options.Trace + "': " + std::strerror(errno));
      series = nullptr;
    };
    try {
      TMeasureOptions measure;
      measure.Flight = table.has_value() || series;
      if (series) {
        WriteOut(series, TimeSeriesHeader() + '\n');
        measure.SamplerEvery = options.Every;
        measure.Sampler = [&](TRunPhase phase, const TModel& m, double sinceStart, double sinceRelease) {
          WriteOut(series, TimeSeriesRow(phase, m, sinceStart, sinceRelease, sep) + '\n');
        };
      }
      const std::atomic<bool> never = false;
      const TRunOutcome outcome = MeasureRun({run, options.Resolution}, measure, never);
      if (!outcome.Fault.empty()) {
        std::fprintf(err, "ringjump-cli: length %s m: %s\n", FormatGeneral(run.RingLength, sep).c_str(),
                     FaultText(outcome, sep).c_str());
        if (series) FlushOut(series);
        closeSeries();
        return 1;
      }
      if (series) FlushOut(series);
      closeSeries();
      if (const char* why = NoJumpReason(outcome.Metrics))
        std::fprintf(err, "ringjump-cli: length %s m made no jump: %s\n", FormatGeneral(run.RingLength, sep).c_str(),
                     why);
      if (table) {
        table->WriteLine(JumpTableHeader());
        table->WriteLine(JumpTableLine(JumpRowOf(outcome.Model, run, outcome.Metrics)));
        table->Close();
      }
      // The row of 1.txt, unless standard output carries a table or a series.
      if (options.PrintRow && options.Table != "-" && options.Trace != "-") {
        WriteOut(out, MeasurementRow(outcome.Model, run, RowApex(outcome.Model, outcome.End), sep) + "\n");
        FlushOut(out);
      }
    } catch (...) {
      if (series && series != out) std::fclose(series);
      throw;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
}

}  // namespace ringjump::cli
