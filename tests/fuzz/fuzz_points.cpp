// A file of points as study --points and Python's study(points=...) read it,
// and a sensitivity analysis's indices table as plot reads it (the first
// byte chooses).
#include "formats/delimited.h"
#include "formats/points_file.h"
#include "formats/sensitivity_table.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text = ringjump::fuzz::Text(data + 1, size - 1);
  try {
    if (data[0] % 2 == 0) {
      const ringjump::TPointsFile f = ringjump::ParsePoints("fuzz.csv", text);
      // What reads is a value of each parameter in each point, each allowed.
      if (f.Points.empty() || f.Lines.size() != f.Points.size()) __builtin_trap();
      for (const auto& point : f.Points) {
        if (point.size() != f.Params.size()) __builtin_trap();
        for (std::size_t i = 0; i < point.size(); ++i)
          if (!ringjump::Allowed(f.Params[i], point[i])) __builtin_trap();
      }
    } else {
      if (ringjump::ParseSensitivityTable("fuzz.csv", text).empty()) __builtin_trap();
    }
  } catch (const ringjump::InputError&) {
  }
  return 0;
}
