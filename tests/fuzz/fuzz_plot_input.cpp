// What plot draws: a jump-analysis table, a time series in either decimal
// separator, or a study's table of the plan below (the first byte chooses).
#include "formats/plot_input.h"
#include "fuzz_input.h"

namespace {

const ringjump::TStudyPlan& Plan() {
  static const ringjump::TStudyPlan plan = [] {
    ringjump::TStudyPlan p;
    ringjump::AddAxis(p, "length=0.5,0.16", ".");
    ringjump::AddAxis(p, "bend=0.1,0.14", ".");
    return p;
  }();
  return plan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text = ringjump::fuzz::Text(data + 1, size - 1);
  try {
    switch (data[0] % 5) {
      case 0: ringjump::InputKindOf("fuzz.csv", text); break;
      case 1: ringjump::ParseSweepTable("fuzz.csv", text); break;
      case 2: ringjump::ParseTimeSeries("fuzz.tsv", text, ".", data[0] % 2 == 0); break;
      case 3: ringjump::ParseTimeSeries("fuzz.tsv", text, ",", data[0] % 2 == 0); break;
      default: ringjump::ParseStudyTable("fuzz.csv", text, Plan(), Plan().Runs()); break;
    }
  } catch (const ringjump::InputError&) {
  }
  return 0;
}
