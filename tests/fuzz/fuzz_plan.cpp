// A study's plan file (TOML).
#include "formats/plan_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const ringjump::TPlanFile file = ringjump::ParsePlanFile("fuzz.toml", ringjump::fuzz::Text(data, size));
    if (file.Plan.Runs() == 0 || file.Plan.Runs() > ringjump::MaxStudyRuns) __builtin_trap();
  } catch (const ringjump::PlanError&) {
  }
  return 0;
}
