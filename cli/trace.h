#pragma once
// The trace command: one ring stepped headless, observables printed as rows.

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/ring.h"

namespace ringjump::cli {

struct TTraceOptions {
  TParameters Params = kWindowParameters;
  TResolution Resolution;
  bool Load = false;      // attach the load (ToggleLoad)
  bool Settle = false;    // settling damping on (ToggleStartPosForce)
  bool DisForce = false;  // DisForce on (ToggleDisForce)
  std::int64_t Steps = 1000000;
  std::int64_t Every = 1000;
};

// Prints the header and a row every Every steps to out. On an arithmetic
// fault prints the error and the simulated time to err and returns 1; when
// out fails, stops there, says so on err and returns 1; otherwise returns 0.
int RunTrace(const TTraceOptions& options, const std::string& decimalSeparator, std::FILE* out, std::FILE* err);

}  // namespace ringjump::cli
