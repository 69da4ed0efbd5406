// validate: the ring's flexural frequencies and compression beside the ring
// theories.
#include <cstdio>
#include <memory>

#include "command.h"
#include "options.h"
#include "validate.h"

namespace ringjump::cli {

namespace {

// The validation's options, and --quiet, which RunValidate takes apart.
struct TValidateCommandOptions {
  TValidationOptions Validation;
  bool Quiet = false;      // no progress on stderr
  TResolution Resolution;  // (the validation chooses its own)
};

}  // namespace

TCommand AddValidateCommand(CLI::App& app, const TProgram& program) {
  const std::string& sep = program.Sep;
  const auto c = std::make_shared<TValidateCommandOptions>();
  TParameters& p = c->Validation.Params;
  CLI::App* cmd = app.add_subcommand(
      "validate", "Measure the ring's flexural frequencies and compression beside the ring theories");
  AddLength(cmd, "--length", p.RingLength, sep, WithDefault("ring length in m", p.RingLength, sep));
  AddParameterOptions(cmd, p, c->Resolution, sep, [](TParam q) { return q == TParam::Bend; });
  AddNodeList(cmd, c->Validation.Nodes, sep);
  cmd->add_flag("--quiet", c->Quiet, "no progress on stderr");
  return {cmd, [c, &program] { return RunValidate(c->Validation, program.Sep, stdout, stderr, c->Quiet); }};
}

}  // namespace ringjump::cli
