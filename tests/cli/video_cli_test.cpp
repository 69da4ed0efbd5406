// Videos written by `run --video`, read back with FFmpeg's libraries: what
// their streams say, and where the ring is in a decoded frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "model/ring.h"
#include "run_cli.h"
#include "scratch_folder.h"
#include "study/runner.h"

namespace ringjump {
namespace {

namespace fs = std::filesystem;

constexpr double kPixelsPerMeter = 1500.0;  // the scene's scale

struct TRgbFrame {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;  // packed RGB, row by row
  const std::uint8_t* At(int x, int y) const { return &Pixels[(static_cast<std::size_t>(y) * Width + x) * 3]; }
};

// A video as a player sees it: its stream's description, and every frame
// decoded (the ones asked for kept as RGB).
struct TDecoded {
  std::string Codec;
  int Width = 0, Height = 0;
  AVRational FrameRate{0, 1};
  double Duration = 0;  // s, the container's
  std::int64_t Frames = 0;
  std::map<std::int64_t, TRgbFrame> Kept;
};

TDecoded Decode(const fs::path& path, const std::vector<std::int64_t>& keep = {}) {
  TDecoded d;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return d;
  }
  avformat_find_stream_info(format, nullptr);
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  EXPECT_GE(index, 0);
  if (index < 0) return d;
  const AVStream* stream = format->streams[index];
  d.Codec = avcodec_get_name(stream->codecpar->codec_id);
  d.Width = stream->codecpar->width;
  d.Height = stream->codecpar->height;
  d.FrameRate = stream->avg_frame_rate;
  d.Duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(c, stream->codecpar);
  avcodec_open2(c, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scale = nullptr;
  const auto take = [&] {
    while (avcodec_receive_frame(c, frame) == 0) {
      if (std::find(keep.begin(), keep.end(), d.Frames) != keep.end()) {
        TRgbFrame rgb{frame->width, frame->height, {}};
        rgb.Pixels.resize(static_cast<std::size_t>(rgb.Width) * rgb.Height * 3);
        scale =
            sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
        std::uint8_t* planes[] = {rgb.Pixels.data()};
        const int strides[] = {rgb.Width * 3};
        sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
        d.Kept[d.Frames] = std::move(rgb);
      }
      ++d.Frames;
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(c, packet);
      take();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(c, nullptr);
  take();
  sws_freeContext(scale);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&c);
  avformat_close_input(&format);
  return d;
}

// The ring is yellow, but 4:2:0 chroma pales a one-pixel line that runs
// level: any bright pixel between the caption and the floor is the ring's.
// The ring's yellow, blurred by the codec: red and green, little blue. The
// scale's silver and the DisForce's blue have blue; the load is not on.
bool IsRingYellow(const std::uint8_t* p) { return p[0] > 100 && p[1] > 100 && (p[0] + p[1]) / 2 - p[2] > 40; }
bool IsSilver(const std::uint8_t* p) { return p[0] > 120 && p[1] > 120 && p[2] > 120; }

class VideoFiles : public test::ScratchFolder<> {
 protected:
  // Nothing but the named files is left in the folder.
  void ExpectOnly(const std::vector<std::string>& names) const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_)) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
  }
};

// Each format holds the codec, size, rate and number of frames asked for:
// 0.05 s after the release at 0.03 s a second, 30 frames a second, is the
// frames at 0, 1, ..., 50 ms.
TEST_F(VideoFiles, EachFormatHoldsTheFramesAskedFor) {
  struct Case {
    const char* file;
    const char* codec;
    const char* size;
    int width, height;
  };
  const std::vector<Case> cases = {{"v.mp4", "h264", "320x240", 320, 240},
                                   {"v.webm", "vp9", "320x180", 320, 180},
                                   {"v.gif", "gif", "201x151", 201, 151}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path out = dir_ / c.file;
    const auto r = test::RunCli("run --length 0.32 --quiet --video " + out.string() + " --size " + c.size +
                                " --from release --to 0.05 --speed 0.03 --fps 30");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const TDecoded d = Decode(out);
    EXPECT_EQ(d.Codec, c.codec);
    EXPECT_EQ(d.Width, c.width);
    EXPECT_EQ(d.Height, c.height);
    EXPECT_EQ(d.FrameRate.num, 30 * d.FrameRate.den);
    EXPECT_EQ(d.Frames, 51);
    // A GIF counts its delays in hundredths of a second.
    EXPECT_NEAR(d.Duration, 51.0 / 30, 0.02);
  }
  ExpectOnly({"v.gif", "v.mp4", "v.webm"});
}

