// ringjump-cli: the ring model without a window.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "converge.h"
#include "formats/jump_table.h"
#include "formats/pending_file.h"
#include "formats/plan_file.h"
#include "formats/result_file.h"
#include "formats/run_record.h"
#include "options.h"
#include "output.h"
#include "platform/platform.h"
#include "platform/version.h"
#include "plot.h"
#include "rerun.h"
#include "study.h"
#include "sweep.h"
#include "table_out.h"
#include "text/locale_separator.h"
#include "text/number_text.h"
#include "trace.h"
#include "validate.h"
#include "video.h"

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

// Adds --video-run K, the run of a study or sweep that --video shows.
void AddVideoRun(CLI::App* command, std::optional<std::size_t>& run, const char* help) {
  command
      ->add_option_function<std::string>(
          "--video-run",
          [&run](const std::string& text) {
            run = ParseWhole<std::size_t>(text);
            if (!run) throw CLI::ValidationError("--video-run", "'" + text + "' is no run number (0, 1, 2, ...)");
          },
          help)
      ->type_name("K");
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
  AddBendLaw(traceCmd, trace.Resolution, sep);

  TSweepOptions sweep;
  sweep.Jobs = UsableCpuCount();
  CLI::App* sweepCmd = app.add_subcommand("sweep", "Run the measurement sweep over ring lengths into a result file");
  sweepCmd->add_option("-o,--output", sweep.Output, "result file (default 1.txt; - for standard output)")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  AddWhole<unsigned>(sweepCmd, "--jobs", sweep.Jobs, 1, "runs at a time (default: the CPUs this process may use)")
      ->type_name("N");
  AddLength(sweepCmd, "--from", sweep.Plan.From, sep, withDefault("first length in m", sweep.Plan.From));
  AddLength(sweepCmd, "--to", sweep.Plan.To, sep,
            withDefault("runs continue while the length is at least this", sweep.Plan.To));
  AddLength(sweepCmd, "--step", sweep.Plan.Step, sep, withDefault("length decrement in m", sweep.Plan.Step));
  AddRunParameters(sweepCmd, sweep.Plan.Params, sep);
  AddResolution(sweepCmd, sweep.Resolution, sep);
  AddBendLaw(sweepCmd, sweep.Resolution, sep);
  sweepCmd
      ->add_option("--table", sweep.Table,
                   "also write the jump-analysis table (CSV, - for standard output) and its record FILE.json")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  sweepCmd->add_flag("--quiet", sweep.Quiet, "no progress on stderr");

  TRunOptions single;
  CLI::App* runCmd = app.add_subcommand("run", "Run one experiment and print its result row (no header)");
  AddLength(runCmd, "--length", single.Params.RingLength, sep, "ring length in m")->required();
  AddRunParameters(runCmd, single.Params, sep);
  AddResolution(runCmd, single.Resolution, sep);
  AddBendLaw(runCmd, single.Resolution, sep);
  runCmd
      ->add_option("--table", single.Table,
                   "write the run's jump-analysis table (CSV, - for standard output) and its record FILE.json")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  runCmd
      ->add_option("--trace", single.Trace,
                   "write the run's time series: press, release and flight to the apex (- for standard output)")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  AddWhole<std::int64_t>(runCmd, "--every", single.Every, 1, "steps between time-series rows (default 100)")
      ->type_name("M");
  runCmd->add_flag("--quiet", single.Quiet, "no progress on stderr");
  TFramesOptions frames;
  AddFramesOptions(*runCmd, frames);
  TVideoOptions video;
  AddVideoOptions(*runCmd, video, sep);

  TPlotOptions plot;
  CLI::App* plotCmd = AddPlotCommand(app, plot);

  TStudyOptions study;
  study.Jobs = sweep.Jobs;
  std::string planFile;
  std::vector<std::string> varied, fixed;
  bool jobsGiven = false;
  CLI::App* studyCmd = app.add_subcommand(
      "study", "Run every combination of the varied parameters, one experiment each, into a table a row a run");
  studyCmd->add_option("plan", planFile, "a plan file (TOML): its table, [set] and [[vary]]")
      ->type_name("PLAN.toml")
      ->check(NonEmptyPath());
  studyCmd
      ->add_option("--vary", varied,
                   "NAME=VALUES, an axis of the plan (the last given changes fastest): a list (bend=0.05,0.1), a "
                   "range (length=1.195:0.32:-0.025), a log range (dissip=100:5000:log10 or 100:5000:log:8) or "
                   "length=sweep; NAME is length, bend, dissip, weight, mode (load, disforce), nodes, dt, load or "
                   "disforce (on, off)")
      ->type_name("NAME=VALUES");
  TResolution studyLaw;
  AddBendLaw(studyCmd, studyLaw, sep);
  studyCmd->add_option("--set", fixed, "NAME=VALUE, a parameter every run has (default: the measurement's)")
      ->type_name("NAME=VALUE");
  studyCmd->add_option("--table", study.Table, "the study's table (CSV); its record goes beside it as .json")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  AddWhole<unsigned>(studyCmd, "--jobs", study.Jobs, 1, "runs at a time (default: the CPUs this process may use)")
      ->type_name("N")
      ->each([&jobsGiven](const std::string&) { jobsGiven = true; });
  studyCmd->add_flag("--quiet", study.Quiet, "no progress on stderr");
  studyCmd->add_flag("--resume", study.Resume,
                     "go on with the runs the table is missing (the record beside it must hold the same plan)");
  studyCmd
      ->add_option_function<std::string>(
          "--shard",
          [&study](const std::string& text) {
            const std::optional<TShard> shard = ParseShard(text);
            if (!shard) throw CLI::ValidationError("--shard must be K/N with 1 <= K <= N");
            study.Shard = *shard;
          },
          "run only the runs whose index is K-1 modulo N (merge joins the shards' tables)")
      ->type_name("K/N");

  TVideoOptions studyVideo;
  std::optional<std::size_t> studyVideoRun;
  if (VideoAvailable()) {
    AddVideoOptions(*studyCmd, studyVideo, sep);
    AddVideoRun(studyCmd, studyVideoRun, "the run (the table's run column) that --video shows, after the study");
  }

  TMergeOptions merge;
  CLI::App* mergeCmd =
      app.add_subcommand("merge", "Join the tables of a study's shards (study --shard) into the study's table");
  mergeCmd->add_option("output", merge.Output, "the study's table (CSV)")
      ->required()
      ->type_name("OUT.csv")
      ->check(NonEmptyPath());
  mergeCmd->add_option("shards", merge.Shards, "the shards' tables, their records beside them")
      ->required()
      ->type_name("SHARD.csv")
      ->check(NonEmptyPath());

  TRerunOptions rerun;
  rerun.Jobs = sweep.Jobs;
  CLI::App* rerunCmd =
      app.add_subcommand("rerun", "Run again what a record describes (run, sweep, converge, study) into a new table");
  rerunCmd->add_option("record", rerun.Record, "the record (JSON) beside a table")
      ->required()
      ->type_name("RECORD.json")
      ->check(NonEmptyPath());
  rerunCmd->add_option("--table", rerun.Table, "the new table (default: the recorded one's name with -rerun)")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  rerunCmd->add_flag("--check", rerun.Check, "compare the new table with the recorded one, byte for byte");
  AddWhole<unsigned>(rerunCmd, "--jobs", rerun.Jobs, 1, "runs at a time (default: the CPUs this process may use)")
      ->type_name("N");
  rerunCmd->add_flag("--quiet", rerun.Quiet, "no progress on stderr");
  TVideoOptions rerunVideo;
  std::optional<std::size_t> rerunVideoRun;
  if (VideoAvailable()) {
    AddVideoOptions(*rerunCmd, rerunVideo, sep);
    AddVideoRun(rerunCmd, rerunVideoRun,
                "the run of a recorded sweep or study (counted from 0, a study table's run column) that --video "
                "shows");
  }

  TConvergeOptions converge;
  converge.Jobs = sweep.Jobs;
  CLI::App* convergeCmd =
      app.add_subcommand("converge", "Run one experiment at every node count and time step and compare the results");
  AddLength(convergeCmd, "--length", converge.Params.RingLength, sep, "ring length in m")->required();
  AddRunParameters(convergeCmd, converge.Params, sep);
  AddResolutionLists(convergeCmd, converge.Nodes, converge.TimeSteps, sep);
  AddBendLaw(convergeCmd, converge.Law, sep);
  AddWhole<unsigned>(convergeCmd, "--jobs", converge.Jobs, 1, "runs at a time (default: the CPUs this process may use)")
      ->type_name("N");
  convergeCmd
      ->add_option("--table", converge.Table, "also write every run's jump-analysis row (CSV) and its record FILE.json")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  convergeCmd->add_flag("--quiet", converge.Quiet, "no progress on stderr");

  TValidationOptions validate;
  CLI::App* validateCmd = app.add_subcommand(
      "validate", "Measure the ring's flexural frequencies and compression beside the ring theories");
  AddLength(validateCmd, "--length", validate.Params.RingLength, sep,
            withDefault("ring length in m", validate.Params.RingLength));
  AddDecimal(validateCmd, "--bend", validate.Params.BendCoeff, sep,
             withDefault("bending coefficient in N m", validate.Params.BendCoeff));
  AddNodeList(validateCmd, validate.Nodes, sep);
  bool validateQuiet = false;
  validateCmd->add_flag("--quiet", validateQuiet, "no progress on stderr");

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
  if (studyCmd->parsed()) {
    try {
      if (!planFile.empty()) {
        TPlanFile file = ReadPlanFile(planFile);
        study.Plan = std::move(file.Plan);
        // The command line's table and jobs win over the file's.
        if (study.Table.empty()) study.Table = file.Table;
        if (file.Jobs && !jobsGiven) study.Jobs = *file.Jobs;
      }
      for (const std::string& assignment : fixed) FixParameter(study.Plan, assignment, sep);
      for (const std::string& assignment : varied) AddAxis(study.Plan, assignment, sep);
      if (studyCmd->count("--bend-law") > 0)
        FixParameter(study.Plan, TParam::BendLaw, static_cast<double>(studyLaw.BendLaw));
      if (studyCmd->count("--ramp-width") > 0) FixParameter(study.Plan, TParam::RampWidth, studyLaw.RampWidth);
      CheckPlan(study.Plan);
    } catch (const PlanError& e) {
      return UsageError(e.what());
    }
    if (study.Table.empty()) return UsageError("study: --table (or table in the plan file) names the study's table");
    if (study.Table == "-") return UsageError("study: --table must name a file (the study resumes from it)");
    study.Command = CommandLine(argc, argv);
    const bool withVideo = !studyVideo.Output.empty();
    if (withVideo != studyVideoRun.has_value())
      return UsageError(withVideo ? "study: --video needs --video-run K, the run it shows"
                                  : "study: --video-run needs --video, the video's file");
    if (withVideo) {
      if (*studyVideoRun >= study.Plan.Runs())
        return UsageError("study: --video-run " + std::to_string(*studyVideoRun) + ": the plan's runs are 0 to " +
                          std::to_string(study.Plan.Runs() - 1));
      if (const std::string problem = VideoOptionsProblem(studyVideo); !problem.empty()) return UsageError(problem);
      if (CheckVideoOutput(studyVideo, stderr) != 0) return 1;
      studyVideo.Quiet = study.Quiet;
    }
    CatchStopSignals(OnStop);
    int status = RunStudy(study, g_stop, stderr);
    // The chosen run once more, drawn, once the study's table is complete.
    if (status == 0 && withVideo) status = RunVideo(study.Plan.Run(*studyVideoRun), studyVideo, sep, &g_stop, stderr);
    return status == 130 && g_stopSignal != 0 ? 128 + g_stopSignal : status;
  }
  if (mergeCmd->parsed()) {
    merge.Command = CommandLine(argc, argv);
    return RunMerge(merge, stderr);
  }
  if (rerunCmd->parsed()) {
    rerun.Command = CommandLine(argc, argv);
    if (rerunVideoRun && rerunVideo.Output.empty()) return UsageError("rerun: --video-run needs --video");
    if (!rerunVideo.Output.empty()) {
      // The recorded run drawn into a video, instead of a new table.
      if (rerun.Check || !rerun.Table.empty())
        return UsageError("rerun: --video makes the video alone: no --table or --check with it");
      std::optional<TRunJob> job;
      std::string problem;
      try {
        job = RecordedRun(rerun.Record, rerunVideoRun, problem);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "ringjump-cli: rerun: %s\n", e.what());
        return 2;
      }
      if (!job) return UsageError("rerun: " + problem);
      if (const std::string bad = VideoOptionsProblem(rerunVideo); !bad.empty()) return UsageError(bad);
      if (CheckVideoOutput(rerunVideo, stderr) != 0) return 1;
      rerunVideo.Quiet = rerun.Quiet;
      CatchStopSignals(OnStop);
      const int status = RunVideo(*job, rerunVideo, sep, &g_stop, stderr);
      return status == 130 && g_stopSignal != 0 ? 128 + g_stopSignal : status;
    }
    CatchStopSignals(OnStop);
    const int status = RunRerun(rerun, sep, g_stop, stdout, stderr);
    return status == 130 && g_stopSignal != 0 ? 128 + g_stopSignal : status;
  }
  if (runCmd->parsed()) {
    if (single.Table == "-" && single.Trace == "-")
      return UsageError("--table - and --trace - cannot both take standard output");
    single.Command = CommandLine(argc, argv);
    if (!frames.Output.empty()) {
      try {
        TPendingFile(frames.Output).Discard();  // can be written, before the run rather than after it
      } catch (const FileError& e) {
        std::fprintf(stderr, "ringjump-cli: %s\n", e.what());
        return 1;
      }
      single.Then = [&] { return RunFrames(single.Params, single.Resolution, frames, sep, stderr); };
      single.AlsoWritten = {frames.Output};
    }
    if (!video.Output.empty()) {
      if (const std::string problem = VideoOptionsProblem(video); !problem.empty()) return UsageError(problem);
      if (CheckVideoOutput(video, stderr) != 0) return 1;
      video.Quiet = single.Quiet;
      // After the frame strip, if any: the video is the last file made.
      single.Then = [&, strip = single.Then] {
        if (strip)
          if (const int status = strip(); status != 0) return status;
        return RunVideo(TRunJob{single.Params, single.Resolution}, video, sep, &g_stop, stderr);
      };
      single.AlsoWritten.push_back(video.Output);
    }
    single.Stop = &g_stop;
    CatchStopSignals(OnStop);
    const int status = RunSingle(single, sep, stdout, stderr);
    return status == 130 && g_stopSignal != 0 ? 128 + g_stopSignal : status;
  }
  if (plotCmd && plotCmd->parsed()) return RunPlot(plot, sep, stderr);
  if (validateCmd->parsed()) return RunValidate(validate, sep, stdout, stderr, validateQuiet);
  if (convergeCmd->parsed()) {
    converge.Command = CommandLine(argc, argv);
    CatchStopSignals(OnStop);
    const int status = RunConverge(converge, sep, g_stop, stdout, stderr);
    return status == 130 && g_stopSignal != 0 ? 128 + g_stopSignal : status;
  }
  if (sweepCmd->parsed()) {
    if (sweep.Output == "-" && sweep.Table == "-")
      return UsageError("-o - and --table - cannot both take standard output");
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
