#pragma once
// Videos of runs: `run --video`, `study --video-run` and `rerun --video`
// draw the ring frame by frame as the window does and encode the frames as
// the run goes on. Only in a build with the window and FFmpeg's libraries.

#include <atomic>
#include <cstdio>
#include <string>

#include <cstddef>
#include <optional>

#include "study/runner.h"
#include "view/video_run.h"

namespace CLI {
class App;
}

namespace ringjump::cli {

struct TVideoOptions : TVideoSettings {
  bool Quiet = false;  // no progress on stderr
};

// Whether this build writes videos.
bool VideoAvailable();

// Adds --video and its --fps, --speed, --size, --from and --to to a command
// (nothing in a build without videos).
void AddVideoOptions(CLI::App& command, TVideoOptions& options, const std::string& decimalSeparator);

// Adds --video-run K, the run of a study or a recorded sweep that --video
// shows (nothing in a build without videos).
void AddVideoRun(CLI::App& command, std::optional<std::size_t>& run, const std::string& help);

// A usage error in the options (the output's format, a size its codec
// cannot take), empty when there is none.
std::string VideoOptionsProblem(const TVideoOptions& options);

// The run a record describes: a run's own, or run K (counted from 0, the
// study table's run column) of a sweep or a study. Throws RecordError for a
// record that does not read; a usage error goes into `problem`.
std::optional<TRunJob> RecordedRun(const std::string& record, std::optional<std::size_t> k, std::string& problem);

// Runs the job once more, drawing and encoding its frames as it goes, and
// puts the video in place when it is complete. Returns 0, 1 on an
// arithmetic or file error, 130 when `stop` was raised; the file appears
// only with 0.
int RunVideo(const TRunJob& job, const TVideoOptions& options, const std::string& decimalSeparator,
             const std::atomic<bool>* stop, std::FILE* err);

}  // namespace ringjump::cli
