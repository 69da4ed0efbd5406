// ringjump-cli: the ring model without a window.
#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "completion.h"
#include "formats/pending_file.h"
#include "help.h"
#include "output.h"
#include "platform/platform.h"
#include "platform/version.h"
#include "text/locale_separator.h"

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

// The first stop signal asks the command to stop; main reports which it was.
std::atomic<bool> g_stop = false;
std::atomic<int> g_stopSignal = 0;
void OnStop(int signal) {
  g_stopSignal = signal;
  g_stop = true;
}

const std::atomic<bool>& CatchStop() {
  CatchStopSignals(OnStop);
  return g_stop;
}

// The commands, in the order of the help.
constexpr TAddCommand kCommands[] = {AddTraceCommand,    AddSweepCommand, AddRunCommand,        AddPlotCommand,
                                     AddStudyCommand,    AddMergeCommand, AddRerunCommand,      AddConvergeCommand,
                                     AddValidateCommand, AddFitCommand,   AddSensitivityCommand};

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
  IgnoreBrokenPipeSignal();
  SetAbandonedPartNotice([](const std::filesystem::path& part) {
    std::fprintf(stderr, "ringjump-cli: removed '%s', a part of the file that a killed command left\n",
                 part.string().c_str());
  });
  const TProgram program{UserDecimalSeparator(), UsableCpuCount(), CommandLine(argc, argv), CatchStop};

  CLI::App app{
      "ringjump-cli: the elastic ring model without a window. Numbers use the decimal "
      "separator of the user's locale (LC_ALL, LC_NUMERIC, LANG)."};
  app.name("ringjump-cli");
  // Before the commands are added: each takes the program's formatter.
  app.formatter(std::make_shared<THelpFormatter>());
  app.footer(ExitStatusText());
  app.require_subcommand(1);
  app.set_version_flag("--version", "", "print the version and the source revision");

  std::vector<TCommand> commands;
  for (const TAddCommand add : kCommands)
    if (TCommand command = add(app, program); command.Sub) commands.push_back(std::move(command));

  for (const TCommand& command : commands) command.Sub->footer(ExitStatusText());

  // `help [COMMAND]` as `[COMMAND] --help`; a bare call lists the commands.
  std::vector<std::string> args = WithHelpCommand(std::vector<std::string>(argv, argv + argc));
  // The completion script, made from the commands just added so that it
  // cannot drift from them; the build writes it for installing. Not a
  // CLI11 option: it needs no command, and the help leaves it out.
  if (args.size() >= 2 && args[1] == "--completion") {
    if (args.size() != 3 || args[2] != "bash") return UsageError(stderr, "--completion takes one shell: bash");
    return PrintRequested(BashCompletion(app));
  }
  if (args.size() == 1) {
    std::fputs(CommandList(app).c_str(), stderr);
    return 2;
  }
  try {
    // CLI11 would only say that a command is missing; name the stranger.
    if (args[1][0] != '-') app.get_subcommand(args[1]);
    // CLI11 would first say that a required option is missing, not which one was mistyped.
    if (const auto unknown = UnknownOption(app, args)) return UsageError(stderr, *unknown);
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);  // CLI11 takes them last first
    app.parse(reversed);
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
    return UsageError(stderr, e.what());
  } catch (const CLI::OptionNotFound&) {
    return UsageError(stderr, "unknown command '" + args[1] + "'");
  }

  for (const TCommand& command : commands) {
    if (!command.Sub->parsed()) continue;
    const int status = command.Run();
    // An interrupted command ends as the signal would have ended it.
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
