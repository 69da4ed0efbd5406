#include "video_run.h"

#include <QImage>
#include <algorithm>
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
// the chosen speed when that is faster), the rest at the chosen speed.
class TFrameClock {
 public:
  TFrameClock(const TVideoSettings& o, double pressEnd)
      : fps_(o.Fps),
        speed_(o.Speed),
        pressSpeed_(std::max(o.Speed, VideoPressSpeed)),
        pressEnd_(pressEnd),
        fromRelease_(o.FromRelease) {
    // Frames up to To; the tolerance keeps a frame that falls on it exactly.
    if (!std::isnan(o.To)) last_ = static_cast<std::int64_t>(std::floor(PlaybackOf(o.To) * fps_ + 1e-6));
  }
  // s since the release that frame n shows.
  double Due(std::int64_t n) const {
    const double v = static_cast<double>(n) / fps_;  // s of playback
    if (fromRelease_) return v * speed_;
    const double pressShown = pressEnd_ / pressSpeed_;
    if (v < pressShown) return v * pressSpeed_ - pressEnd_;
    return (v - pressShown) * speed_;
  }
  // Whether frame n comes before the end asked for.
  bool Wanted(std::int64_t n) const { return !last_ || n <= *last_; }
  double PressSpeed() const { return pressSpeed_; }

 private:
  // s of playback at s since the release.
  double PlaybackOf(double sinceRelease) const {
    return (fromRelease_ ? 0.0 : pressEnd_ / pressSpeed_) + sinceRelease / speed_;
  }
  double fps_, speed_, pressSpeed_, pressEnd_;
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

  TModel probe;
  probe.Resolution = job.Resolution;
  const double pressEnd = PressPhaseEnd(probe);  // s
  const TFrameClock clock(o, pressEnd);
  TVideoOutcome out;
  std::int64_t& next = out.Frames;  // the next frame's number
  std::string failure;              // a drawing or file error, which ends the run
  std::atomic<bool> abandon = false;
  bool ended = false;  // past To
  TModel lastShown;    // the state of the last frame, to go on from past the apex
  bool shownAny = false;
  // Draws the state into every frame due by now.
  const auto show = [&](TRunPhase phase, const TModel& m, double since, bool pastApex) {
    if (!clock.Wanted(next)) {
      ended = true;
      return;
    }
    if (since < clock.Due(next)) return;
    TModel shown = m;  // DrawScene computes the observables into its model
    DrawVideoFrame(shown, PhaseCaption(phase, pastApex, o.Speed, clock.PressSpeed(), sep), canvas);
    while (clock.Wanted(next) && since >= clock.Due(next)) {
      video.AddFrame(canvas.constBits(), canvas.bytesPerLine());
      ++next;
    }
    lastShown = m;
    shownAny = true;
  };

  TMeasureOptions measure;
  measure.SamplerEvery = 1;
  measure.Sampler = [&](TRunPhase phase, const TModel& m, double, double sinceRelease) {
    if (!failure.empty() || ended) return;
    try {
      show(phase, m, sinceRelease, false);
    } catch (const std::exception& e) {
      failure = e.what();
      abandon = true;
    }
    if (ended) abandon = true;
  };
  measure.Progress = [&](const TModel& m) {
    if (poll && poll(next, m.StartPosForceOn ? m.SimTime - pressEnd : m.SimTime)) {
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
        show(TRunPhase::Flight, m, m.SimTime, true);
        if (++steps % 10000 == 0 && poll && poll(next, m.SimTime)) {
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
