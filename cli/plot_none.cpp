// A build without Qt Widgets has no plots: `plot` and `run --frames` are absent.
#include "plot.h"

namespace ringjump::cli {

bool PlotsAvailable() { return false; }

int RunPlot(const TPlotOptions&, const std::string&, std::FILE*) { return 2; }

void AddFramesOptions(CLI::App&, TFramesOptions&) {}

int RunFrames(const TParameters&, const TResolution&, const TFramesOptions&, const std::string&, std::FILE*) {
  return 2;
}

}  // namespace ringjump::cli
