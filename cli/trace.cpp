#include "trace.h"

#include <string>

#include "common/number_text.h"
#include "model/fpcheck.h"
#include "model/observables.h"
#include "model/step.h"

namespace ringjump::cli {

int RunTrace(const TraceOptions& opt, const std::string& sep, std::FILE* out, std::FILE* err) {
  TModel m;
  ResetModel(m, opt.params);
  if (opt.load) ToggleLoad(m);
  if (opt.settle) ToggleStartPosForce(m);
  if (opt.disForce) ToggleDisForce(m);

  std::fputs("time\theight\tvel\test\n", out);
  try {
    for (std::int64_t k = 1; k <= opt.steps; ++k) {
      StepModel(m);
      if (k % opt.every != 0) continue;
      ComputeHeight(m);
      ComputeCenterVel(m);
      ComputeApexEstimate(m);
      const std::string row = FormatGeneral(m.SimTime, sep) + '\t' + FormatGeneral(m.Height, sep) + '\t' +
                              FormatGeneral(m.CenterVel, sep) + '\t' + FormatGeneral(m.ApexEstimate, sep) + '\n';
      std::fputs(row.c_str(), out);
    }
  } catch (const ArithmeticError& e) {
    // A failing step leaves SimTime at the start of that step.
    std::fflush(out);
    std::fprintf(err, "ringjump-cli: %s at simulated time %s s\n", e.what(), FormatGeneral(m.SimTime, sep).c_str());
    return 1;
  }
  std::fflush(out);
  return 0;
}

}  // namespace ringjump::cli
