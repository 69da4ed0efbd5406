#include "screen_mapping.h"

#include <cmath>
#include <limits>

#include "model/arith/fault.h"

namespace ringjump {

namespace {

// Rounds a pixel coordinate ties to even (the default rounding mode). A NaN
// or a value beyond 64 bits is an invalid operation, as for any rounding to
// an integer; a value that fits 64 but not 32 bits lies far outside any
// image and is held at the 32-bit limit, so the line keeps its side.
std::int32_t RoundPixel(double v) {
  const double r = static_cast<double>(RoundToInt64(v));
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r < kLow ? kLow : (r > kHigh ? kHigh : r));
}

}  // namespace

std::int32_t ScreenX(const TViewState& view, double x) {
  return RoundPixel(PixelsPerMeter * x + view.ImageWidth / 2.0 + view.ViewOffsetX);
}

std::int32_t ScreenY(const TViewState& view, double y) {
  return RoundPixel((view.ImageHeight - view.BottomMargin) - PixelsPerMeter * y + view.ViewOffsetY);
}

double ViewOffsetXFromBar(int position, int max) {
  return FpChecked([&] { return (0.5 - static_cast<double>(position) / max) * PixelsPerMeter; });
}

double ViewOffsetYFromBar(int position, int max) {
  return FpChecked([&] { return (1 - static_cast<double>(position) / max) * PixelsPerMeter; });
}

}  // namespace ringjump
