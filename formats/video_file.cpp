#include "video_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "pending_file.h"
#include "result_file.h"

namespace ringjump {

namespace {

struct TFormatInfo {
  const char* Muxer;
  const char* Encoder;
  AVPixelFormat Pixels;
};

TFormatInfo InfoOf(TVideoFormat format) {
  switch (format) {
    case TVideoFormat::Mp4: return {"mp4", "libx264", AV_PIX_FMT_YUV420P};
    case TVideoFormat::WebM: return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P};
    case TVideoFormat::Gif: return {"gif", "gif", AV_PIX_FMT_RGB8};
  }
  return {"", "", AV_PIX_FMT_NONE};
}

std::string AvText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

}  // namespace

std::optional<TVideoFormat> VideoFormatOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".mp4") return TVideoFormat::Mp4;
  if (ext == ".webm") return TVideoFormat::WebM;
  if (ext == ".gif") return TVideoFormat::Gif;
  return std::nullopt;
}

std::string VideoSizeProblem(TVideoFormat format, int width, int height) {
  if (width < 16 || height < 16 || width > 8192 || height > 8192)
    return "a video's width and height are 16 to 8192 pixels";
  if (format != TVideoFormat::Gif && (width % 2 != 0 || height % 2 != 0))
    return std::string(format == TVideoFormat::Mp4 ? "H.264" : "VP9") + " takes an even width and height";
  return {};
}

struct TVideoWriter::TState {
  TPendingFile File;
  std::string Shown;
  int IoError = 0;  // errno of the first failed write or seek
  AVFormatContext* Format = nullptr;
  AVIOContext* Io = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  SwsContext* Scale = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  int Width = 0, Height = 0;

  explicit TState(const std::filesystem::path& target) : File(target), Shown(target.string()) {}

  ~TState() {
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    sws_freeContext(Scale);
    avcodec_free_context(&Codec);
    if (Format) avformat_free_context(Format);
    if (Io) av_freep(&Io->buffer);
    avio_context_free(&Io);
  }

  [[noreturn]] void Fail(const std::string& why) const { throw FileError("Cannot write '" + Shown + "': " + why); }
  // A failed libav call: the system's error when the file refused a write,
  // else libav's own text.
  [[noreturn]] void Fail(const char* what, int error) const {
    if (IoError != 0) Fail(std::strerror(IoError));
    Fail(std::string(what) + ": " + AvText(error));
  }

