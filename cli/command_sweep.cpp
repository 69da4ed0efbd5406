// sweep: the measurement sweep over ring lengths into a result file.
#include <cstdio>
#include <memory>
#include <string>

#include "command.h"
#include "options.h"
#include "output.h"
#include "sweep.h"
#include "text/number_text.h"

namespace ringjump::cli {

namespace {

int Sweep(TSweepOptions& o, const TProgram& program) {
  const std::string& sep = program.Sep;
  if (o.Output == "-" && o.Table == "-")
    return UsageError(stderr, "-o - and --table - cannot both take standard output");
  if (const auto twice = OneFileTwice(
          {{"--output", o.Output.string()}, {"--table", o.Table}, {"the record of --table", RecordOf(o.Table)}}))
    return UsageError(stderr, *twice);
  if (SweepLengths(o.Plan).size() > MaxSweepRuns)
    return UsageError(stderr, "--from " + FormatGeneral(o.Plan.From, sep) + " down to --to " +
                                  FormatGeneral(o.Plan.To, sep) + " by --step " + FormatGeneral(o.Plan.Step, sep) +
                                  " takes more than " + std::to_string(MaxSweepRuns) + " runs");
  o.Command = program.CommandLine;
  return RunSweep(o, sep, program.CatchStop(), stderr);
}

}  // namespace

TCommand AddSweepCommand(CLI::App& app, const TProgram& program) {
  const std::string& sep = program.Sep;
  const auto o = std::make_shared<TSweepOptions>();
  o->Jobs = program.Cpus;
  CLI::App* cmd = app.add_subcommand("sweep", "Run the measurement sweep over ring lengths into a result file");
  cmd->add_option("-o,--output", o->Output, "result file (default 1.txt; - for standard output)")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  AddJobs(cmd, o->Jobs);
  AddLength(cmd, "--from", o->Plan.From, sep, WithDefault("first length in m", o->Plan.From, sep));
  AddLength(cmd, "--to", o->Plan.To, sep,
            WithDefault("runs continue while the length in m is at least this", o->Plan.To, sep));
  AddLength(cmd, "--step", o->Plan.Step, sep, WithDefault("length decrement in m", o->Plan.Step, sep));
  AddParameterOptions(cmd, o->Plan.Params, o->Resolution, sep, TakesForExperiment);
  cmd->add_option("--table", o->Table,
                  "also write the jump-analysis table (CSV, - for standard output) and its record FILE.json")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  cmd->add_flag("--quiet", o->Quiet, "no progress on stderr");
  return {cmd, [o, &program] { return Sweep(*o, program); }};
}

}  // namespace ringjump::cli
