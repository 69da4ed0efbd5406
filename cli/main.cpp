// ringjump-cli: the ring model without a window.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "converge.h"
#include "formats/jump_table.h"
#include "formats/result_file.h"
#include "formats/run_record.h"
#include "options.h"
#include "output.h"
#include "platform/platform.h"
#include "platform/version.h"
#include "plot.h"
#include "sweep.h"
#include "table_out.h"
#include "text/locale_separator.h"
#include "text/number_text.h"
#include "trace.h"

namespace {

using namespace ringjump;
using namespace ringjump::cli;

// The command line as typed, for the record beside a table.
std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = i == 0 ? "ringjump-cli" : argv[i];
    const bool plain = !arg.empty() && arg.find_first_of(" \t\n'\"\\$`*?;&|<>()") == std::string::npos;
    line += (i ? " " : "") + (plain ? arg : "'" + arg + "'");
  }
  return line;
}

// The first stop signal asks the sweep to stop; main reports which it was.
std::atomic<bool> g_stop = false;
std::atomic<int> g_stopSignal = 0;
void OnStop(int signal) {
  g_stopSignal = signal;
  g_stop = true;
}

// Prints a usage error; returns its exit status.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "ringjump-cli: %s\n", message.c_str());
  return 2;
}

// Prints text that was asked for (help, version) to standard output.
int PrintRequested(const std::string& text) {
  try {
    WriteOut(stdout, text);
    FlushOut(stdout);
    return 0;
  } catch (const OutputError& e) {
    std::fprintf(stderr, "ringjump-cli: %s\n", e.what());
    return 1;
  }
}

