// A build without the window or without FFmpeg's libraries writes no videos:
// the options are absent.
#include "video.h"

namespace ringjump::cli {

bool VideoAvailable() { return false; }

void AddVideoOptions(CLI::App&, TVideoOptions&, const std::string&) {}

void AddVideoRun(CLI::App&, std::optional<std::size_t>&, const std::string&) {}

std::string VideoOptionsProblem(const TVideoOptions&) { return "this build writes no videos"; }

std::optional<TRunJob> RecordedRun(const std::string&, std::optional<std::size_t>, std::string& problem) {
  problem = "this build writes no videos";
  return std::nullopt;
}

int RunVideo(const TRunJob&, const TVideoOptions&, const std::string&, const std::atomic<bool>*, std::FILE*) {
  return 1;
}

}  // namespace ringjump::cli
