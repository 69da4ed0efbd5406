#pragma once
// The frame strip: the ring's shape at moments from just before the release
// to the apex, side by side on the floor line like a high-speed camera's
// strip, each frame labelled with its time from the release.

#include <vector>

#include "study/run_series.h"

class QCustomPlot;

namespace ringjump {

// Replaces what the plot showed with the frames, left to right in the given
// order. Both axes keep one scale, so the rings are round.
void PlotFrameStrip(QCustomPlot& plot, const std::vector<TRingFrame>& frames);

// Removes the frames.
void ClearFrameStrip(QCustomPlot& plot);

}  // namespace ringjump
