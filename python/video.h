#pragma once
// Videos and pictures of the ring from Python, drawn by the scene view's
// code; only in a module built with the window's drawing and FFmpeg.

#include <pybind11/numpy.h>

#include "model/ring.h"

namespace ringjump::python {

// The ring as a video frame of width x height px: an (height, width, 3)
// array of 8-bit RGB.
pybind11::array RenderRing(const TModel& model, int width, int height);

// The same picture as the bytes of a PNG file, for a notebook's display.
pybind11::bytes RenderRingPng(const TModel& model, int width, int height);

// ringjump._core.run_video.
void BindVideo(pybind11::module_& m);

}  // namespace ringjump::python
