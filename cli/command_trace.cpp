// trace: one ring stepped, its observables printed every M steps.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "command.h"
#include "options.h"
#include "trace.h"

namespace ringjump::cli {

TCommand AddTraceCommand(CLI::App& app, const TProgram& program) {
  const std::string& sep = program.Sep;
  const auto o = std::make_shared<TTraceOptions>();
  CLI::App* cmd = app.add_subcommand("trace", "Step one ring and print time, height, vel and est every M steps");
  AddLength(cmd, "--length", o->Params.RingLength, sep, WithDefault("ring length in m", o->Params.RingLength, sep));
  AddParameterOptions(cmd, o->Params, o->Resolution, sep, TakesForStep);
  cmd->add_flag("--load", o->Load, "attach the load to the top node");
  cmd->add_flag("--settle", o->Settle, "switch the settling damping on");
  cmd->add_flag("--disforce", o->DisForce, "switch the DisForce on");
  AddWhole<std::int64_t>(cmd, "--steps", o->Steps, 0, "number of steps (default 1000000)")->type_name("K");
  AddWhole<std::int64_t>(cmd, "--every", o->Every, 1, "print a row after every M-th step (default 1000)")
      ->type_name("M");
  return {cmd, [o, &program] { return RunTrace(*o, program.Sep, stdout, stderr); }};
}

}  // namespace ringjump::cli
