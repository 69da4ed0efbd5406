#include "sweep.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "common/jump_table.h"
#include "common/number_text.h"
#include "common/run_record.h"
#include "common/time_series.h"
#include "common/version.h"
#include "model/arith/fault.h"
#include "output.h"
#include "table_out.h"

namespace ringjump::cli {

namespace {

std::string Seconds(double s) { return std::to_string(static_cast<long>(s + 0.5)) + " s"; }

// The record beside a table written to a file.
void WriteRecord(const std::string& table, const RecordSource& source, const std::vector<TRunArgs>& runs,
                 std::vector<std::pair<std::string, double>> arguments, TResolution resolution) {
  if (table.empty() || table == "-") return;
  TRunRecordInfo info;
  info.Program = "ringjump-cli";
  info.Version = ProgramVersion();
  info.Revision = SourceRevision();
  info.Command = source.command;
  info.Arguments = std::move(arguments);
  for (const TRunArgs& a : runs) info.Lengths.push_back(a.length);
  info.Resolution = resolution;
  info.Table = std::filesystem::path(table).filename().string();
  WriteRunRecord(RecordPathFor(table), info);
}

std::vector<std::pair<std::string, double>> RunArguments(const TRunArgs& a) {
  return {{"bend_n_m", a.bend}, {"dissip_pa_s", a.damp}, {"weight_kg", a.weight}, {"mode", a.mode}};
}

}  // namespace

std::string FaultText(const TRunOutcome& run, const std::string& sep) {
  // The press runs with the settling damping on; the release sets the clock to 0.
  return run.Fault + " at simulated time " + FormatGeneral(run.FaultTime, sep) + " s" +
         (run.FaultInPress ? " of the press" : " after the release");
}

std::string MeasureOne(const TRunArgs& args, const std::string& sep, const std::atomic<bool>& stop,
                       TStepFunction step) {
  TMeasureOptions options;
  options.Step = step;
  options.Flight = false;  // the row needs nothing after the lift-off
  const TRunOutcome run = MeasureRun(args, options, stop);
  if (!run.Fault.empty()) throw ArithmeticError(FaultText(run, sep));
  if (run.End == TRunEnd::Cancelled) return {};
  // The window draws once more before the row; that draw recomputes the
  // observables on the same state, so the apex at lift-off stands as it is.
  return MeasurementRow(run.Model, args, RowApex(run.Model, run.End), sep);
}

int RunSweep(const SweepOptions& options, const std::string& sep, const std::atomic<bool>& stop, std::FILE* err) {
  std::vector<TRunArgs> runs;
  for (double length : SweepLengths(options.plan)) runs.push_back(RunArgsFor(options.plan, length));

  TMeasureOptions measure;
  measure.Step = options.step;
  measure.Flight = !options.table.empty();  // the apex is only for the table
  TSweepRunner runner(JobsAt(runs, options.resolution), measure);
  // The threads come first: a sweep that cannot start one leaves the file alone.
  const std::string refused = runner.Start(options.jobs);
  if (runner.Workers() == 0) {
    std::fprintf(err, "ringjump-cli: cannot start a thread for the runs: %s\n", refused.c_str());
    return 1;
  }
  const std::size_t wanted = std::min<std::size_t>(options.jobs, runs.size());
  if (runner.Workers() < wanted)
    std::fprintf(err, "ringjump-cli: started %zu of %zu threads (%s); the sweep runs on with those\n",
                 runner.Workers(), wanted, refused.c_str());

  std::optional<TMeasureFile> file;
  std::optional<TLineSink> table;
  try {
    file.emplace(options.output);
    file->WriteLine(MeasurementHeader());
    if (!options.table.empty()) {
      table.emplace(options.table);
      table->WriteLine(JumpTableHeader());
      TRunArgs first = runs.front();
      WriteRecord(options.table, options.source, runs,
                  {{"from_m", options.plan.from},
                   {"to_m", options.plan.to},
                   {"step_m", options.plan.step},
                   {"bend_n_m", first.bend},
                   {"dissip_pa_s", first.damp},
                   {"weight_kg", first.weight},
                   {"mode", first.mode},
                   {"jobs", static_cast<double>(options.jobs)}},
                  options.resolution);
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
                   FormatGeneral(runs[written].length, sep).c_str(), FaultText(*run, sep).c_str());
      status = 1;
      break;
    }
    if (run->End == TRunEnd::Cancelled) {
      status = 130;  // abandoned by an interrupt
      break;
    }
    try {
      file->WriteLine(MeasurementRow(run->Model, run->Args, RowApex(run->Model, run->End), sep));
      if (table) table->WriteLine(JumpTableLine(JumpRowOf(run->Model, run->Args, run->Metrics)));
    } catch (const std::exception& e) {
      std::fprintf(err, "ringjump-cli: %s\n", e.what());
      status = 1;
      break;
    }
    ++written;
    if (!options.quiet) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double left = elapsed / static_cast<double>(written) * static_cast<double>(runs.size() - written);
      std::fprintf(err, "ringjump-cli: %zu/%zu runs done (length %s m), %s elapsed, about %s left\n", written,
                   runs.size(), FormatGeneral(runs[written - 1].length, sep).c_str(), Seconds(elapsed).c_str(),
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

int RunSingle(const SingleOptions& options, const std::string& sep, std::FILE* out, std::FILE* err) {
  const TRunArgs& args = options.args;
  try {
    std::optional<TLineSink> table;
    if (!options.table.empty()) {
      table.emplace(options.table, out);
      WriteRecord(options.table, options.source, {args}, RunArguments(args), options.resolution);
    }
    // The time series, streamed as the run goes, with the user's decimal
    // separator and plain line ends, like `trace`.
    std::FILE* series = nullptr;
    if (options.trace == "-") {
      series = out;
    } else if (!options.trace.empty()) {
      series = std::fopen(options.trace.c_str(), "wb");
      if (!series) throw FileError("Cannot create '" + options.trace + "': " + std::strerror(errno));
    }
    const auto closeSeries = [&] {
      if (series && series != out && std::fclose(series) != 0)
        throw FileError("Cannot write '" + options.trace + "': " + std::strerror(errno));
      series = nullptr;
    };
    try {
      TMeasureOptions measure;
      measure.Flight = table.has_value() || series;
      if (series) {
        WriteOut(series, TimeSeriesHeader() + '\n');
        measure.SamplerEvery = options.every;
        measure.Sampler = [&](TRunPhase phase, const TModel& m, double sinceStart, double sinceRelease) {
          WriteOut(series, TimeSeriesRow(phase, m, sinceStart, sinceRelease, sep) + '\n');
        };
      }
      const std::atomic<bool> never = false;
      measure.Resolution = options.resolution;
      const TRunOutcome run = MeasureRun(args, measure, never);
      if (!run.Fault.empty()) {
        std::fprintf(err, "ringjump-cli: length %s m: %s\n", FormatGeneral(args.length, sep).c_str(),
                     FaultText(run, sep).c_str());
        if (series) FlushOut(series);
        closeSeries();
        return 1;
      }
      if (series) FlushOut(series);
      closeSeries();
      if (table) {
        table->WriteLine(JumpTableHeader());
        table->WriteLine(JumpTableLine(JumpRowOf(run.Model, args, run.Metrics)));
        table->Close();
      }
      // The row of 1.txt, unless standard output carries a table or a series.
      if (options.table != "-" && options.trace != "-") {
        WriteOut(out, MeasurementRow(run.Model, args, RowApex(run.Model, run.End), sep) + "\n");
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
