// A file of measurements as fit, plot --measured and the plots window read it.
#include <cmath>

#include "formats/measured_file.h"
#include "formats/plot_input.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = ringjump::fuzz::Text(data, size);
  try {
    const ringjump::TMeasuredData d = ringjump::ParseMeasured("fuzz.csv", text, "apex_sim_m", "s");
    // What reads is a measurement per row, each finite, each sigma above 0.
    if (d.Measured.empty() || d.Values.size() != d.Measured.size() || d.Sigma.size() != d.Measured.size())
      __builtin_trap();
    for (std::size_t r = 0; r < d.Measured.size(); ++r)
      if (!std::isfinite(d.Measured[r]) || !(d.Sigma[r] > 0)) __builtin_trap();
  } catch (const ringjump::InputError&) {
  }
  try {
    for (const ringjump::TMeasuredPoints& m : ringjump::ParseMeasuredPoints("fuzz.csv", text, ringjump::TParam::Length))
      if (m.Across.size() != m.Value.size() || (!m.Sigma.empty() && m.Sigma.size() != m.Value.size())) __builtin_trap();
  } catch (const ringjump::InputError&) {
  }
  return 0;
}
