// A record as rerun, merge, --resume and plot read it.
#include "formats/run_record.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const ringjump::TReadRecord read = ringjump::ParseRunRecord("fuzz.json", ringjump::fuzz::Text(data, size));
    // What reads is a record the tool can run: a study's plan of runs, or one set's lengths.
    if (read.Info.Study && read.Info.Study->Runs() == 0) __builtin_trap();
    if (!read.Info.Study && read.Info.Lengths.empty()) __builtin_trap();
  } catch (const ringjump::RecordError&) {
  }
  return 0;
}
