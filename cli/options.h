#pragma once
// The options of the headless program, each checked as it is read, so that
// a value that makes no sense is a usage error before anything runs.

#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ring.h"
#include "study/parameters.h"
#include "study/study.h"

namespace ringjump::cli {

// An option's help: what it is, and its default in the user's locale.
std::string WithDefault(const std::string& what, double value, const std::string& sep);

// Adds an option whose value is a decimal number in the user's locale.
CLI::Option* AddDecimal(CLI::App* app, const std::string& name, double& target, const std::string& sep,
                        const std::string& help);

// Adds an option whose value is a length above 0 m.
CLI::Option* AddLength(CLI::App* app, const std::string& name, double& target, const std::string& sep,
                       const std::string& help);

// A parameter's option: --press-time for press_time.
std::string OptionName(const char* name);

// Adds an option for each parameter of the table (study/parameters.h) that
// `takes`: --NAME (press_time as --press-time), with its older name hidden,
// checked as the table checks it, its help from the table with the default
// that params and resolution hold.
void AddParameterOptions(CLI::App* app, TParameters& params, TResolution& resolution, const std::string& sep,
                         const std::function<bool(TParam)>& takes);

// The parameters of an experiment's commands (run, sweep, converge): all but
// the length, which each names itself, and the start toggles; and those of
// a ring stepped as it is (trace): the ones the step reads.
bool TakesForExperiment(TParam p);
bool TakesForStep(TParam p);

// A check of a file name option: an empty name is a usage error.
CLI::Validator NonEmptyPath();

// Adds --nodes as a list of node counts (default 20, 40, 80, 160).
void AddNodeList(CLI::App* app, std::vector<int>& nodes, const std::string& sep);

// Adds --nodes and --dt as lists, for convergence studies.
void AddResolutionLists(CLI::App* app, std::vector<int>& nodes, std::vector<double>& dts, const std::string& sep);

// Adds --jobs N, the runs at a time, from 1; the caller sets the default,
// the CPUs this process may use.
CLI::Option* AddJobs(CLI::App* app, unsigned& jobs);

// Adds --shard K/N, read into `shard` (1 <= K <= N <= MaxShardCount).
CLI::Option* AddShard(CLI::App* app, TShard& shard, const std::string& help);

// Text of decimal digits, with an optional "+", as a whole number
// (surrounding blanks ignored; leading zeros are no octal prefix). Empty
// when it is not one or does not fit.
template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  T value{};
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Adds an option whose value is a whole number from `least` up to the
// largest that T holds.
template <typename T>
CLI::Option* AddWhole(CLI::App* app, const std::string& name, T& target, T least, const std::string& help) {
  const std::string range = name + " must be a whole number from " + std::to_string(least) + " to " +
                            std::to_string(std::numeric_limits<T>::max());
  return app->add_option_function<std::string>(
      name,
      [&target, least, range](const std::string& text) {
        const std::optional<T> v = ParseWhole<T>(text);
        if (!v || *v < least) throw CLI::ValidationError(range);
        target = *v;
      },
      help);
}

}  // namespace ringjump::cli
