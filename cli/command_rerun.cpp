// rerun: what a record describes run again into a new table, or its run
// drawn into a video.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "command.h"
#include "options.h"
#include "output.h"
#include "rerun.h"
#include "video.h"

namespace ringjump::cli {

namespace {

// The rerun's options, and those of the video that may take its place.
struct TRerunCommandOptions {
  TRerunOptions Rerun;
  TVideoOptions Video;
  std::optional<std::size_t> VideoRun;
};

// The recorded run drawn into a video, instead of a new table.
int RecordedVideo(TRerunCommandOptions& c, const TProgram& program) {
  if (c.Rerun.Check || !c.Rerun.Table.empty())
    return UsageError(stderr, "rerun: --video makes the video alone: no --table or --check with it");
  std::optional<TRunJob> job;
  std::string problem;
  try {
    job = RecordedRun(c.Rerun.Record, c.VideoRun, problem);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ringjump-cli: rerun: %s\n", e.what());
    return 2;
  }
  if (!job) return UsageError(stderr, "rerun: " + problem);
  if (const int status = ReadyVideo(c.Video, c.Rerun.Quiet); status != 0) return status;
  return RunVideo(*job, c.Video, program.Sep, &program.CatchStop(), stderr);
}

int Rerun(TRerunCommandOptions& c, const TProgram& program) {
  c.Rerun.Command = program.CommandLine;
  if (c.VideoRun && c.Video.Output.empty()) return UsageError(stderr, "rerun: --video-run needs --video");
  if (!c.Video.Output.empty()) return RecordedVideo(c, program);
  return RunRerun(c.Rerun, program.Sep, program.CatchStop(), stdout, stderr);
}

}  // namespace

TCommand AddRerunCommand(CLI::App& app, const TProgram& program) {
  const auto c = std::make_shared<TRerunCommandOptions>();
  TRerunOptions& o = c->Rerun;
  o.Jobs = program.Cpus;
  CLI::App* cmd =
      app.add_subcommand("rerun", "Run again what a record describes (run, sweep, converge, study) into a new table");
  cmd->add_option("record", o.Record, "the record (JSON) beside a table")
      ->required()
      ->type_name("RECORD.json")
      ->check(NonEmptyPath());
  cmd->add_option("--table", o.Table, "the new table (default: the recorded one's name with -rerun)")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  cmd->add_flag("--check", o.Check, "compare the new table with the recorded one, byte for byte");
  AddJobs(cmd, o.Jobs);
  cmd->add_flag("--quiet", o.Quiet, "no progress on stderr");
  AddVideoOptions(*cmd, c->Video, program.Sep);
  AddVideoRun(*cmd, c->VideoRun,
              "the run of a recorded sweep or study (counted from 0, a study table's run column) that --video shows");
  return {cmd, [c, &program] { return Rerun(*c, program); }};
}

}  // namespace ringjump::cli
