#include "trace.h"

#include <string>

#include "common/number_text.h"
#include "model/arith/fault.h"
#include "model/ring.h"
#include "output.h"

namespace ringjump::cli {

int RunTrace(const TraceOptions& opt, const std::string& sep, std::FILE* out, std::FILE* err) {
  TModel m;
  m.Resolution = opt.resolution;
  ResetModel(m, opt.params);
  if (opt.load) ToggleLoad(m);
  if (opt.settle) ToggleStartPosForce(m);
  if (opt.disForce) ToggleDisForce(m);

  try {
    try {
      WriteOut(out, "time\theight\tvel\test\n");
      for (std::int64_t k = 1; k <= opt.steps; ++k) {
        StepModel(m);
        if (k % opt.every != 0) continue;
        ComputeHeight(m);
        ComputeCenterVel(m);
        ComputeApexEstimate(m);
        WriteOut(out, FormatGeneral(m.SimTime, sep) + '\t' + FormatGeneral(m.Height, sep) + '\t' +
                          FormatGeneral(m.CenterVel, sep) + '\t' + FormatGeneral(m.ApexEstimate, sep) + '\n');
      }
      FlushOut(out);
    } catch (const ArithmeticError& e) {
      // A failing step leaves SimTime at the start of that step. The rows
      // before the fault go out first.
      const std::string fault = e.what() + std::string(" at simulated time ") + FormatGeneral(m.SimTime, sep) + " s";
      FlushOut(out);
      std::fprintf(err, "ringjump-cli: %s\n", fault.c_str());
      return 1;
    }
  } catch (const OutputError& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace ringjump::cli
