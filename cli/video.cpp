#include "video.h"

#include <CLI/CLI.hpp>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "formats/pending_file.h"
#include "formats/result_file.h"
#include "formats/run_record.h"
#include "formats/video_file.h"
#include "options.h"
#include "study/sweep_plan.h"
#include "sweep.h"
#include "text/number_text.h"
#include "view/video_frame.h"

namespace ringjump::cli {

namespace {

// The press is played at least this fast (simulated s per s), so that its
// 1.5 s take no longer than they did.
constexpr double kPressSpeed = 1.0;
// The longest stretch after the release a video may show.
constexpr double kMaxTo = 60.0;  // s

// When each frame is due: frame n shows the first state at or after its
// simulated time. From the press, the press plays at kPressSpeed (or the
// chosen speed when that is faster), the rest at the chosen speed.
class TFrameClock {
 public:
  TFrameClock(const TVideoOptions& o, double pressEnd)
      : fps_(o.Fps),
        speed_(o.Speed),
        pressSpeed_(std::max(o.Speed, kPressSpeed)),
        pressEnd_(pressEnd),
        fromRelease_(o.FromRelease) {
    // Frames up to --to; the tolerance keeps a frame that falls on it exactly.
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

// Qt draws the caption's text only with an application; a headless program
// asks for no display.
std::unique_ptr<QGuiApplication> OffscreenApplication() {
  if (QCoreApplication::instance()) return nullptr;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QtMessageHandler qtDefault = nullptr;
  static const bool filtered = [] {
    qtDefault = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      if (text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
      if (qtDefault) qtDefault(type, context, text);
    });
    return true;
  }();
  (void)filtered;
  static int argc = 1;
  static char name[] = "ringjump-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

bool VideoAvailable() { return true; }

void AddVideoOptions(CLI::App& command, TVideoOptions& o, const std::string& sep) {
  command
      .add_option("--video", o.Output,
                  "also write a video of the run: .mp4 (H.264), .webm (VP9) or .gif, drawn as the window draws it")
      ->type_name("OUT")
      ->check(
          [](const std::string& output) {
            return VideoFormatOf(output) ? std::string() : output + ": a video's extension is .mp4, .webm or .gif";
          },
          "OUT");
  AddWhole<int>(&command, "--fps", o.Fps, 1, "the video's frames per second (default 30)")
      ->check(CLI::Range(1, 120))
      ->type_name("N");
  command
      .add_option_function<std::string>(
          "--speed",
          [&o, sep](const std::string& text) {
            const std::optional<double> s = ParseDecimal(text, sep);
            if (!s || !(*s >= 1e-4 && *s <= 100))
              throw CLI::ValidationError("--speed", "'" + text + "': --speed must be from 0.0001 to 100");
            o.Speed = *s;
          },
          WithDefault("simulated seconds per second of video after the release; the press plays at 1 or faster",
                      o.Speed, sep))
      ->type_name("S");
  command
      .add_option_function<std::string>(
          "--size",
          [&o](const std::string& text) {
            const auto x = text.find('x');
            const std::optional<int> w = x == std::string::npos ? std::nullopt : ParseWhole<int>(text.substr(0, x));
            const std::optional<int> h = x == std::string::npos ? std::nullopt : ParseWhole<int>(text.substr(x + 1));
            if (!w || !h || *w < 16 || *h < 16 || *w > 8192 || *h > 8192)
              throw CLI::ValidationError("--size", "'" + text + "' is no WxH of 16 to 8192 pixels each");
            o.Width = *w;
            o.Height = *h;
          },
          "the video's size in pixels (default 1280x720)")
      ->type_name("WxH");
  command
      .add_option_function<std::string>(
          "--from",
          [&o](const std::string& text) {
            if (text != "press" && text != "release")
              throw CLI::ValidationError("--from", "'" + text + "' is neither press nor release");
            o.FromRelease = text == "release";
          },
          "where the video starts: press (default) or release")
      ->type_name("press|release");
  command
      .add_option_function<std::string>(
          "--to",
          [&o, sep](const std::string& text) {
            if (text == "apex") {
              o.To = std::numeric_limits<double>::quiet_NaN();
              return;
            }
            const std::optional<double> t = ParseDecimal(text, sep);
            if (!t || !(*t >= 0 && *t <= kMaxTo))
              throw CLI::ValidationError("--to", "'" + text + "' is neither apex nor a time from 0 to " +
                                                     FormatGeneral(kMaxTo, sep) + " s after the release");
            o.To = *t;
          },
          "where the video ends: apex (default) or a time in s after the release")
      ->type_name("apex|T");
}

std::string VideoOptionsProblem(const TVideoOptions& o) {
  const std::optional<TVideoFormat> format = VideoFormatOf(o.Output);
  if (!format) return o.Output + ": a video's extension is .mp4, .webm or .gif";
  const std::string size = VideoSizeProblem(*format, o.Width, o.Height);
  return size.empty() ? size : "--size " + std::to_string(o.Width) + "x" + std::to_string(o.Height) + ": " + size;
}

int CheckVideoOutput(const TVideoOptions& o, std::FILE* err) {
  try {
    TPendingFile(o.Output).Discard();  // can be written, before the run rather than after it
  } catch (const FileError& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

std::optional<TRunJob> RecordedRun(const std::string& path, std::optional<std::size_t> k, std::string& problem) {
  const TReadRecord record = ReadRunRecord(path);
  const TRunRecordInfo& info = record.Info;
  const auto pick = [&](std::size_t runs) {
    if (runs == 0)
      problem = path + " records no runs";
    else if (!k)
      problem = path + " records " + std::to_string(runs) + " runs: --video-run K picks one (0 to " +
                std::to_string(runs - 1) + ")";
    else if (*k >= runs)
      problem = "--video-run " + std::to_string(*k) + ": " + path + " records runs 0 to " + std::to_string(runs - 1);
    return problem.empty();
  };
  switch (record.Kind) {
    case TRecordKind::Run:
      if (info.Lengths.size() != 1) {
        problem = path + ": a run's record holds one length";
        return std::nullopt;
      }
      if (k && *k != 0) {
        problem = "--video-run " + std::to_string(*k) + ": " + path + " records one run, 0";
        return std::nullopt;
      }
      {
        TParameters params = info.Params;
        params.RingLength = info.Lengths.front();
        return TRunJob{params, info.Resolution};
      }
    case TRecordKind::Sweep:
      if (!info.Sweep || !pick(info.Lengths.size())) return std::nullopt;
      return TRunJob{ParametersAt(*info.Sweep, info.Lengths[*k]), info.Resolution, info.LoadAttachedAtStart,
                     info.DisForceOnAtStart};
    case TRecordKind::Study:
      if (!info.Study || !pick(info.Study->Runs())) return std::nullopt;
      return info.Study->Run(*k);
    case TRecordKind::Converge: problem = path + ": a convergence study's runs make no video"; return std::nullopt;
  }
  return std::nullopt;
}

int RunVideo(const TRunJob& job, const TVideoOptions& o, const std::string& sep, const std::atomic<bool>* stop,
             std::FILE* err) {
  const std::unique_ptr<QGuiApplication> app = OffscreenApplication();
  QImage canvas(o.Width, o.Height, QImage::Format_RGB888);
  std::optional<TVideoWriter> video;
  try {
    video.emplace(o.Output, o.Width, o.Height, o.Fps);
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }

  TModel probe;
  probe.Resolution = job.Resolution;
  const double pressEnd = PressPhaseEnd(probe);  // s
  const TFrameClock clock(o, pressEnd);
  const double pressSpeed = std::max(o.Speed, kPressSpeed);
  std::int64_t next = 0;  // the next frame's number
  std::string failure;    // a drawing or file error, which ends the run
  std::atomic<bool> abandon = false;
  bool ended = false;  // past --to
  TModel lastShown;    // the state of the last frame, to go on from past the apex
  bool shownAny = false;
  const auto start = std::chrono::steady_clock::now();
  auto lastNote = start;
  const auto progress = [&](double since) {
    if (o.Quiet) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1) || now - lastNote < std::chrono::seconds(1)) return;
    lastNote = now;
    std::fprintf(err, "ringjump-cli: video, %lld frames (%s s), at %s s after the release\n",
                 static_cast<long long>(next), FormatSignificant(static_cast<double>(next) / o.Fps, 3, sep).c_str(),
                 FormatSignificant(since, 3, sep).c_str());
  };
  // Draws the state into every frame due by now.
  const auto show = [&](TRunPhase phase, const TModel& m, double since, bool pastApex) {
    if (!clock.Wanted(next)) {
      ended = true;
      return;
    }
    if (since < clock.Due(next)) return;
    TModel shown = m;  // DrawScene computes the observables into its model
    DrawVideoFrame(shown, PhaseCaption(phase, pastApex, o.Speed, pressSpeed, sep), canvas);
    while (clock.Wanted(next) && since >= clock.Due(next)) {
      video->AddFrame(canvas.constBits(), canvas.bytesPerLine());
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
    if (stop && *stop) abandon = true;
    progress(m.StartPosForceOn ? m.SimTime - pressEnd : m.SimTime);
  };
  const TRunOutcome outcome = MeasureRun(job, measure, abandon);
  if (stop && *stop) {
    std::fprintf(err, "ringjump-cli: interrupted; no video written\n");
    return 130;
  }
  try {
    if (!failure.empty()) throw FileError(failure);
    if (!outcome.Fault.empty() && !ended) {
      std::fprintf(err, "ringjump-cli: video of length %s m: %s\n", FormatGeneral(job.Params.RingLength, sep).c_str(),
                   FaultText(outcome, sep).c_str());
      return 1;
    }
    // Past the apex (a --to beyond it): the flight goes on from the last
    // frame's state, stepped as the run steps it.
    if (!ended && !std::isnan(o.To) && shownAny && outcome.End == TRunEnd::LiftedOff) {
      TModel m = lastShown;
      std::int64_t steps = 0;
      while (clock.Wanted(next)) {
        StepModel(m);
        show(TRunPhase::Flight, m, m.SimTime, true);
        if (++steps % 10000 == 0) {
          if (stop && *stop) {
            std::fprintf(err, "ringjump-cli: interrupted; no video written\n");
            return 130;
          }
          progress(m.SimTime);
        }
      }
    }
    if (next == 0) {
      // A run too short for a single frame still gets its last state.
      TModel last = outcome.Model;
      DrawVideoFrame(last, {}, canvas);
      video->AddFrame(canvas.constBits(), canvas.bytesPerLine());
      ++next;
    }
    video->Commit();
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  if (!o.Quiet) {
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(err, "ringjump-cli: wrote %s: %lld frames, %s s at %d fps, in %s s\n", o.Output.c_str(),
                 static_cast<long long>(next), FormatSignificant(static_cast<double>(next) / o.Fps, 4, sep).c_str(),
                 o.Fps, FormatSignificant(took, 3, sep).c_str());
  }
  return 0;
}

}  // namespace ringjump::cli
