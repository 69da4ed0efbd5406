// run: one experiment, its row of 1.txt, and whatever else it is asked to
// write (its table, time series, frame strip, video).
#include <cstdio>
#include <memory>
#include <string>

#include "command.h"
#include "options.h"
#include "output.h"
#include "plot.h"
#include "sweep.h"
#include "video.h"

namespace ringjump::cli {

namespace {

// The run's options, and those of the frame strip and the video it may make.
struct TRunCommandOptions {
  TRunOptions Run;
  TFramesOptions Frames;
  TVideoOptions Video;
};

int Run(TRunCommandOptions& c, const TProgram& program) {
  const std::string& sep = program.Sep;
  TRunOptions& o = c.Run;
  if (o.Table == "-" && o.Trace == "-")
    return UsageError(stderr, "--table - and --trace - cannot both take standard output");
  if (const auto twice = OneFileTwice({{"--table", o.Table},
                                       {"the record of --table", RecordOf(o.Table)},
                                       {"--trace", o.Trace},
                                       {"--frames", c.Frames.Output},
                                       {"--video", c.Video.Output}}))
    return UsageError(stderr, *twice);
  o.Command = program.CommandLine;
  if (!c.Frames.Output.empty()) {
    if (CheckWritable(c.Frames.Output) != 0) return 1;
    o.Then = [&c, sep] { return RunFrames(c.Run.Params, c.Run.Resolution, c.Frames, sep, stderr); };
    o.AlsoWritten = {c.Frames.Output};
  }
  if (!c.Video.Output.empty()) {
    if (const int status = ReadyVideo(c.Video, o.Quiet); status != 0) return status;
    // After the frame strip, if any: the video is the last file made.
    o.Then = [&c, sep, strip = o.Then] {
      if (strip)
        if (const int status = strip(); status != 0) return status;
      return RunVideo(TRunJob{c.Run.Params, c.Run.Resolution}, c.Video, sep, c.Run.Stop, stderr);
    };
    o.AlsoWritten.push_back(c.Video.Output);
  }
  o.Stop = &program.CatchStop();
  return RunSingle(o, sep, stdout, stderr);
}

}  // namespace

TCommand AddRunCommand(CLI::App& app, const TProgram& program) {
  const std::string& sep = program.Sep;
  const auto c = std::make_shared<TRunCommandOptions>();
  TRunOptions& o = c->Run;
  CLI::App* cmd = app.add_subcommand("run", "Run one experiment and print its result row (no header)");
  AddLength(cmd, "--length", o.Params.RingLength, sep, "ring length in m")->required();
  AddParameterOptions(cmd, o.Params, o.Resolution, sep, TakesForExperiment);
  cmd->add_option("--table", o.Table,
                  "write the run's jump-analysis table (CSV, - for standard output) and its record FILE.json")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  cmd->add_option("--trace", o.Trace,
                  "write the run's time series: press, release and flight to the apex (- for standard output)")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  AddWhole<std::int64_t>(cmd, "--every", o.Every, 1, "steps between time-series rows (default 100)")->type_name("M");
  cmd->add_flag("--quiet", o.Quiet, "no progress on stderr");
  AddFramesOptions(*cmd, c->Frames);
  AddVideoOptions(*cmd, c->Video, sep);
  return {cmd, [c, &program] { return Run(*c, program); }};
}

}  // namespace ringjump::cli
