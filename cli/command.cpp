#include "command.h"

#include <cstdio>

#include "formats/pending_file.h"
#include "formats/result_file.h"
#include "output.h"

namespace ringjump::cli {

int CheckWritable(const std::filesystem::path& file) {
  try {
    TPendingFile(file).Discard();
  } catch (const FileError& e) {
    std::fprintf(stderr, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

int ReadyVideo(TVideoOptions& video, bool quiet) {
  if (const std::string problem = VideoOptionsProblem(video); !problem.empty()) return UsageError(stderr, problem);
  if (CheckWritable(video.Output) != 0) return 1;
  video.Quiet = quiet;
  return 0;
}

}  // namespace ringjump::cli
