#pragma once
// Where the windows open and how big: the main window at its design place
// and size, grown to show the whole layout where the screen has room; every
// window kept inside the screen's free area, however small.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace ringjump {

inline constexpr QPoint DesignWindowPos(288, 61);    // px, top-left of the frame
inline constexpr QSize DesignClientSize(1013, 649);  // px, client area as designed
inline constexpr QSize LayoutExtent(905, 745);       // px, right and bottom edge of the controls
inline constexpr int LayoutBottomMargin = 8;         // px below ScrollBar2, as above Image1
// The foot of the controls left of the scene ("measurement"): a client area
// less tall than the layout shrinks the scene, its floor at its foot in
// view, down to what these controls need.
inline constexpr int LeftColumnBottom = 537;  // px

// Frame allowance while the window manager has not yet said how big its
// frame is: a title bar and thin borders.
inline constexpr QMargins FrameAllowance(8, 32, 8, 8);

struct TWindowPlace {
  QPoint framePos;   // px, top-left of the frame on the desktop
  QSize clientSize;  // px
};

// The main window's start place on a screen whose free area is `available`,
// for a frame of the given margins. The window is as tall as the layout
// needs where that fits, otherwise as tall as fits (its content scrolls
// then); it moves up only as far as growing needs. Its width and
// horizontal place stay as designed where the screen has room; on a
// narrower screen it moves left, and shrinks only where even that is not
// enough.
TWindowPlace StartPlace(const QRect& available, const QMargins& frame);

// How far the scene view grows in a client area of the given size: by
// whatever the client has beyond the design width and beyond the layout's
// height; nothing sideways at the design width or below. A client less tall
// than the layout shrinks it (a negative height), as far as the client is
// shorter, but never below LeftColumnBottom + LayoutBottomMargin.
inline constexpr int MinClientHeight = LeftColumnBottom + LayoutBottomMargin;
QSize SceneGrowth(const QSize& client);

// A secondary window of client size `wanted`, shrunk to what the free area
// holds with its frame and centred in it.
TWindowPlace FittedPlace(const QRect& available, const QMargins& frame, const QSize& wanted);

}  // namespace ringjump
