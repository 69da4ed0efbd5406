#include "validate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "output.h"
#include "text/number_text.h"

namespace ringjump::cli {

namespace {

std::string Text(double v, const std::string& sep, int digits = 6) { return FormatSignificant(v, digits, sep); }

std::string Percent(double v, double reference, const std::string& sep) {
  return Text((v - reference) / reference * 100, sep, 3);
}

}  // namespace

std::string ValidationReport(const TValidation& v, const TParameters& p, const std::string& sep) {
  std::string out = "ring " + Text(p.RingLength, sep) + " m, bend " + Text(p.BendCoeff, sep) + " N m: EI " +
                    Text(v.Stiffness.BendingStiffness, sep) + " N m^2, EA " + Text(v.Stiffness.StretchStiffness, sep) +
                    " N, slenderness EI/(EA R^2) " + Text(v.Stiffness.Slenderness, sep, 3) + " (a real strip " +
                    Text(v.StripSlenderness, sep, 3) + "; 0 is the thin ring)\n";
  out += "quantity";
  for (int n : v.Nodes) out += '\t' + std::to_string(n) + " nodes";
  out += "\torder\tthin ring\textensible ring\tmodel's law\t";
  const bool has40 = std::find(v.Nodes.begin(), v.Nodes.end(), 40) != v.Nodes.end();
  const std::size_t at40 = has40 ? std::find(v.Nodes.begin(), v.Nodes.end(), 40) - v.Nodes.begin() : 0;
  out += std::string(has40 ? "40 nodes" : "finest") + " vs thin ring %\tfinest vs model's law %\n";
  const auto row = [&](const std::string& name, const TValidated& q) {
    out += name;
    for (double x : q.Measured) out += '\t' + Text(x, sep);
    out += '\t' + Text(q.Order, sep, 3) + '\t' + Text(q.ThinRing, sep) + '\t' + Text(q.Extensible, sep) + '\t' +
           Text(q.ModelLaw, sep);
    const double shown = has40 ? q.Measured[at40] : q.Measured.back();
    out += '\t' + Percent(shown, q.ThinRing, sep) + '\t' + Percent(q.Measured.back(), q.ModelLaw, sep) + '\n';
  };
  const char* const names[] = {"f2 Hz", "f3 Hz", "f4 Hz"};
  for (int k = 0; k < 3; ++k) row(names[k], v.Frequency[k]);
  row("delta m", v.Compression);
  out += "delta on the floor m";
  for (double x : v.SettledCompression) out += '\t' + Text(x, sep);
  out += '\n';
  out += "time step s";
  for (double dt : v.TimeSteps) out += '\t' + Text(dt, sep, 3);
  out +=
      "\n\nf2..f4: free flight, no damping, started in the mode's inextensible shape. delta: the diameter's "
      "change under " +
      Text(v.ForceN, sep, 3) +
      " N on the top node against the bottom node, from the model's stiffness about the circle (no gravity). "
      "delta on the floor: the same force settled on the floor, own weight subtracted; a soft ring's own "
      "weight flattens it first, and the flattened ring gives more. The model's law reads each joint's turn "
      "from the rest lengths, which adds the strain to the curvature; for a slender ring the three theories "
      "agree.\n";
  return out;
}

int RunValidate(const TValidationOptions& options, const std::string& sep, std::FILE* out, std::FILE* err, bool quiet) {
  TValidation v;
  TValidationOptions withProgress = options;
  const auto start = std::chrono::steady_clock::now();
  if (!quiet)
    withProgress.Progress = [&](int nodes, std::size_t done, std::size_t total) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(err, "ringjump-cli: %zu/%zu node counts done (%d nodes), %ld s elapsed\n", done, total, nodes,
                   std::lround(elapsed));
    };
  try {
    v = Validate(withProgress);
  } catch (const std::invalid_argument& e) {
    return UsageError(err, e.what());
  }
  try {
    WriteOut(out, ValidationReport(v, options.Params, sep));
    FlushOut(out);
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace ringjump::cli
