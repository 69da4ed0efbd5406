#pragma once
// One frame of a video (or of Python's Ring.render): the scene as the window
// draws it, in a view that keeps the ring in the picture, with a caption of
// the phase and the status texts over it.

#include <string>

#include <QImage>

#include "model/ring.h"
#include "screen_mapping.h"

namespace ringjump {

// The floor's distance above the bottom edge of a frame `height` px tall.
int VideoBottomMargin(int height);

// The view of a width x height frame: the ring's axis in the middle, the
// floor near the bottom, scrolled up only as far as needed to keep the
// ring's top below the caption.
TViewState VideoView(const TModel& model, int width, int height);

// Draws the model into `canvas` (its size is the frame's) with DrawScene,
// then the caption: `phase` (may be empty) on the first line, the status
// texts on the second. Throws ArithmeticError as DrawScene does.
void DrawVideoFrame(TModel& model, const std::string& phase, QImage& canvas);

// The caption alone, over what `canvas` shows: `phase` on the first line,
// `status` on the second, at the top left on a black ground.
void DrawVideoCaption(const std::string& phase, const std::string& status, QImage& canvas);

}  // namespace ringjump
