#pragma once
// The help as GNU users expect it: each option with its value's name and no
// validator tags, the exit statuses under every help, `help COMMAND`, a bare
// call that lists the commands, and an unknown option named with the likeliest
// one meant.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ringjump::cli {

// Shows an option as "--width W" or "--length NUM REQUIRED": its value's name
// only, where CLI11 appends its checks' descriptions ("W:INT in [16 - 16384]").
class THelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* opt) const override;
};

// The exit statuses, for the help's epilogue.
std::string ExitStatusText();

// The usage line and the commands with their one-line descriptions: what a
// bare `ringjump-cli` prints.
std::string CommandList(const CLI::App& app);

// The arguments with `help [COMMAND]` turned into `[COMMAND] --help`.
std::vector<std::string> WithHelpCommand(std::vector<std::string> args);

// Why the arguments name an option that neither the chosen command nor the
// program has: "unknown option '--len' for run; did you mean '--length'?".
// Empty when every option is known (or no command is chosen).
std::optional<std::string> UnknownOption(const CLI::App& app, const std::vector<std::string>& args);

}  // namespace ringjump::cli
