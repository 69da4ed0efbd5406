// converge: one experiment at every node count and time step, the results
// compared.
#include <cstdio>
#include <memory>

#include "command.h"
#include "converge.h"
#include "options.h"
#include "output.h"

namespace ringjump::cli {

TCommand AddConvergeCommand(CLI::App& app, const TProgram& program) {
  const std::string& sep = program.Sep;
  const auto o = std::make_shared<TConvergeOptions>();
  o->Jobs = program.Cpus;
  CLI::App* cmd =
      app.add_subcommand("converge", "Run one experiment at every node count and time step and compare the results");
  AddLength(cmd, "--length", o->Params.RingLength, sep, "ring length in m")->required();
  AddParameterOptions(cmd, o->Params, o->Law, sep,
                      [](TParam p) { return TakesForExperiment(p) && p != TParam::Nodes && p != TParam::Dt; });
  AddResolutionLists(cmd, o->Nodes, o->TimeSteps, sep);
  AddJobs(cmd, o->Jobs);
  cmd->add_option("--table", o->Table, "also write every run's jump-analysis row (CSV) and its record FILE.json")
      ->type_name("FILE")
      ->check(NonEmptyPath());
  cmd->add_flag("--quiet", o->Quiet, "no progress on stderr");
  return {cmd, [o, &program] {
            if (const auto twice = OneFileTwice({{"--table", o->Table}, {"the record of --table", RecordOf(o->Table)}}))
              return UsageError(stderr, *twice);
            o->Command = program.CommandLine;
            return RunConverge(*o, program.Sep, program.CatchStop(), stdout, stderr);
          }};
}

}  // namespace ringjump::cli
