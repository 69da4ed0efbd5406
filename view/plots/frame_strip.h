#pragma once
// The frame strip: the ring's shape at moments from just before the release
// to the apex, side by side on the floor line like a high-speed camera's
// strip, each frame labelled with its time from the release.

#include <QString>
#include <cstddef>
#include <vector>

#include "study/experiment.h"
#include "study/run_series.h"

class QCustomPlot;

namespace ringjump {

// What the strip says besides its frames: whether the last frame is the
// apex (labelled so), and a note over the frames (a run without a flight).
struct TFrameStripText {
  bool LastIsApex = true;
  QString Note;
};

// The strip's texts for a run that ended with `metrics` and recorded
// `frames` frames: a run that did not lift off, found no apex or has no
// frames says so.
TFrameStripText FrameStripTextOf(const TJumpMetrics& metrics, std::size_t frames);

// Replaces what the plot showed with the frames, left to right in the given
// order. Both axes keep one scale, so the rings are round. Where a ring
// would be drawn small because it jumps high for its size, the heights of
// the frames above the floor are drawn compressed, so that each ring is as
// large as its share of the width allows; the height axis then has no
// ticks, and each frame's label gives its lowest point above the floor.
void PlotFrameStrip(QCustomPlot& plot, const std::vector<TRingFrame>& frames, const TFrameStripText& text = {});

// Removes the frames.
void ClearFrameStrip(QCustomPlot& plot);

}  // namespace ringjump
