#include "video.h"

#include <CLI/CLI.hpp>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "formats/result_file.h"
#include "formats/run_record.h"
#include "formats/video_file.h"
#include "offscreen_qt.h"
#include "options.h"
#include "study/sweep_plan.h"
#include "sweep.h"
#include "text/number_text.h"

namespace ringjump::cli {

namespace {

// Qt draws the caption's text only with an application; a headless program
// asks for no display.
std::unique_ptr<QGuiApplication> OffscreenApplication() {
  if (QCoreApplication::instance()) return nullptr;
  UseOffscreenQt();
  static int argc = 1;
  static char name[] = "ringjump-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

bool VideoAvailable() { return true; }

void AddVideoOptions(CLI::App& command, TVideoOptions& o, const std::string& sep) {
  command
      .add_option_function<std::string>(
          "--video", [&o](const std::string& output) { o.Output = output; },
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
            if (!s || !(*s >= VideoMinSpeed && *s <= VideoMaxSpeed))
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
            if (!t || !(*t >= 0 && *t <= VideoMaxTo))
              throw CLI::ValidationError("--to", "'" + text + "' is neither apex nor a time from 0 to " +
                                                     FormatGeneral(VideoMaxTo, sep) + " s after the release");
            o.To = *t;
          },
          "where the video ends: apex (default) or a time in s after the release")
      ->type_name("apex|T");
}

void AddVideoRun(CLI::App& command, std::optional<std::size_t>& run, const std::string& help) {
  command
      .add_option_function<std::string>(
          "--video-run",
          [&run](const std::string& text) {
            run = ParseWhole<std::size_t>(text);
            if (!run) throw CLI::ValidationError("--video-run", "'" + text + "' is no run number (0, 1, 2, ...)");
          },
          help)
      ->type_name("K");
}

std::string VideoOptionsProblem(const TVideoOptions& o) {
  const std::optional<TVideoFormat> format = VideoFormatOf(o.Output);
  if (!format) return o.Output.string() + ": a video's extension is .mp4, .webm or .gif";
  const std::string size = VideoSizeProblem(*format, o.Width, o.Height);
  return size.empty() ? size : "--size " + std::to_string(o.Width) + "x" + std::to_string(o.Height) + ": " + size;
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
      return TRunJob{ParametersAt(*info.Sweep, info.Lengths[*k]), info.Resolution, info.LoadAttachedAtStart != 0,
                     info.LoadAttachedAtStart, info.DisForceOnAtStart};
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
  const auto start = std::chrono::steady_clock::now();
  auto lastNote = start;
  // A line on err now and then, once the video has taken a second.
  const TVideoPoll poll = [&](std::int64_t frames, double sinceStart, double sinceRelease) {
    if (stop && *stop) return true;
    if (o.Quiet) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1) || now - lastNote < std::chrono::seconds(1)) return false;
    lastNote = now;
    // A press that ends at rest has no release time yet: its own time, then.
    const std::string when = std::isnan(sinceRelease)
                                 ? FormatSignificant(sinceStart, 3, sep) + " s into the press"
                                 : FormatSignificant(sinceRelease, 3, sep) + " s after the release";
    std::fprintf(err, "ringjump-cli: video, %lld frames (%s s), at %s\n", static_cast<long long>(frames),
                 FormatSignificant(static_cast<double>(frames) / o.Fps, 3, sep).c_str(), when.c_str());
    return false;
  };
  TVideoOutcome outcome;
  try {
    outcome = WriteRunVideo(job, o, poll);
  } catch (const std::exception& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  if (outcome.Stopped) {
    std::fprintf(err, "ringjump-cli: interrupted; no video written\n");
    return 130;
  }
  if (!outcome.Fault.empty()) {
    std::fprintf(err, "ringjump-cli: video of length %s m: %s\n", FormatGeneral(job.Params.RingLength, sep).c_str(),
                 outcome.Run.Fault.empty() ? outcome.Fault.c_str() : FaultText(outcome.Run, sep).c_str());
    return 1;
  }
  if (!o.Quiet) {
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(err, "ringjump-cli: wrote %s: %lld frames, %s s at %d fps, in %s s\n", o.Output.string().c_str(),
                 static_cast<long long>(outcome.Frames),
                 FormatSignificant(static_cast<double>(outcome.Frames) / o.Fps, 4, sep).c_str(), o.Fps,
                 FormatSignificant(took, 3, sep).c_str());
  }
  return 0;
}

}  // namespace ringjump::cli
