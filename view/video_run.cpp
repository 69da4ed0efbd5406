#include "video_run.h"

#include <QImage>
#include <algorithm>
#include <limits>
#include <optional>

#include "formats/result_file.h"
#include "formats/video_file.h"
#include "text/locale_separator.h"
#include "text/number_text.h"
#include "video_frame.h"

namespace ringjump {

namespace {

// When each frame is due: frame n shows the first state at or after its
// simulated time. From the press, the press plays at VideoPressSpeed (or
// the chosen speed when that is faster), the rest at the chosen speed. A
// press that ends at rest has no end known before it comes: until then its
// frames are timed from the start of the press, and the frames after it
// from its end, once the release has told it.
class TFrameClock {
 public:
  TFrameClock(const TVideoSettings& o, double pressEnd)
      : fps_(o.Fps),
        speed_(o.Speed),
        pressSpeed_(std::max(o.Speed, VideoPressSpeed)),
        to_(o.To),
        fromRelease_(o.FromRelease) {
    if (!std::isnan(pressEnd)) PressEnded(pressEnd);
  }
  bool PressEndKnown() const { return !std::isnan(pressEnd_); }
  void PressEnded(double pressEnd) {
    pressEnd_ = pressEnd;
    // Frames up to To; the tolerance keeps a frame that falls on it exactly.
    if (!std::isnan(to_)) last_ = static_cast<std::int64_t>(std::floor(PlaybackOf(to_) * fps_ + 1e-6));
  }
  // Whether frame n is due at a state `sinceStart` after the start of the
  // press and `sinceRelease` after the release (NaN in a press of unknown end).
  bool Due(std::int64_t n, double sinceStart, double sinceRelease) const {
    const double v = static_cast<double>(n) / fps_;  // s of playback
    if (fromRelease_) return sinceRelease >= v * speed_;
    if (!PressEndKnown()) return sinceStart >= v * pressSpeed_;
    const double pressShown = pressEnd_ / pressSpeed_;
    if (v < pressShown) return sinceRelease >= v * pressSpeed_ - pressEnd_;
    return sinceRelease >= (v - pressShown) * speed_;
  }
  // Whether frame n comes before the end asked for.
  bool Wanted(std::int64_t n) const { return !last_ || n <= *last_; }
  double PressSpeed() const { return pressSpeed_; }

 private:
  // s of playback at s since the release.
  double PlaybackOf(double sinceRelease) const {
    return (fromRelease_ ? 0.0 : pressEnd_ / pressSpeed_) + sinceRelease / speed_;
  }
  double fps_, speed_, pressSpeed_, to_;
  double pressEnd_ = std::numeric_limits<double>::quiet_NaN();
  bool fromRelease_;
  std::optional<std::int64_t> last_;
};

std::string SpeedText(double speed, const std::string& sep) { return FormatSignificant(speed, 3, sep) + "x"; }

std::string PhaseCaption(TRunPhase phase, bool pastApex, double speed, double pressSpeed, const std::string& sep) {
  switch (phase) {
    case TRunPhase::Press: return "Pressed down (played at " + SpeedText(pressSpeed, sep) + ")";
    case TRunPhase::Release: return "Released, on the floor (played at " + SpeedText(speed, sep) + ")";
    case TRunPhase::Flight:
      return std::string(pastApex ? "After the apex" : "In flight") + " (played at " + SpeedText(speed, sep) + ")";
  }
  return {};
}

}  // namespace

TVideoOutcome WriteRunVideo(const TRunJob& job, const TVideoSettings& o, const TVideoPoll& poll) {
  const std::string sep = UserDecimalSeparator();
  QImage canvas(o.Width, o.Height, QImage::Format_RGB888);
  TVideoWriter video(o.Output, o.Width, o.Height, o.Fps);

  // The press's end, where its time fixes it: the ring the run resets.
  TModel probe;
  const bool ringBuilt = ResetForJob(probe, job).empty();
  const double pressEnd = ringBuilt && job.Params.PressEnd == TPressEnd::Time
                              ? PressPhaseEnd(probe)
                              : std::numeric_limits<double>::quiet_NaN();
  TFrameClock clock(o, pressEnd);
  TVideoOutcome out;
  std::int64_t& next = out.Frames;  // the next frame's number
  std::string failure;              // a drawing or file error, which ends the run
  std::atomic<bool> abandon = false;
  bool ended = false;  // past To
  TModel lastShown;    // the state of the last frame, to go on from past the apex
  bool shownAny = false;
  // Draws the state into every frame due by now.
  const auto show = [&](TRunPhase phase, const TModel& m, double sinceStart, double sinceRelease, bool pastApex) {
    if (phase != TRunPhase::Press && !clock.PressEndKnown()) clock.PressEnded(sinceStart - sinceRelease);
    if (!clock.Wanted(next)) {
      ended = true;
      return;
    }
    if (!clock.Due(next, sinceStart, sinceRelease)) return;
    TModel shown = m;  // DrawScene computes the observables into its model
    DrawVideoFrame(shown, PhaseCaption(phase, pastApex, o.Speed, clock.PressSpeed(), sep), canvas);
    while (clock.Wanted(next) && clock.Due(next, sinceStart, sinceRelease)) {
      video.AddFrame(canvas.constBits(), canvas.bytesPerLine());
      ++next;
    }
    lastShown = m;
    shownAny = true;
  };

  TMeasureOptions measure;
  measure.SamplerEvery = 1;
  measure.Sampler = [&](TRunPhase phase, const TModel& m, double sinceStart, double sinceRelease) {
    if (!failure.empty() || ended) return;
    try {
      show(phase, m, sinceStart, sinceRelease, false);
    } catch (const std::exception& e) {
      failure = e.what();
      abandon = true;
    }
    if (ended) abandon = true;
  };
  measure.Progress = [&](const TModel& m) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const bool pressing = m.StartPosForceOn;
    if (poll && poll(next, pressing ? m.SimTime : kNone, pressing ? m.SimTime - pressEnd : m.SimTime)) {
      out.Stopped = true;
      abandon = true;
    }
  };
  out.Run = MeasureRun(job, measure, abandon);
  if (out.Stopped) return out;
  if (!failure.empty()) throw FileError(failure);
  if (!out.Run.Fault.empty() && !ended) {
    out.Fault = out.Run.Fault;
    return out;
  }
  // Past the apex (an end beyond it): the flight goes on from the last
  // frame's state, stepped as the run steps it.
  if (!ended && !std::isnan(o.To) && shownAny && out.Run.End == TRunEnd::LiftedOff) {
    TModel m = lastShown;
    std::int64_t steps = 0;
    try {
      while (clock.Wanted(next)) {
        StepModel(m);
        show(TRunPhase::Flight, m, std::numeric_limits<double>::quiet_NaN(), m.SimTime, true);
        if (++steps % 10000 == 0 && poll && poll(next, std::numeric_limits<double>::quiet_NaN(), m.SimTime)) {
          out.Stopped = true;
          return out;
        }
      }
    } catch (const ArithmeticError& e) {
      out.Fault = e.what();
      return out;
    }
  }
  if (next == 0) {
    // A run too short for a single frame still gets its last state.
    TModel last = out.Run.Model;
    DrawVideoFrame(last, {}, canvas);
    video.AddFrame(canvas.constBits(), canvas.bytesPerLine());
    ++next;
  }
  video.Commit();
  return out;
}

}  // namespace ringjump
