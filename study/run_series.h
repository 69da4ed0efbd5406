#pragma once
// The recorded course of one experiment, for plots: observables and
// energies at regular steps, and the ring's shape at regular times from the
// last moment of the press to the apex.

#include <cstdint>
#include <vector>

#include "model/physics/energy.h"
#include "model/ring.h"
#include "study/experiment.h"

namespace ringjump {

struct TSeriesPoint {
  TRunPhase Phase;
  double SinceStart;    // s since the start of the press
  double SinceRelease;  // s since the release, negative before it
  double Height;        // m
  double Vel;           // m/s, CenterVel
  double Est;           // m, the apex estimate for this state
  TEnergies Energies;   // J
};

// The whole ring (both halves, in ring order from the top node, closed by
// repeating the top node) at one moment.
struct TRingFrame {
  double SinceRelease;       // s
  std::vector<TVec2> Nodes;  // m
};

struct TRunSeries {
  std::vector<TSeriesPoint> Points;
  std::vector<TRingFrame> Frames;
};

// The whole ring of a state as a closed outline.
std::vector<TVec2> RingOutline(const TModel& m);

// Hooks that record a point every `every` steps and, from the last press
// sample on, a frame every `frameEvery` steps (0: none); poll, step and
// flight as given.
TRunHooks SeriesHooks(TRunSeries& series, std::int64_t every, std::int64_t frameEvery, TRunHooks base = {});

// `count` frames evenly spread in time from the first recorded frame to the
// last (the apex), each the recorded frame nearest its time.
std::vector<TRingFrame> PickFrames(const std::vector<TRingFrame>& frames, int count);

}  // namespace ringjump