  static int WritePacket(void* opaque, std::uint8_t* data, int size) {
    auto* s = static_cast<TState*>(opaque);
    std::FILE* f = s->File.Stream();
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), f) != static_cast<std::size_t>(size)) {
      if (s->IoError == 0) s->IoError = errno != 0 ? errno : EIO;
      return AVERROR(s->IoError);
    }
    return size;
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<TState*>(opaque);
    std::FILE* f = s->File.Stream();
    if (whence & AVSEEK_SIZE) {
      if (std::fflush(f) != 0) return AVERROR(errno);
      struct stat st {};
      if (fstat(fileno(f), &st) != 0) return AVERROR(errno);
      return st.st_size;
    }
    if (fseeko(f, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return ftello(f);
  }

  // Hands every packet the encoder has ready to the container.
  void Drain() {
    for (;;) {
      const int got = avcodec_receive_packet(Codec, Packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      if (got < 0) Fail("encoding", got);
      av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
      Packet->stream_index = Stream->index;
      const int wrote = av_interleaved_write_frame(Format, Packet);
      if (wrote < 0) Fail("writing a frame", wrote);
    }
  }
};

TVideoWriter::TVideoWriter(const std::filesystem::path& target, int width, int height, int fps) {
  const std::optional<TVideoFormat> format = VideoFormatOf(target);
  if (!format) throw FileError("Cannot write '" + target.string() + "': a video's extension is .mp4, .webm or .gif");
  if (const std::string problem = VideoSizeProblem(*format, width, height); !problem.empty())
    throw FileError("Cannot write '" + target.string() + "': " + problem);
  // Only the encoders' errors; their notes on every file are noise.
  av_log_set_level(AV_LOG_ERROR);
  state_ = std::make_unique<TState>(target);
  TState& s = *state_;
  s.Width = width;
  s.Height = height;
  const TFormatInfo info = InfoOf(*format);

  const AVCodec* codec = avcodec_find_encoder_by_name(info.Encoder);
  if (!codec) s.Fail(std::string("this FFmpeg has no ") + info.Encoder + " encoder");
  if (avformat_alloc_output_context2(&s.Format, nullptr, info.Muxer, nullptr) < 0 || !s.Format)
    s.Fail(std::string("this FFmpeg has no ") + info.Muxer + " container");
  s.Stream = avformat_new_stream(s.Format, nullptr);
  s.Codec = avcodec_alloc_context3(codec);
  s.Frame = av_frame_alloc();
  s.Packet = av_packet_alloc();
  if (!s.Stream || !s.Codec || !s.Frame || !s.Packet) s.Fail("out of memory");

  AVCodecContext& c = *s.Codec;
  c.width = width;
  c.height = height;
  c.pix_fmt = info.Pixels;
  c.time_base = AVRational{1, fps};
  c.framerate = AVRational{fps, 1};
  c.gop_size = 2 * fps;
  if (s.Format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* opts = nullptr;
  // Line drawings on black compress well: fast settings at a constant
  // quality keep the encoder well ahead of the simulation.
  if (*format == TVideoFormat::Mp4) {
    av_dict_set(&opts, "preset", "veryfast", 0);
    av_dict_set(&opts, "crf", "20", 0);
  } else if (*format == TVideoFormat::WebM) {
    c.bit_rate = 0;
    av_dict_set(&opts, "crf", "32", 0);
    av_dict_set(&opts, "deadline", "realtime", 0);
    av_dict_set(&opts, "cpu-used", "8", 0);
    av_dict_set(&opts, "row-mt", "1", 0);
  }
  const int opened = avcodec_open2(s.Codec, codec, &opts);
  av_dict_free(&opts);
  if (opened < 0) s.Fail("opening the encoder", opened);
  if (avcodec_parameters_from_context(s.Stream->codecpar, s.Codec) < 0) s.Fail("out of memory");
  s.Stream->time_base = c.time_base;
  s.Stream->avg_frame_rate = c.framerate;

  s.Frame->format = c.pix_fmt;
  s.Frame->width = width;
  s.Frame->height = height;
  if (av_frame_get_buffer(s.Frame, 0) < 0) s.Fail("out of memory");
  // No dithering: the scene's few flat colours stay flat in a GIF.
  s.Scale = sws_alloc_context();
  if (!s.Scale) s.Fail("out of memory");
  av_opt_set_int(s.Scale, "srcw", width, 0);
  av_opt_set_int(s.Scale, "srch", height, 0);
  av_opt_set_int(s.Scale, "src_format", AV_PIX_FMT_RGB24, 0);
  av_opt_set_int(s.Scale, "dstw", width, 0);
  av_opt_set_int(s.Scale, "dsth", height, 0);
  av_opt_set_int(s.Scale, "dst_format", c.pix_fmt, 0);
  av_opt_set_int(s.Scale, "sws_flags", SWS_POINT, 0);
  av_opt_set(s.Scale, "sws_dither", "none", 0);
  if (sws_init_context(s.Scale, nullptr, nullptr) < 0) s.Fail("cannot convert the frames' colours");

  constexpr int kBuffer = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
  if (!buffer) s.Fail("out of memory");
  s.Io = avio_alloc_context(buffer, kBuffer, 1, &s, nullptr, &TState::WritePacket, &TState::Seek);
  if (!s.Io) {
    av_free(buffer);
    s.Fail("out of memory");
  }
  // A device or a pipe cannot seek back: only a regular file is seekable.
  struct stat st {};
  const bool regular = fstat(fileno(s.File.Stream()), &st) == 0 && S_ISREG(st.st_mode);
  s.Io->seekable = regular ? AVIO_SEEKABLE_NORMAL : 0;
  s.Format->pb = s.Io;
  s.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
  const int header = avformat_write_header(s.Format, nullptr);
  if (header < 0) s.Fail("writing the header", header);
}

TVideoWriter::~TVideoWriter() = default;

void TVideoWriter::AddFrame(const std::uint8_t* rgb, std::ptrdiff_t stride) {
  TState& s = *state_;
  const int made = av_frame_make_writable(s.Frame);
  if (made < 0) s.Fail("encoding", made);
  const std::uint8_t* const source[] = {rgb};
  const int strides[] = {static_cast<int>(stride)};
  sws_scale(s.Scale, source, strides, 0, s.Height, s.Frame->data, s.Frame->linesize);
  s.Frame->pts = frames_;
  const int sent = avcodec_send_frame(s.Codec, s.Frame);
  if (sent < 0) s.Fail("encoding", sent);
  ++frames_;
  s.Drain();
}

void TVideoWriter::Commit() {
  TState& s = *state_;
  const int sent = avcodec_send_frame(s.Codec, nullptr);
  if (sent < 0) s.Fail("encoding", sent);
  s.Drain();
  const int trailer = av_write_trailer(s.Format);
  if (trailer < 0) s.Fail("writing the index", trailer);
  avio_flush(s.Io);
  if (s.Io->error < 0) s.Fail("writing", s.Io->error);
  s.File.Commit();
}

}  // namespace ringjump
