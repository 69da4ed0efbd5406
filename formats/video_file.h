#pragma once
// A video file encoded by FFmpeg's libraries frame by frame: H.264 in MP4,
// VP9 in WebM, or an animated GIF. Only the encoder's state is kept, never
// the frames, and the file appears whole or not at all (a TPendingFile).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ringjump {

enum class TVideoFormat { Mp4, WebM, Gif };

// The format a file name's extension asks for (.mp4, .webm, .gif, any
// case); none for anything else.
std::optional<TVideoFormat> VideoFormatOf(const std::filesystem::path& path);

// Why a size cannot be encoded in a format (H.264 and VP9 take even sizes
// only), empty when it can.
std::string VideoSizeProblem(TVideoFormat format, int width, int height);

class TVideoWriter {
 public:
  // Opens the encoder and the temporary file beside `target`, in the format
  // its extension names. Throws FileError naming the target.
  TVideoWriter(const std::filesystem::path& target, int width, int height, int fps);
  // Drops the temporary file unless committed.
  ~TVideoWriter();
  TVideoWriter(const TVideoWriter&) = delete;
  TVideoWriter& operator=(const TVideoWriter&) = delete;

  // Encodes one frame of packed 8-bit RGB, `stride` bytes a row. Throws
  // FileError naming the target.
  void AddFrame(const std::uint8_t* rgb, std::ptrdiff_t stride);
  // Flushes the encoder, closes the container and puts the file in place.
  // Throws FileError; the target is then as it was.
  void Commit();
  std::int64_t Frames() const { return frames_; }

 private:
  struct TState;
  std::unique_ptr<TState> state_;
  std::int64_t frames_ = 0;
};

}  // namespace ringjump
