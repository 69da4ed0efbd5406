#include "trace.h"

#include <string>

#include "model/arith/fault.h"
#include "model/ring.h"
#include "output.h"
#include "study/guard.h"
#include "study/runaway.h"
#include "text/number_text.h"

namespace ringjump::cli {

int RunTrace(const TTraceOptions& options, const std::string& sep, std::FILE* out, std::FILE* err) {
  if (const auto refused = RefusedResolution(options.Params, options.Resolution, sep)) return UsageError(err, *refused);
  TModel m;
  m.Resolution = options.Resolution;
  ResetModel(m, options.Params);
  if (options.Load) ToggleLoad(m);
  if (options.Settle) ToggleStartPosForce(m);
  if (options.DisForce) ToggleDisForce(m);

  try {
    try {
      TRunawayWatch watch(m);
      // Every millisecond of a default ring, and at the last step.
      constexpr std::int64_t kWatchEvery = 1000;
      WriteOut(out, "time\theight\tvel\test\n");
      for (std::int64_t k = 1; k <= options.Steps; ++k) {
        StepModel(m);
        if (k % kWatchEvery == 0 || k == options.Steps)
          if (const std::optional<TRunaway> r = watch.Check(m))
            std::fprintf(err, "ringjump-cli: warning: %s\n", RunawayText(*r, sep).c_str());
        if (k % options.Every != 0) continue;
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
