#pragma once
// From model coordinates (metres, y up) to pixels of the scene image (rows
// down), and the view offsets that the two scroll bars set.

#include <cstdint>

namespace ringjump {

// Scale of both axes and of the view offsets.
inline constexpr double PixelsPerMeter = 1500.0;

// The view's geometry: the image size read once when the window is created,
// the floor's distance above the bottom edge, and the scroll offsets.
struct TViewState {
  std::int32_t ImageWidth = 0;    // px
  std::int32_t ImageHeight = 0;   // px
  std::int32_t BottomMargin = 0;  // px
  double ViewOffsetX = 0.0;       // px, added to every column
  double ViewOffsetY = 0.0;       // px, added to every row
};

// Pixel column of the horizontal position x (m), rounded ties to even.
std::int32_t ScreenX(const TViewState& view, double x);

// Pixel row of the height y (m), rounded ties to even.
std::int32_t ScreenY(const TViewState& view, double y);

// ViewOffsetX for the horizontal bar: 0 in the middle, +750 px at the left end.
double ViewOffsetXFromBar(int position, int max);

// ViewOffsetY for the vertical bar: 0 at the bottom end, 1500 px at the top.
double ViewOffsetYFromBar(int position, int max);

}  // namespace ringjump
