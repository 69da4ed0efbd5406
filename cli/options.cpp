#include "options.h"

#include <memory>

#include "model/physics/parameters.h"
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

void AddDissipation(CLI::App* app, double& target, const std::string& sep, const std::string& help) {
  // Both names set one value: giving both is a mistake, whichever came last.
  const auto given = std::make_shared<bool>(false);
  for (const std::string name : {"--damp", "--dissip"}) {
    CLI::Option* option = app->add_option_function<std::string>(
        name,
        [&target, name, sep, given](const std::string& text) {
          if (*given) throw CLI::ValidationError("--damp and --dissip are one option: give it once");
          *given = true;
          target = ReadDecimalOption(name, text, sep);
        },
        help);
    option->type_name("NUM");
    if (name == "--dissip") option->group("");  // hidden from the help
  }
}

void AddBend(CLI::App* app, TParameters& p, const std::string& sep) {
  AddDecimal(app, "--bend", p.BendCoeff, sep, WithDefault("bending coefficient in N m", p.BendCoeff, sep));
}

void AddRunParameters(CLI::App* app, TParameters& p, const std::string& sep, TWithPress press) {
  const auto withDefault = [&sep](const std::string& what, double v) { return WithDefault(what, v, sep); };
  AddBend(app, p, sep);
  AddDissipation(app, p.Dissip, sep, withDefault("dissipation coefficient in Pa s", p.Dissip));
  AddDecimal(app, "--weight", p.LoadMass, sep, withDefault("load mass in kg", p.LoadMass));
  if (press == TWithPress::No) return;
  app->add_option_function<std::string>(
         "--mode",
         [&p, sep](const std::string& text) {
           if (text == "load" || text == "disforce") {
             p.Press = text == "load" ? TPress::Load : TPress::DisForce;
             return;
           }
           const std::optional<double> mode = ParseDecimal(text, sep);
           if (!mode) throw CLI::ValidationError("--mode must be load, disforce or a number");
           p.Press = PressOfMode(*mode);
         },
         std::string("the press: load (the weight on the top node) or disforce, also as 0 and any other number "
                     "(default ") +
             (p.Press == TPress::Load ? "load" : "disforce") + ")")
      ->type_name("MODE");
}

namespace {

const std::string kNodesRange =
    "--nodes must be an even whole number from " + std::to_string(kMinNodes) + " to " + std::to_string(kMaxNodes);

int ReadNodes(const std::string& text) {
  const std::optional<int> v = ParseWhole<int>(text);
  if (!v || *v < kMinNodes || *v > kMaxNodes || *v % 2 != 0) throw CLI::ValidationError(kNodesRange);
  return *v;
}

double ReadTimeStep(const std::string& text, const std::string& sep) {
  const double v = ReadDecimalOption("--dt", text, sep);
  if (!(v >= kMinTimeStep && v <= kMaxTimeStep))
    throw CLI::ValidationError("--dt must be from " + FormatGeneral(kMinTimeStep, sep) + " to " +
                               FormatGeneral(kMaxTimeStep, sep) + " s");
  return v;
}

}  // namespace

void AddResolution(CLI::App* app, TResolution& target, const std::string& sep) {
  app->add_option_function<std::string>(
         "--nodes", [&target](const std::string& text) { target.Nodes = ReadNodes(text); },
         "nodes of the whole ring, even, 12 to 400 (default 40)")
      ->type_name("N");
  app->add_option_function<std::string>(
         "--dt", [&target, sep](const std::string& text) { target.TimeStep = ReadTimeStep(text, sep); },
         "time step in s, 5E-8 to 5E-6 (default 1E-6)")
      ->type_name("S");
}

void AddBendLaw(CLI::App* app, TResolution& target, const std::string& sep) {
  app->add_option_function<std::string>(
         "--bend-law",
         [&target](const std::string& text) {
           if (text == "notch")
             target.BendLaw = TBendLaw::Notch;
           else if (text == "ramp")
             target.BendLaw = TBendLaw::Ramp;
           else
             throw CLI::ValidationError("--bend-law must be notch or ramp");
         },
         "how the bending law meets a straight joint: notch (no moment within the dead zone, the default) or ramp "
         "(the moment grows from zero over a band of curvature)")
      ->type_name("LAW");
  app->add_option_function<std::string>(
         "--ramp-width",
         [&target, sep](const std::string& text) {
           const double v = ReadDecimalOption("--ramp-width", text, sep);
           if (!(v > 0 && v <= kMaxRampWidth))
             throw CLI::ValidationError("--ramp-width must be above 0 and at most " +
                                        FormatGeneral(kMaxRampWidth, sep));
           target.RampWidth = v;
         },
         "the ramp's band in dead zones (the 40-node ring's straight turn as a curvature; default 1)")
      ->type_name("W");
}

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
        throw CLI::ValidationError(option, "'" + items[i] + "' repeats '" + items[j] + "' (each value once)");
}

}  // namespace

void AddNodeList(CLI::App* app, std::vector<int>& nodes, const std::string& sep) {
  const char delimiter = ListDelimiter(sep);
  app->add_option_function<std::string>(
         "--nodes",
         [&nodes, delimiter](const std::string& text) {
           nodes.clear();
           const std::vector<std::string> items = SplitList(text, delimiter);
           for (const std::string& item : items) nodes.push_back(ReadNodes(item));
           RefuseRepeats(nodes, "--nodes", items);
         },
         "node counts, separated by " + ListDelimiterName(sep) + " (default 20" + delimiter + "40" + delimiter + "80" +
             delimiter + "160)")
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
         "time steps in s, separated by " + ListDelimiterName(sep))
      ->type_name("LIST");
}

}  // namespace ringjump::cli
