#pragma once
// Plots without a display: the `plot` command draws results tables, time
// series and study tables into PNG, PDF or SVG files, and `run --frames`
// writes the frame strip of one run. Both draw on Qt's offscreen platform.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "model/ring.h"

namespace CLI {
class App;
}

namespace ringjump::cli {

struct TPlotOptions {
  std::vector<std::string>
      Inputs;           // results tables (CSV) or time series (TSV), not mixed, or one study table; - for stdin
  std::string Output;   // .png, .pdf or .svg
  bool Energy = false;  // a time series' energies instead of its motion
  std::string Column;   // the study table's column to show; empty for apex_sim_m
  bool Curves = false;  // a study of two parameters as curves rather than a map
  std::vector<std::string> Labels;   // one per input, for the legend; empty: the files' names
  std::vector<std::string> Columns;  // a table plot's columns; empty for the apex estimate, apex and speed
  std::string XRange, YRange;        // "LO:HI", either side empty for the data's; empty: fitted to the data
  std::string Title;
  int Width = 1200;                   // px
  int Height = 800;                   // px
  std::string Size;                   // "WxHin" or "WxHcm": the physical size, instead of width and height
  int Dpi = 0;                        // dots per inch of a PNG of a physical size; 0 for 300
  double FontSize = 0;                // pt, the text's size; 0 for the platform's
  std::vector<std::string> Measured;  // measured files drawn beside the curves
  unsigned Jobs = 1;                  // runs at a time, for the model curve of a fit's table
};

struct TFramesOptions {
  std::string Output;  // the frame strip's file (.png, .pdf or .svg); none when empty
  std::string Title;   // default: the ring length
  int Width = 1200;    // px
  int Height = 800;    // px
  int Count = 8;       // frames from just before the release to the apex
};

// The column a study plot shows when none is asked for.
inline constexpr std::string_view kDefaultStudyColumn = "apex_sim_m";

// Whether this build draws plots (a build without the window has no `plot`
// command).
bool PlotsAvailable();

// Draws the inputs into options.output. Returns 0, 2 for a usage error or
// an input that does not read (the message names the file and line), or 1
// when the output cannot be written.
int RunPlot(const TPlotOptions& options, const std::string& decimalSeparator, std::FILE* err);

// Adds --frames and the strip's size and title to the run command (nothing
// in a build without plots).
void AddFramesOptions(CLI::App& run, TFramesOptions& options);

// One run as `run` does it, with the ring's shape recorded from just before
// the release to the apex and written as a frame strip. Returns 0, 2 for an
// unknown output format, 1 on an arithmetic or write error.
int RunFrames(const TParameters& run, const TResolution& resolution, const TFramesOptions& options,
              const std::string& decimalSeparator, std::FILE* err);

}  // namespace ringjump::cli
