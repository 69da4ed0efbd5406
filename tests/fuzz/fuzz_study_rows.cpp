// A study's table as --resume keeps its rows and merge passes them on: the
// plan below, today's columns or those from before records named them (the
// first byte chooses).
#include "formats/study_input.h"
#include "formats/table_layout.h"
#include "fuzz_input.h"

namespace {

const ringjump::TStudyPlan& Plan() {
  static const ringjump::TStudyPlan plan = [] {
    ringjump::TStudyPlan p;
    ringjump::AddAxis(p, "length=0.5,0.16", ".");
    ringjump::AddAxis(p, "load=on,off", ".");
    ringjump::AddAxis(p, "bend_law=notch,ramp", ".");
    ringjump::FixParameter(p, "nodes=20", ".");
    return p;
  }();
  return plan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ringjump::TTableLayout layout =
      ringjump::StudyLayout(data[0] % 2 ? ringjump::LegacyJumpLayout() : ringjump::JumpLayout());
  try {
    const auto rows = ringjump::ParseStudyRows("fuzz.csv", ringjump::fuzz::Text(data + 1, size - 1), layout, Plan());
    // A row kept is a row of the plan, as written.
    for (const ringjump::TStudyRow& r : rows)
      if (r.Run >= Plan().Runs() || r.Line.find('"') != std::string::npos) __builtin_trap();
  } catch (const ringjump::InputError&) {
  }
  return 0;
}
