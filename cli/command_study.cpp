// study: every combination of the varied parameters, one run each, into a
// table a row a run; the plan from the command line or a plan file.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "formats/delimited.h"
#include "formats/plan_file.h"
#include "formats/points_file.h"
#include "options.h"
#include "output.h"
#include "study.h"
#include "video.h"

namespace ringjump::cli {

namespace {

// The study's options, and the parts of its plan as given, which make the
// plan only once all are read.
struct TStudyCommandOptions {
  TStudyOptions Study;
  CLI::App* Sub = nullptr;  // asked which options were given
  std::string PlanFile;
  std::vector<std::string> Varied, Fixed;
  std::string PointsFile;  // --points
  std::string Sample;      // --sample lhs:N | sobol:N
  std::optional<std::uint64_t> Seed;
  std::vector<std::string> Ranges;
  bool JobsGiven = false;
  TResolution Law;        // --bend-law and --ramp-width, which win over a plan file's when given
  TParameters LawParams;  // (the options write the parameters beside the law; unused)
  TVideoOptions Video;
  std::optional<std::size_t> VideoRun;
};

int Study(TStudyCommandOptions& c, const TProgram& program) {
  TStudyOptions& o = c.Study;
  try {
    if (!c.PlanFile.empty()) {
      TPlanFile file = ReadPlanFile(c.PlanFile);
      o.Plan = std::move(file.Plan);
      // The command line's table and jobs win over the file's.
      if (o.Table.empty()) o.Table = file.Table;
      if (file.Jobs && !c.JobsGiven) o.Jobs = *file.Jobs;
    }
    for (const std::string& assignment : c.Fixed) FixParameter(o.Plan, assignment, program.Sep);
    for (const std::string& assignment : c.Varied) AddAxis(o.Plan, assignment, program.Sep);
    if (!c.PointsFile.empty()) {
      const TPointsFile points = ReadPoints(c.PointsFile);
      AddPoints(o.Plan, points.Params, points.Points);
    }
    if (c.Sample.empty() && (c.Seed || !c.Ranges.empty()))
      return UsageError(stderr, std::string("study: ") + (c.Seed ? "--seed" : "--range") +
                                    " belongs to a sampled design (--sample lhs:N or sobol:N)");
    if (!c.Sample.empty()) {
      if (!c.PointsFile.empty()) return UsageError(stderr, "study: --points or --sample, not both");
      TDesign design = ParseSample(c.Sample);
      design.Seed = c.Seed;
      for (const std::string& range : c.Ranges) design.Ranges.push_back(ParseRange(range, program.Sep));
      AddDesign(o.Plan, design);
    }
    if (c.Sub->count("--bend-law") > 0) OverruleParameter(o.Plan, TParam::BendLaw, static_cast<double>(c.Law.BendLaw));
    if (c.Sub->count("--ramp-width") > 0) OverruleParameter(o.Plan, TParam::RampWidth, c.Law.RampWidth);
    CheckPlan(o.Plan);
  } catch (const PlanError& e) {
    return UsageError(stderr, e.what());
  } catch (const InputError& e) {
    return UsageError(stderr, e.what());
  }
  if (o.Table.empty()) return UsageError(stderr, "study: --table (or table in the plan file) names the study's table");
  if (o.Table == "-") return UsageError(stderr, "study: --table must name a file (the study resumes from it)");
  if (const auto twice = OneFileTwice(
          {{"--table", o.Table}, {"the record of --table", RecordOf(o.Table)}, {"--video", c.Video.Output}}))
    return UsageError(stderr, *twice);
  o.Command = program.CommandLine;
  const bool withVideo = !c.Video.Output.empty();
  if (withVideo != c.VideoRun.has_value())
    return UsageError(stderr, withVideo ? "study: --video needs --video-run K, the run it shows"
                                        : "study: --video-run needs --video, the video's file");
  if (withVideo) {
    if (*c.VideoRun >= o.Plan.Runs())
      return UsageError(stderr, "study: --video-run " + std::to_string(*c.VideoRun) + ": the plan's runs are 0 to " +
                                    std::to_string(o.Plan.Runs() - 1));
    if (const int status = ReadyVideo(c.Video, o.Quiet); status != 0) return status;
  }
  const std::atomic<bool>& stop = program.CatchStop();
  int status = RunStudy(o, stop, stderr);
  // The chosen run once more, drawn, once the study's table is complete.
  if (status == 0 && withVideo) status = RunVideo(o.Plan.Run(*c.VideoRun), c.Video, program.Sep, &stop, stderr);
  return status;
}

}  // namespace

TCommand AddStudyCommand(CLI::App& app, const TProgram& program) {
  const auto c = std::make_shared<TStudyCommandOptions>();
  TStudyOptions& o = c->Study;
  o.Jobs = program.Cpus;
  CLI::App* cmd = app.add_subcommand(
      "study",
      "Run every combination of the varied parameters (or given or sampled points), one experiment each, into a "
      "table a row a run");
  c->Sub = cmd;
  cmd->add_option("plan", c->PlanFile, "a plan file (TOML): its table, [set] and [[vary]] (or points, or [sample])")
      ->type_name("PLAN.toml")
      ->check(NonEmptyPath());
  cmd->add_option("--vary", c->Varied,
                  "NAME=VALUES, an axis of the plan (the last given changes fastest): a list (bend=0.05,0.1), a "
                  "range (length=1.195:0.32:-0.025), a log range (dissip=100:5000:log10 or 100:5000:log:8), "
                  "length=sweep, or names (mode=load,disforce; load=on,off), in the unit of NAME's option of run "
                  "(length in m, bend in N m); NAME is " +
                      ParameterNames())
      ->type_name("NAME=VALUES");
  cmd->add_option("--points", c->PointsFile,
                  "a file of points (CSV: a column per parameter, named as --vary names it, a row per run), run in "
                  "order instead of a product of axes")
      ->type_name("PTS.csv")
      ->check(NonEmptyPath());
  cmd->add_option("--sample", c->Sample,
                  "a sampled design of N points over the --range values instead of axes: lhs:N (a Latin "
                  "hypercube, one point in each of N strata of each range) or sobol:N (Sobol' sequence)")
      ->type_name("lhs:N|sobol:N");
  cmd->add_option_function<std::string>(
         "--seed",
         [&seed = c->Seed](const std::string& text) {
           seed = ParseWhole<std::uint64_t>(text);
           if (!seed || *seed > MaxSeed)
             throw CLI::ValidationError("--seed must be a whole number from 0 to " + std::to_string(MaxSeed));
         },
         "the Latin hypercube's seed, a whole number from 0 to 2^53: the same seed, the same points")
      ->type_name("S");
  cmd->add_option("--range", c->Ranges,
                  "NAME=LO:HI or NAME=LO:HI:log, a real parameter's range in the sampled design (in the unit of "
                  "NAME's option of run); once per parameter")
      ->type_name("NAME=LO:HI[:log]");
  AddParameterOptions(cmd, c->LawParams, c->Law, program.Sep,
                      [](TParam p) { return p == TParam::BendLaw || p == TParam::RampWidth; });
  cmd->add_option("--set", c->Fixed,
                  "NAME=VALUE, a parameter every run has, in the unit of NAME's option of run (default: the "
                  "measurement's)")
      ->type_name("NAME=VALUE");
  cmd->add_option("--table", o.Table, "the study's table (CSV); its record goes beside it as .json")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  AddJobs(cmd, o.Jobs)->each([&given = c->JobsGiven](const std::string&) { given = true; });
  cmd->add_flag("--quiet", o.Quiet, "no progress on stderr");
  cmd->add_flag("--resume", o.Resume,
                "go on with the runs the table is missing (the record beside it must hold the same plan)");
  AddShard(cmd, o.Shard, "run only the runs whose index is K-1 modulo N (merge joins the shards' tables)");
  AddVideoOptions(*cmd, c->Video, program.Sep);
  AddVideoRun(*cmd, c->VideoRun, "the run (the table's run column) that --video shows, after the study");
  return {cmd, [c, &program] { return Study(*c, program); }};
}

}  // namespace ringjump::cli
