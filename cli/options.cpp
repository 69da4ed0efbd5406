#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "model/physics/parameters.h"
#include "study/parameters.h"
#include "text/number_text.h"

namespace ringjump::cli {

namespace {

// The value of a decimal option, or the usage error that names the option.
double ReadDecimalOption(const std::string& name, const std::string& text, const std::string& sep) {
  const TDecimalReading r = ReadDecimal(text, sep);
  if (r.value) return *r.value;
  throw CLI::ValidationError(name,
                             r.fault == TDecimalFault::OutOfRange ? OutOfRangeMessage(text) : NotAFloatMessage(text));
}

}  // namespace

std::string WithDefault(const std::string& what, double value, const std::string& sep) {
  return what + " (default " + FormatGeneral(value, sep) + ")";
}

CLI::Option* AddDecimal(CLI::App* app, const std::string& name, double& target, const std::string& sep,
                        const std::string& help) {
  return app
      ->add_option_function<std::string>(
          name, [&target, name, sep](const std::string& text) { target = ReadDecimalOption(name, text, sep); }, help)
      ->type_name("NUM");
}

CLI::Option* AddLength(CLI::App* app, const std::string& name, double& target, const std::string& sep,
                       const std::string& help) {
  return app
      ->add_option_function<std::string>(
          name,
          [&target, name, sep](const std::string& text) {
            const double v = ReadDecimalOption(name, text, sep);
            if (!(v > 0)) throw CLI::ValidationError(name + " must be above 0 m");
            target = v;
          },
          help)
      ->type_name("NUM");
}

std::string OptionName(const char* name) {
  std::string option = std::string("--") + name;
  std::replace(option.begin(), option.end(), '_', '-');
  return option;
}

namespace {

// The value of a parameter's option text, checked: a usage error naming the
// option and, for a value out of range, the range.
double ReadParameterOption(const TParamInfo& info, const std::string& option, const std::string& text,
                           const std::string& sep) {
  double v = 0;
  switch (info.Type) {
    case TParamType::Real: v = ReadDecimalOption(option, text, sep); break;
    case TParamType::Whole: {
      const std::optional<std::int64_t> whole = ParseWhole<std::int64_t>(text);
      if (!whole) throw CLI::ValidationError(option + " must be " + RangeText(info.Id, sep));
      v = static_cast<double>(*whole);
      break;
    }
    case TParamType::Choice:
    case TParamType::Toggle: try { v = ParseValue(info.Id, text, sep);
      } catch (const PlanError&) {
        throw CLI::ValidationError(option + " must be " + RangeText(info.Id, sep));
      }
      break;
  }
  if (!Allowed(info.Id, v)) throw CLI::ValidationError(option + " must be " + RangeText(info.Id, sep));
  return v;
}

// The help of a parameter's option: its meaning, unit and range, and the
// default the command starts from.
std::string ParameterHelp(const TParamInfo& info, double value, const std::string& sep) {
  std::string help = info.Title;
  if (*info.Unit != '\0') help += std::string(" in ") + info.Unit;
  const TParamRange& r = info.Range;
  const bool anyNumber = info.Type == TParamType::Real && std::isinf(r.Min) && std::isinf(r.Max);
  if (info.Type != TParamType::Choice && info.Type != TParamType::Toggle && !anyNumber)
    help += ", " + RangeText(info.Id, sep);
  help += " (default " + ValueText(info.Id, value, sep) + ")";
  if (std::string_view(info.Meaning) != info.Title) help += std::string(": ") + info.Meaning;
  return help;
}

const char* TypeName(TParamType type) {
  switch (type) {
    case TParamType::Real: return "NUM";
    case TParamType::Whole: return "N";
    case TParamType::Choice: return "NAME";
    case TParamType::Toggle: return "on|off";
  }
  return "VALUE";
}

}  // namespace

bool TakesForExperiment(TParam p) { return p != TParam::Length && InfoOf(p).Kind != TParamKind::Start; }

bool TakesForStep(TParam p) { return p != TParam::Length && InfoOf(p).InStep; }

void AddParameterOptions(CLI::App* app, TParameters& params, TResolution& resolution, const std::string& sep,
                         const std::function<bool(TParam)>& takes) {
  const TRunJob defaults{params, resolution};
  for (const TParamInfo& info : Parameters()) {
    if (!takes(info.Id)) continue;
    const std::string name = OptionName(info.Name);
    // The option and its older name set one value: giving both is a mistake.
    const auto given = std::make_shared<bool>(false);
    for (const char* spelling : {info.Name, info.Alias}) {
      if (!spelling) continue;
      const std::string option = OptionName(spelling);
      CLI::Option* added = app->add_option_function<std::string>(
          option,
          [&params, &resolution, &info, option, name, sep, given](const std::string& text) {
            if (*given) {
              std::string message = name;
              message += " is given twice (";
              message += option;
              message += " is its older name)";
              throw CLI::ValidationError(message);
            }
            *given = true;
            TRunJob job{params, resolution};
            info.Set(job, ReadParameterOption(info, option, text, sep));
            params = job.Params;
            resolution = job.Resolution;
          },
          ParameterHelp(info, info.Get(defaults), sep));
      added->type_name(TypeName(info.Type));
      if (spelling == info.Alias) added->group("");  // hidden from the help
    }
  }
}

namespace {

// A node count and a time step of a list, checked as the parameters are.
int ReadNodes(const std::string& text, const std::string& sep) {
  return static_cast<int>(ReadParameterOption(InfoOf(TParam::Nodes), "--nodes", text, sep));
}
double ReadTimeStep(const std::string& text, const std::string& sep) {
  return ReadParameterOption(InfoOf(TParam::Dt), "--dt", text, sep);
}

}  // namespace

namespace {

// Lists are separated by commas, or by semicolons where the comma is the
// decimal separator.
char ListDelimiter(const std::string& sep) { return sep == "," ? ';' : ','; }
std::string ListDelimiterName(const std::string& sep) { return sep == "," ? "semicolons" : "commas"; }

std::vector<std::string> SplitList(const std::string& text, char delimiter) {
  std::vector<std::string> items;
  std::string item;
  for (char c : text + delimiter) {
    if (c != delimiter) {
      item += c;
      continue;
    }
    items.push_back(item);
    item.clear();
  }
  return items;
}

}  // namespace

CLI::Validator NonEmptyPath() {
  return CLI::Validator(
      [](const std::string& path) { return path.empty() ? std::string("the file name is empty") : ""; }, "");
}

CLI::Option* AddShard(CLI::App* app, TShard& shard, const std::string& help) {
  return app
      ->add_option_function<std::string>(
          "--shard",
          [&shard](const std::string& text) {
            const std::optional<TShard> parsed = ParseShard(text);
            if (!parsed)
              throw CLI::ValidationError("--shard must be K/N with 1 <= K <= N <= " + std::to_string(MaxShardCount));
            shard = *parsed;
          },
          help)
      ->type_name("K/N");
}

CLI::Option* AddJobs(CLI::App* app, unsigned& jobs) {
  return AddWhole<unsigned>(app, "--jobs", jobs, 1, "runs at a time (default: the CPUs this process may use)")
      ->type_name("N");
}

namespace {

// A list that names a value twice would run it twice and compare it with
// itself: a slip of the user's, said before anything runs.
template <typename T>
void RefuseRepeats(const std::vector<T>& values, const std::string& option, const std::vector<std::string>& items) {
  for (std::size_t i = 0; i < values.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (values[i] == values[j])
        throw CLI::ValidationError(option, Quoted(items[i]) + " repeats " + Quoted(items[j]) + " (each value once)");
}

// A list's values as its default in the help, read from the list itself so
// that the help cannot drift from it.
template <typename T>
std::string DefaultList(const std::vector<T>& values, char delimiter, const std::string& sep) {
  std::string text;
  for (const T v : values) {
    if (!text.empty()) text += delimiter;
    text += FormatGeneral(static_cast<double>(v), sep);
  }
  return text;
}

}  // namespace

void AddNodeList(CLI::App* app, std::vector<int>& nodes, const std::string& sep) {
  const char delimiter = ListDelimiter(sep);
  app->add_option_function<std::string>(
         "--nodes",
         [&nodes, delimiter, sep](const std::string& text) {
           nodes.clear();
           const std::vector<std::string> items = SplitList(text, delimiter);
           for (const std::string& item : items) nodes.push_back(ReadNodes(item, sep));
           RefuseRepeats(nodes, "--nodes", items);
         },
         "node counts, separated by " + ListDelimiterName(sep) + " (default " + DefaultList(nodes, delimiter, sep) +
             ")")
      ->type_name("LIST");
}

void AddResolutionLists(CLI::App* app, std::vector<int>& nodes, std::vector<double>& dts, const std::string& sep) {
  AddNodeList(app, nodes, sep);
  const char delimiter = ListDelimiter(sep);
  app->add_option_function<std::string>(
         "--dt",
         [&dts, delimiter, sep](const std::string& text) {
           dts.clear();
           const std::vector<std::string> items = SplitList(text, delimiter);
           for (const std::string& item : items) dts.push_back(ReadTimeStep(item, sep));
           RefuseRepeats(dts, "--dt", items);
         },
         "time steps in s, separated by " + ListDelimiterName(sep) + " (default " + DefaultList(dts, delimiter, sep) +
             ")")
      ->type_name("LIST");
}

}  // namespace ringjump::cli
