#pragma once
// The scene: floor, height scale and ring on a raster image, then the four
// status texts.

#include <functional>
#include <string>

#include <QImage>

#include "model/ring.h"
#include "screen_mapping.h"

namespace ringjump {

// The four status texts, in the order they are written.
enum class TStatusLabel { Time, Height, Vel, Est };

// Shows one status text; the window maps it to its label.
using TSetStatus = std::function<void(TStatusLabel, const std::string&)>;

// Scene colours.
inline constexpr QRgb SceneBlack = qRgb(0, 0, 0);
inline constexpr QRgb SceneSilver = qRgb(192, 192, 192);
inline constexpr QRgb SceneYellow = qRgb(255, 255, 0);

// Repaints the whole canvas from the model, then computes the observables
// one by one and shows each status text as soon as its value is known. An
// ArithmeticError leaves the picture and the texts before it updated and
// propagates.
void DrawScene(TModel& model, const TViewState& view, QImage& canvas, const TSetStatus& setStatus);

}  // namespace ringjump
