#include "help.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace ringjump::cli {

namespace {

// The number of single-character edits from a to b.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Every long and short name of the options of an app, with their dashes.
std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options()) {
    for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
    for (const std::string& n : o->get_snames()) names.push_back("-" + n);
  }
  return names;
}

// Whether a part of CLI11's type name is a check's description ("INT in
// [16 - 16384]", "FLOAT", "FILE") rather than the value's own name.
bool IsCheckText(std::string_view part) {
  for (std::string_view kind : {"INT", "UINT", "FLOAT", "NUMBER", "TEXT", "FILE", "DIR", "PATH"})
    if (part.starts_with(kind) && (part.size() == kind.size() || part[kind.size()] == ' ')) return true;
  return false;
}

}  // namespace

std::string THelpFormatter::make_option_opts(const CLI::Option* opt) const {
  std::string out;
  if (opt->get_type_size() != 0) {
    // CLI11 joins its checks' descriptions to the value's name with ':'
    // ("W:INT in [16 - 16384]", "OUT:OUT"); a name may hold ':' of its own
    // ("LO:HI", "COLUMN[:SIGMA]"), so only the checks' parts go.
    std::string type, previous;
    std::size_t from = 0;
    const std::string full = opt->get_type_name();
    while (from <= full.size()) {
      const std::size_t colon = std::min(full.find(':', from), full.size());
      const std::string part = full.substr(from, colon - from);
      if (type.empty() || (part != previous && !IsCheckText(part))) type += (type.empty() ? "" : ":") + part;
      previous = part;
      from = colon + 1;
    }
    if (!type.empty()) out += " " + type;
  }
  if (opt->get_required()) out += " REQUIRED";
  return out;
}

std::string ExitStatusText() {
  return "Exit status: 0 done; 1 an arithmetic fault of the model, a file that cannot be written or lost standard "
         "output (fit: a fit that failed); 2 a usage error or an input that does not read; 128 + the signal when "
         "stopped (130 for Ctrl-C, 143 for SIGTERM), what was finished kept. `ringjump-cli help COMMAND` shows a "
         "command's options; `man ringjump-cli` the whole reference.";
}

std::string CommandList(const CLI::App& app) {
  std::string text =
      "Usage: ringjump-cli COMMAND [OPTIONS]   (ringjump-cli help COMMAND for its options)\n\nCommands:\n";
  std::size_t width = 0;
  for (const CLI::App* sub : app.get_subcommands({})) width = std::max(width, sub->get_name().size());
  for (const CLI::App* sub : app.get_subcommands({})) {
    std::string description = sub->get_description();
    // The first clause is the summary; the help has the rest.
    if (const std::size_t colon = description.find(": "); colon != std::string::npos && colon < 60)
      description.resize(colon);
    text += "  " + sub->get_name() + std::string(width - sub->get_name().size() + 2, ' ') + description + "\n";
  }
  return text;
}

std::vector<std::string> WithHelpCommand(std::vector<std::string> args) {
  if (args.size() >= 2 && args[1] == "help") {
    args.erase(args.begin() + 1);
    args.insert(args.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(args.size())), "--help");
  }
  return args;
}

std::optional<std::string> UnknownOption(const CLI::App& app, const std::vector<std::string>& args) {
  if (args.size() < 2 || args[1].empty() || args[1][0] == '-') return std::nullopt;
  const CLI::App* sub = nullptr;
  for (const CLI::App* s : app.get_subcommands({}))
    if (s->get_name() == args[1]) sub = s;
  if (!sub) return std::nullopt;
  std::vector<std::string> known = OptionNames(*sub);
  for (const std::string& n : OptionNames(app)) known.push_back(n);
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    // A negative number is a value, not an option.
    if (arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.') continue;
    const std::string name = arg.substr(0, arg.find('='));
    // Short options may be packed with their value ("-ofile.png").
    const std::string probe = name[1] == '-' ? name : name.substr(0, 2);
    if (std::find(known.begin(), known.end(), probe) != known.end()) continue;
    std::string best;
    std::size_t distance = 0;
    for (const std::string& k : known) {
      const std::size_t d = EditDistance(name, k);
      // A prefix typed short ("--len") is the likeliest slip of all.
      const std::size_t score = k.starts_with(name) ? 1 : d;
      if (best.empty() || score < distance) best = k, distance = score;
    }
    std::string message = "unknown option '" + name + "' for " + sub->get_name();
    if (!best.empty() && distance <= std::max<std::size_t>(2, name.size() / 3))
      message += "; did you mean '" + best + "'?";
    else
      message += " (ringjump-cli help " + sub->get_name() + " lists its options)";
    return message;
  }
  return std::nullopt;
}

}  // namespace ringjump::cli
