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
inline constexpr QRgb SceneLoadColour = qRgb(255, 150, 40);        // the weight on the top node
inline constexpr QRgb SceneDisForceColour = qRgb(80, 200, 255);    // the DisForce arrow and its target
inline constexpr QRgb SceneGroundColour = qRgb(96, 96, 96);        // the hatching below the floor
inline constexpr QRgb SceneScaleLineColour = qRgb(128, 128, 128);  // the dashed 1 m line

// What is drawn besides the bare scene (black ground, floor, 1 m line, the
// ten 5 cm ticks on the left edge and the ring).
struct TSceneExtras {
  // Heights in metres beside the ticks, ticks on the right edge too,
  // further ticks wherever the view shows more than the first half metre,
  // a hatched ground below the floor and the 1 m line dashed and grey.
  bool Scale = true;
  // A weight on the top node while a load hangs there, with its mass, and an
  // arrow for the DisForce with its size (and its target height) while it is on.
  bool Actions = true;
};

// How the DisForce is drawn: an arrow the way it pushes the top node, or,
// within DisForceHoldBand px of its target, where it switches its way from
// step to step, as holding the node there.
enum class TDisForceLook { Down, Up, Holds };
inline constexpr double DisForceHoldBand = 1.5;  // px
TDisForceLook DisForceLookOf(const TModel& m);

// Rows kept between a followed ring's top and the image's top edge.
inline constexpr double FollowMargin = 24.0;  // px

// The view moved up, beyond what the scroll bars set, while the ring's top
// is above it: the ring then stays FollowMargin px below the top edge. The
// same view where the ring is within sight (or has no finite position).
TViewState FollowedView(const TModel& model, TViewState view);

// The picture alone, without the status texts.
void DrawScenePicture(const TModel& model, const TViewState& view, QImage& canvas, TSceneExtras extras = {});

// Repaints the whole canvas from the model, then computes the observables
// one by one and shows each status text as soon as its value is known. An
// ArithmeticError leaves the picture and the texts before it updated and
// propagates.
void DrawScene(TModel& model, const TViewState& view, QImage& canvas, const TSetStatus& setStatus,
               TSceneExtras extras = {});

}  // namespace ringjump
