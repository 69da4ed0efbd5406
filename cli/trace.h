#pragma once
// The trace command: one ring stepped headless, observables printed as rows.

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/ring.h"

namespace ringjump::cli {

struct TraceOptions {
  TParameters params{0.255, 0.12, 0.00165, 3900};  // the window's defaults
  TResolution resolution;
  bool load = false;      // attach the load (ToggleLoad)
  bool settle = false;    // settling damping on (ToggleStartPosForce)
  bool disForce = false;  // DisForce on (ToggleDisForce)
  std::int64_t steps = 1000000;
  std::int64_t every = 1000;
};

// Prints the header and a row every `every` steps to out. On an arithmetic
// fault prints the error and the simulated time to err and returns 1; when
// out fails, stops there, says so on err and returns 1; otherwise returns 0.
int RunTrace(const TraceOptions& opt, const std::string& decimalSeparator, std::FILE* out, std::FILE* err);

}  // namespace ringjump::cli