// The program; main only adds the last resort for an error nothing else
// caught (memory running out, say).
int Main(int argc, char** argv) {
  // Before any file is opened, so that none takes the place of a closed
  // standard stream.
  OpenMissingStandardDescriptors();
  IgnoreFileSizeSignal();
  const std::string sep = UserDecimalSeparator();

  CLI::App app{
      "ringjump-cli: the elastic ring model without a window. Numbers use the decimal "
      "separator of the user's locale (LC_ALL, LC_NUMERIC, LANG)."};
  app.name("ringjump-cli");
  app.require_subcommand(1);
  app.set_version_flag("--version", "", "print the version and the source revision");

  const auto withDefault = [&sep](const std::string& what, double v) { return WithDefault(what, v, sep); };

  TTraceOptions trace;
  CLI::App* traceCmd = app.add_subcommand("trace", "Step one ring and print time, height, vel and est every M steps");
  AddLength(traceCmd, "--length", trace.Params.RingLength, sep,
            withDefault("ring length in m", trace.Params.RingLength));
  AddRunParameters(traceCmd, trace.Params, sep, TWithPress::No);
  traceCmd->add_flag("--load", trace.Load, "attach the load to the top node");
  traceCmd->add_flag("--settle", trace.Settle, "switch the settling damping on");
  traceCmd->add_flag("--disforce", trace.DisForce, "switch the DisForce on");
  AddWhole<std::int64_t>(traceCmd, "--steps", trace.Steps, 0, "number of steps (default 1000000)")->type_name("K");
  AddWhole<std::int64_t>(traceCmd, "--every", trace.Every, 1, "print a row after every M-th step (default 1000)")
      ->type_name("M");
  AddResolution(traceCmd, trace.Resolution, sep);

  TSweepOptions sweep;
  sweep.Jobs = std::max(1u, std::thread::hardware_concurrency());
  CLI::App* sweepCmd = app.add_subcommand("sweep", "Run the measurement sweep over ring lengths into a result file");
  sweepCmd->add_option("-o,--output", sweep.Output, "result file (default 1.txt)")->type_name("FILE");
  AddWhole<unsigned>(sweepCmd, "--jobs", sweep.Jobs, 1, "runs at a time (default: the number of cores)")
      ->type_name("N");
  AddLength(sweepCmd, "--from", sweep.Plan.From, sep, withDefault("first length in m", sweep.Plan.From));
  AddLength(sweepCmd, "--to", sweep.Plan.To, sep,
            withDefault("runs continue while the length is at least this", sweep.Plan.To));
  AddLength(sweepCmd, "--step", sweep.Plan.Step, sep, withDefault("length decrement in m", sweep.Plan.Step));
  AddRunParameters(sweepCmd, sweep.Plan.Params, sep);
  AddResolution(sweepCmd, sweep.Resolution, sep);
  sweepCmd
      ->add_option("--table", sweep.Table,
                   "also write the jump-analysis table (CSV, - for standard output) and its record FILE.json")
      ->type_name("FILE");
  sweepCmd->add_flag("--quiet", sweep.Quiet, "no progress on stderr");

  TRunOptions single;
  CLI::App* runCmd = app.add_subcommand("run", "Run one experiment and print its result row (no header)");
  AddLength(runCmd, "--length", single.Params.RingLength, sep, "ring length in m")->required();
  AddRunParameters(runCmd, single.Params, sep);
  AddResolution(runCmd, single.Resolution, sep);
  runCmd
      ->add_option("--table", single.Table,
                   "write the run's jump-analysis table (CSV, - for standard output) and its record FILE.json")
      ->type_name("FILE");
  runCmd
      ->add_option("--trace", single.Trace,
                   "write the run's time series: press, release and flight to the apex (- for standard output)")
      ->type_name("FILE");
  AddWhole<std::int64_t>(runCmd, "--every", single.Every, 1, "steps between time-series rows (default 100)")
      ->type_name("M");
  TFramesOptions frames;
  AddFramesOptions(*runCmd, frames);

  TPlotOptions plot;
  CLI::App* plotCmd = AddPlotCommand(app, plot);

  TConvergeOptions converge;
  converge.Jobs = sweep.Jobs;
  std::string convergeTable;
  CLI::App* convergeCmd =
      app.add_subcommand("converge", "Run one experiment at every node count and time step and compare the results");
  AddLength(convergeCmd, "--length", converge.Params.RingLength, sep, "ring length in m")->required();
  AddRunParameters(convergeCmd, converge.Params, sep);
  AddResolutionLists(convergeCmd, converge.Nodes, converge.TimeSteps, sep);
  AddWhole<unsigned>(convergeCmd, "--jobs", converge.Jobs, 1, "runs at a time (default: the number of cores)")
      ->type_name("N");
  convergeCmd
      ->add_option("--table", convergeTable, "also write every run's jump-analysis row (CSV) and its record FILE.json")
      ->type_name("FILE");

  try {
    // CLI11 would only say that a command is missing; name the stranger.
    if (argc > 1 && argv[1][0] != '-') app.get_subcommand(argv[1]);
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion&) {
    return PrintRequested("ringjump-cli " + ProgramVersion() + " (revision " + SourceRevision() + ")\n");
  } catch (const CLI::CallForHelp& e) {
    std::ostringstream help;
    app.exit(e, help, help);
    return PrintRequested(help.str());
  } catch (const CLI::CallForAllHelp& e) {
    std::ostringstream help;
    app.exit(e, help, help);
    return PrintRequested(help.str());
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  } catch (const CLI::OptionNotFound&) {
    return UsageError("unknown command '" + std::string(argv[1]) + "'");
  }

  if (traceCmd->parsed()) return RunTrace(trace, sep, stdout, stderr);
  if (runCmd->parsed()) {
    if (single.Table == "-" && single.Trace == "-")
      return UsageError("--table - and --trace - cannot both take standard output");
    single.Command = CommandLine(argc, argv);
    const int status = RunSingle(single, sep, stdout, stderr);
    if (status != 0 || frames.Output.empty()) return status;
    return RunFrames(single.Params, single.Resolution, frames, sep, stderr);
  }
  if (plotCmd && plotCmd->parsed()) return RunPlot(plot, sep, stderr);
  if (convergeCmd->parsed()) {
    CatchStopSignals(OnStop);
    std::vector<TConvergeResult> results;
    try {
      results = RunConvergence(converge, g_stop);
      if (!convergeTable.empty()) {
        TLineSink table(convergeTable);
        table.WriteLine(JumpTableHeader());
        for (const TConvergeResult& r : results)
          if (r.Fault.empty()) table.WriteLine(JumpTableLine(r.Row));
        table.Close();
        if (convergeTable != "-")
          WriteRunRecord(RecordPathFor(convergeTable),
                         RecordOfRuns({"ringjump-cli", CommandLine(argc, argv)}, convergeTable, converge.Params,
                                      {converge.Params.RingLength}, TResolution{}));
      }
      WriteOut(stdout, ConvergenceReport(converge, results, sep));
      FlushOut(stdout);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ringjump-cli: %s\n", e.what());
      return 1;
    }
    if (g_stop) return 128 + g_stopSignal;
    for (const TConvergeResult& r : results)
      if (!r.Fault.empty()) return 1;
    return 0;
  }
  if (sweepCmd->parsed()) {
    if (SweepLengths(sweep.Plan).size() > MaxSweepRuns)
      return UsageError("--from " + FormatGeneral(sweep.Plan.From, sep) + " down to --to " +
                        FormatGeneral(sweep.Plan.To, sep) + " by --step " + FormatGeneral(sweep.Plan.Step, sep) +
                        " takes more than " + std::to_string(MaxSweepRuns) + " runs");
    sweep.Command = CommandLine(argc, argv);
    CatchStopSignals(OnStop);
    const int status = RunSweep(sweep, sep, g_stop, stderr);
    // An interrupted sweep ends as the signal would have ended it.
    return status == 130 && g_stopSignal != 0 ? 128 + g_stopSignal : status;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ringjump-cli: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "ringjump-cli: an unknown error\n");
  }
  return 1;
}
