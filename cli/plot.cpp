#include "plot.h"

#include <qcustomplot.h>
#include <CLI/CLI.hpp>

#include <QApplication>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>

#include "formats/plot_input.h"
#include "formats/result_file.h"
#include "model/ring.h"
#include "study/run_series.h"
#include "study/runner.h"
#include "text/number_text.h"
#include "view/plots/frame_strip.h"
#include "view/plots/plot_export.h"
#include "view/plots/plot_style.h"
#include "view/plots/series_plot.h"
#include "view/plots/sweep_plot.h"

namespace ringjump::cli {

namespace {

// Simulated time between the recorded shapes of a run.
constexpr double kFrameInterval = 0.2e-3;  // s

// The picture formats by extension; a usage error for anything else.
bool PictureFormat(const std::string& output, std::FILE* err) {
  TPlotFormat format;
  if (PlotFormatOf(QString::fromStdString(output), format) && format != TPlotFormat::Csv) return true;
  std::fprintf(err, "ringjump-cli: %s: the output's extension must be .png, .pdf or .svg\n", output.c_str());
  return false;
}

// Draws with `fill` on a plot of the given size on the offscreen platform
// and saves it. Returns 0, or 1 when the file cannot be written.
int DrawAndSave(const std::function<void(QCustomPlot&)>& fill, const std::string& output, const std::string& title,
                int width, int height, std::FILE* err) {
  // Only this command needs Qt's windowing; it never asks for a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "ringjump-cli";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  QCustomPlot plot;
  plot.resize(width, height);
  SetUpPlot(plot);
  fill(plot);
  SetPlotTitle(plot, QString::fromStdString(title));
  plot.replot();
  try {
    ExportPlot(plot, QString::fromStdString(output), width, height);
  } catch (const PlotExportError& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

QString FileLabel(const std::string& input) {
  return QString::fromStdString(std::filesystem::path(input).filename().string());
}

}  // namespace

CLI::App* AddPlotCommand(CLI::App& app, TPlotOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "plot",
      "Draw results tables (sweep --table: apex and take-off speed against length, a curve set per file) or "
      "time series (trace, run --trace) into a PNG, PDF or SVG file, chosen by its extension");
  cmd->add_option("inputs", o.Inputs, "results tables or time series, not mixed")->required()->type_name("INPUT");
  cmd->add_option("-o,--output", o.Output, "the picture: .png, .pdf or .svg")->required()->type_name("OUT");
  cmd->add_flag("--energy", o.Energy, "plot the energies of one time series (run --trace) instead of its motion");
  cmd->add_option("--title", o.Title, "a title above the plot")->type_name("T");
  cmd->add_option("--width", o.Width, "width in pixels (default 1200)")->check(CLI::Range(16, 16384))->type_name("W");
  cmd->add_option("--height", o.Height, "height in pixels (default 800)")->check(CLI::Range(16, 16384))->type_name("H");
  return cmd;
}

int RunPlot(const TPlotOptions& o, const std::string& sep, std::FILE* err) {
  if (!PictureFormat(o.Output, err)) return 2;
  std::vector<std::pair<QString, std::vector<TSweepPoint>>> tables;
  std::vector<TLabelledSeries> series;
  try {
    for (const std::string& input : o.Inputs) {
      if (InputKindOf(input) == TInputKind::Table) {
        if (o.Energy) {
          std::fprintf(err, "ringjump-cli: %s: --energy plots a time series (run --trace), not a results table\n",
                       input.c_str());
          return 2;
        }
        tables.emplace_back(FileLabel(input), ReadSweepTable(input));
      } else {
        series.emplace_back(FileLabel(input), ReadTimeSeries(input, sep, o.Energy));
      }
    }
  } catch (const InputError& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 2;
  }
  if (!tables.empty() && !series.empty()) {
    std::fprintf(err, "ringjump-cli: plot draws results tables or time series, not both at once\n");
    return 2;
  }
  if (o.Energy && series.size() != 1) {
    std::fprintf(err, "ringjump-cli: --energy plots one time series, not %zu\n", series.size());
    return 2;
  }

  return DrawAndSave(
      [&](QCustomPlot& plot) {
        if (o.Energy) {
          PlotEnergies(plot, series.front().second);
        } else if (!series.empty()) {
          PlotMotion(plot, series);
        } else {
          TSweepPlot sweep(plot);
          for (const auto& [label, points] : tables) {
            const int input = sweep.AddInput(tables.size() > 1 ? label : QString());
            for (const TSweepPoint& p : points) sweep.AddPoint(input, p);
          }
          sweep.Fit();
        }
      },
      o.Output, o.Title, o.Width, o.Height, err);
}

void AddFramesOptions(CLI::App& run, TFramesOptions& o) {
  run.add_option("--frames", o.Output,
                 "also write the frame strip of the run (the ring from just before the release to the apex) "
                 "to this .png, .pdf or .svg")
      ->type_name("OUT");
  run.add_option("--title", o.Title, "the frame strip's title (default: the ring length)")->type_name("T");
  run.add_option("--width", o.Width, "the frame strip's width in pixels (default 1200)")
      ->check(CLI::Range(16, 16384))
      ->type_name("W");
  run.add_option("--height", o.Height, "the frame strip's height in pixels (default 800)")
      ->check(CLI::Range(16, 16384))
      ->type_name("H");
}

int RunFrames(const TParameters& run, const TResolution& resolution, const TFramesOptions& o, const std::string& sep,
              std::FILE* err) {
  if (!PictureFormat(o.Output, err)) return 2;
  TMeasureOptions measure;
  const std::atomic<bool> never = false;
  measure.SeriesEvery = measure.FrameEvery = StepsFor(resolution, kFrameInterval);
  const TRunOutcome outcome = MeasureRun({run, resolution}, measure, never);
  if (!outcome.Fault.empty()) {
    std::fprintf(err, "ringjump-cli: length %s m: %s\n", FormatGeneral(run.RingLength, sep).c_str(),
                 outcome.Fault.c_str());
    return 1;
  }
  const std::string title = o.Title.empty() ? "Ring length " + FormatGeneral(outcome.Model.RingLength, sep) +
                                                  " m, from the release to the apex"
                                            : o.Title;
  const std::vector<TRingFrame> frames = PickFrames(outcome.Series.Frames, o.Count);
  return DrawAndSave([&frames](QCustomPlot& plot) { PlotFrameStrip(plot, frames); }, o.Output, title, o.Width, o.Height,
                     err);
}

}  // namespace ringjump::cli
