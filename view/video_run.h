#pragma once
// A run drawn into a video: the experiment run once more, each frame drawn
// by DrawVideoFrame when its simulated time comes and handed to the
// encoder at once, so that no frame is kept. Slow motion after the release;
// the press is played faster. Needs a QGuiApplication for the caption.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "study/runner.h"

namespace ringjump {

struct TVideoSettings {
  std::filesystem::path Output;                          // .mp4 (H.264), .webm (VP9) or .gif
  int Fps = 30;                                          // frames per second of playback
  double Speed = 0.05;                                   // simulated seconds per second of playback after the release
  int Width = 1280;                                      // px
  int Height = 720;                                      // px
  bool FromRelease = false;                              // start at the release instead of the start of the press
  double To = std::numeric_limits<double>::quiet_NaN();  // s after the release; NaN: up to the apex
};

// The press is played at least this fast (simulated s per s).
inline constexpr double VideoPressSpeed = 1.0;
// The slowest and fastest playback, and the latest end after the release.
inline constexpr double VideoMinSpeed = 1e-4;
inline constexpr double VideoMaxSpeed = 100;
inline constexpr double VideoMaxTo = 60;  // s

struct TVideoOutcome {
  std::int64_t Frames = 0;
  bool Stopped = false;  // `stop` ended it; no file was written
  std::string Fault;     // the run's arithmetic error (no file written), with Run's details
  TRunOutcome Run;       // the run as it ended (its fault time and phase)
};

// Between batches: the frames so far and the simulated time since the
// start of the press (NaN after the release) and since the release (negative
// before it, NaN in a press that ends at rest); returning true stops the
// video (nothing is written).
using TVideoPoll = std::function<bool(std::int64_t frames, double sinceStart, double sinceRelease)>;

// Writes the video of `job`. Throws FileError naming the output when it
// cannot be written; the file appears only when the outcome has neither
// Stopped nor a Fault.
TVideoOutcome WriteRunVideo(const TRunJob& job, const TVideoSettings& settings, const TVideoPoll& poll);

}  // namespace ringjump
