// fit: the free parameters that bring the model's runs closest to measured jumps.
#include <cstdio>
#include <memory>
#include <string>

#include "command.h"
#include "fit.h"
#include "options.h"
#include "output.h"

namespace ringjump::cli {

TCommand AddFitCommand(CLI::App& app, const TProgram& program) {
  const auto o = std::make_shared<TFitOptions>();
  o->Jobs = program.Cpus;
  CLI::App* cmd = app.add_subcommand(
      "fit",
      "Fit the model to measured jumps: the free parameters that bring a result column of the runs of the measured "
      "rows closest to the measurements (bounded least squares), with their standard errors and correlations");
  cmd->add_option("measured", o->Measured,
                  "the measurements (CSV; comma, semicolon or tab; a column per parameter the rows vary, named as "
                  "the parameter or its table column)")
      ->required()
      ->type_name("MEASURED.csv")
      ->check(NonEmptyPath());
  cmd->add_option_function<std::string>(
         "--measured",
         [o](const std::string& text) {
           const std::size_t colon = text.find(':');
           o->Column = text.substr(0, colon);
           o->Sigma = colon == std::string::npos ? std::string() : text.substr(colon + 1);
           if (o->Column.empty() || (colon != std::string::npos && o->Sigma.empty()))
             throw CLI::ValidationError("--measured", "give COLUMN or COLUMN:SIGMA_COLUMN");
         },
         "the measured column, and the column of each row's uncertainty (sigma) if the file has one")
      ->required()
      ->type_name("COLUMN[:SIGMA]");
  cmd->add_option("--as", o->As,
                  "the result column of the runs compared with it (default: the measured column's name), as "
                  "apex_sim_m or liftoff_vel_m_s")
      ->type_name("RESULT");
  cmd->add_option("--free", o->Free, "a free parameter and its bounds, in its unit (bend=0.05:0.3); once each")
      ->required()
      ->type_name("NAME=LO:HI");
  cmd->add_option("--start", o->Start,
                  "where a free parameter starts (default: the measurement's value, or the bounds' middle)")
      ->type_name("NAME=V");
  cmd->add_option("--set", o->Set, "a parameter every run has, in its unit (default: the measurement's)")
      ->type_name("NAME=V");
  cmd->add_option("--table", o->Table,
                  "the fit's table (CSV): a row per measured row at the best point; its record "
                  "goes beside it as .json")
      ->required()
      ->type_name("OUT.csv")
      ->check(NonEmptyPath());
  AddJobs(cmd, o->Jobs);
  cmd->add_option("--max-iterations", o->MaxIterations, "the most iterations of the search (default 100)")
      ->check(CLI::Range(1, 100000))
      ->type_name("N");
  cmd->add_flag("--quiet", o->Quiet, "no progress on stderr");
  return {cmd, [o, &program] {
            o->Command = program.CommandLine;
            return RunFit(*o, program.Sep, program.CatchStop(), stdout, stderr);
          }};
}

}  // namespace ringjump::cli
