#pragma once
// A command of ringjump-cli: its options, the checks that need all of them,
// and the call of its work. main.cpp adds every command to the program,
// parses, and runs the one chosen.

#include <CLI/CLI.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "video.h"

namespace ringjump::cli {

// What a command takes from the program around it.
struct TProgram {
  std::string Sep;          // the user's decimal separator
  unsigned Cpus = 1;        // the CPUs this process may use: the default of --jobs
  std::string CommandLine;  // as typed, for the record beside a table
  // Catches the stop signals from here on; the flag rises at the first.
  // Long work calls it once its checks have passed, and returns 130 when
  // stopped: the program then ends with 128 + the signal's number.
  const std::atomic<bool>& (*CatchStop)() = nullptr;
};

// A command added to the program: its subcommand, and what then checks
// the options given and runs the command, returning the exit status.
struct TCommand {
  CLI::App* Sub = nullptr;  // null in a build without the command
  std::function<int()> Run;
};

// Each adds a command and its options to app; its options are kept by Run.
// `program` must outlive the command.
using TAddCommand = TCommand (*)(CLI::App& app, const TProgram& program);
TCommand AddTraceCommand(CLI::App& app, const TProgram& program);
TCommand AddSweepCommand(CLI::App& app, const TProgram& program);
TCommand AddRunCommand(CLI::App& app, const TProgram& program);
TCommand AddPlotCommand(CLI::App& app, const TProgram& program);
TCommand AddStudyCommand(CLI::App& app, const TProgram& program);
TCommand AddMergeCommand(CLI::App& app, const TProgram& program);
TCommand AddRerunCommand(CLI::App& app, const TProgram& program);
TCommand AddConvergeCommand(CLI::App& app, const TProgram& program);
TCommand AddValidateCommand(CLI::App& app, const TProgram& program);
TCommand AddFitCommand(CLI::App& app, const TProgram& program);
TCommand AddSensitivityCommand(CLI::App& app, const TProgram& program);

// Before a run that also writes `file`, so that a file that cannot be
// written is said before the run rather than after it: 0, or 1 with the
// message on stderr.
int CheckWritable(const std::filesystem::path& file);

// Before a run that also makes a video: 2 for a usage error in the video's
// options, 1 when its file cannot be written, else 0, the video then as
// quiet as the command.
int ReadyVideo(TVideoOptions& video, bool quiet);

}  // namespace ringjump::cli