// The frames cover the stretch asked for: the press in real time, then the
// chosen speed; past the apex the ring is followed on as it falls back.
TEST_F(VideoFiles, TheFramesCoverTheStretchAskedFor) {
  struct Case {
    const char* args;
    std::int64_t frames;
  };
  const std::vector<Case> cases = {
      // 0 to 0.6 s after the release, beyond the apex near 0.43 s, a frame each 0.05 s
      {"--from release --to 0.6 --speed 0.5 --fps 10", 13},
      // the press's 1.5001 s in 15 frames, then 0 to 10 ms at 1 ms a frame
      {"--from press --to 0.01 --speed 0.01 --fps 10", 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const fs::path out = dir_ / "v.gif";
    const auto r = test::RunCli("run --length 0.32 --quiet --size 64x48 --video " + out.string() + " " + c.args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Decode(out).Frames, c.frames);
  }
}

// The ring in a decoded frame is where the run's own positions put it at
// that frame's simulated time: its lowest and highest rows, and the centre
// between them, above the floor line.
TEST_F(VideoFiles, AFrameShowsTheRingWhereTheRunHadIt) {
  const fs::path out = dir_ / "ring.mp4";
  const auto r = test::RunCli("run --length 0.32 --quiet --video " + out.string() +
                              " --size 640x480 --from release --to 0.05 --speed 0.03 --fps 30");
  ASSERT_EQ(r.code, 0) << r.err;
  // Frame n shows the first state at or after n ms past the release: on
  // the floor, at the take-off, and early in the flight, while the floor is
  // still in the picture.
  const std::vector<std::int64_t> frames = {5, 20, 30, 40};
  std::map<std::int64_t, std::pair<double, double>> extent;  // frame: lowest and highest node, m
  TMeasureOptions measure;
  measure.SamplerEvery = 1;
  std::size_t next = 0;
  measure.Sampler = [&](TRunPhase, const TModel& m, double, double sinceRelease) {
    if (next == frames.size() || sinceRelease < static_cast<double>(frames[next]) * 1e-3) return;
    double low = m.Pos[0].Y, high = m.Pos[0].Y;
    for (int i = 0; i <= m.NodeCount - 5; ++i) {
      low = std::min(low, m.Pos[i].Y);
      high = std::max(high, m.Pos[i].Y);
    }
    extent[frames[next++]] = {low, high};
  };
  const std::atomic<bool> never = false;
  TRunJob job;
  job.Params = kMeasurementParameters;
  job.Params.RingLength = 0.32;
  MeasureRun(job, measure, never);
  ASSERT_EQ(next, frames.size());

  const TDecoded d = Decode(out, frames);
  for (const std::int64_t n : frames) {
    SCOPED_TRACE("frame " + std::to_string(n));
    ASSERT_EQ(d.Kept.count(n), 1u);
    const TRgbFrame& f = d.Kept.at(n);
    // The floor: the lower half's row that is silver all across.
    int floor = -1;
    for (int y = f.Height / 2; y < f.Height && floor < 0; ++y) {
      int silver = 0;
      for (int x = 0; x < f.Width; ++x) silver += IsSilver(f.At(x, y));
      if (silver > f.Width * 9 / 10) floor = y;
    }
    ASSERT_GE(floor, 0);
    int top = f.Height, bottom = -1;
    // Below the caption, above the floor.
    for (int y = f.Height / 9; y < floor; ++y)
      for (int x = 0; x < f.Width; ++x)
        if (IsRingYellow(f.At(x, y))) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(bottom, 0);
    const auto [low, high] = extent.at(n);
    EXPECT_NEAR(floor - bottom, kPixelsPerMeter * low, 2.0);
    EXPECT_NEAR(floor - top, kPixelsPerMeter * high, 2.0);
    EXPECT_NEAR(floor - (top + bottom) / 2.0, kPixelsPerMeter * (low + high) / 2, 2.0);
  }
}

// Options that cannot make a video are usage errors, and an output that
// cannot be written an error, before anything runs (no row on stdout) and
// leaving no file.
TEST_F(VideoFiles, BadOptionsAndOutputsFailBeforeTheRun) {
  struct Case {
    std::string args;
    int code;
    std::string message;  // a piece of stderr
  };
  const std::string missing = (dir_ / "no" / "v.mp4").string();
  const std::vector<Case> cases = {
      {"--video " + (dir_ / "v.avi").string(), 2, "a video's extension is .mp4, .webm or .gif"},
      {"--video " + (dir_ / "v.mp4").string() + " --size 321x240", 2, "H.264 takes an even width and height"},
      {"--video " + (dir_ / "v.webm").string() + " --size 320x7", 2, "16 to 8192"},
      {"--video " + (dir_ / "v.mp4").string() + " --size 320", 2, "WxH"},
      {"--video " + (dir_ / "v.mp4").string() + " --from start", 2, "neither press nor release"},
      {"--video " + (dir_ / "v.mp4").string() + " --to -1", 2, "neither apex nor a time"},
      {"--video " + (dir_ / "v.mp4").string() + " --speed 0", 2, "--speed must be from 0.0001 to 100"},
      {"--video " + (dir_ / "v.mp4").string() + " --fps 0", 2, "--fps"},
      {"--video " + missing, 1, "Cannot create '" + missing + "': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = test::RunCli("run --length 0.32 --quiet " + c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A study's video names one of its runs, and is checked before the study.
  const std::string study = "study --quiet --vary length=0.32,0.4 --table " + (dir_ / "s.csv").string() + " ";
  std::vector<Case> studyCases = {
      {study + "--video " + (dir_ / "v.gif").string(), 2, "--video needs --video-run K"},
      {study + "--video-run 1", 2, "--video-run needs --video"},
      {study + "--video " + (dir_ / "v.gif").string() + " --video-run 2", 2, "the plan's runs are 0 to 1"},
      {study + "--video " + missing + " --video-run 1", 1, "Cannot create '" + missing + "'"},
  };
  // A rerun's video comes instead of its table.
  studyCases.push_back({"rerun " + (dir_ / "s.json").string() + " --check --video " + (dir_ / "v.gif").string(), 2,
                        "no --table or --check with it"});
  for (const Case& c : studyCases) {
    SCOPED_TRACE(c.args);
    const auto r = test::RunCli(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  ExpectOnly({});
}

// A study's chosen run and the rerun of that run from the study's record
// are the same run: the same GIF, byte for byte.
TEST_F(VideoFiles, AStudysRunAndItsRerunMakeTheSameVideo) {
  const std::string video = " --size 160x120 --from release --to 0.02 ";
  const auto study =
      test::RunCli("study --quiet --vary length=0.32,0.4 --vary bend=0.1,0.2 --table " + (dir_ / "s.csv").string() +
                   " --video " + (dir_ / "study.gif").string() + " --video-run 2" + video);
  ASSERT_EQ(study.code, 0) << study.err;
  const auto rerun = test::RunCli("rerun --quiet " + (dir_ / "s.json").string() + " --video " +
                                  (dir_ / "rerun.gif").string() + " --video-run 2" + video);
  ASSERT_EQ(rerun.code, 0) << rerun.err;
  EXPECT_EQ(test::ReadAll(dir_ / "study.gif"), test::ReadAll(dir_ / "rerun.gif"));
  const auto other = test::RunCli("rerun --quiet " + (dir_ / "s.json").string() + " --video " +
                                  (dir_ / "other.gif").string() + " --video-run 1" + video);
  ASSERT_EQ(other.code, 0) << other.err;
  EXPECT_NE(test::ReadAll(dir_ / "study.gif"), test::ReadAll(dir_ / "other.gif"));
  // Without a run number a study's record names the runs to pick from.
  const auto unnamed =
      test::RunCli("rerun --quiet " + (dir_ / "s.json").string() + " --video " + (dir_ / "x.gif").string());
  EXPECT_EQ(unnamed.code, 2);
  EXPECT_NE(unnamed.err.find("records 4 runs: --video-run K picks one (0 to 3)"), std::string::npos) << unnamed.err;
  ExpectOnly({"other.gif", "rerun.gif", "s.csv", "s.json", "study.gif"});
}

#ifndef _WIN32
// Ctrl-C while the video is being encoded leaves no file, not even a part.
TEST_F(VideoFiles, AnInterruptedVideoLeavesNoFile) {
  const auto r = test::RunScript(
      "cd " + dir_.string() +
      "; \"$CLI\" run --length 0.32 --quiet --video v.mp4 --to 5 2>\"$ERR\" & pid=$!; "
      // once the video's part file stays, the video is being encoded (the check before the run makes one briefly)
      "until ls -a | grep -q part && sleep 0.1 && ls -a | grep -q part; do sleep 0.05; done; sleep 0.3; "
      "kill -INT $pid; wait $pid; echo $? >\"$STATUS\"");
  EXPECT_EQ(r.code, 130) << r.err;
  EXPECT_NE(r.err.find("interrupted; no video written"), std::string::npos) << r.err;
  ExpectOnly({});
}
#endif

}  // namespace
}  // namespace ringjump
