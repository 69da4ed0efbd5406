// A fit's record as rerun reads it.
#include "formats/fit_record.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const ringjump::TFitRecord r = ringjump::ParseFitRecord("fuzz.json", ringjump::fuzz::Text(data, size));
    // What reads is a fit the tool can run again: one or more free parameters in order.
    if (r.Free.empty() || r.MaxIterations < 1) __builtin_trap();
    for (const ringjump::TFitFree& f : r.Free)
      if (!(f.Low <= f.Start && f.Start <= f.High)) __builtin_trap();
  } catch (const ringjump::RecordError&) {
  }
  return 0;
}
