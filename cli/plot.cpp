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
#include "view/plots/study_plot.h"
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

// The column a study plot shows by default.
const std::string kDefaultStudyColumn = "apex_sim_m";

// Whether a study can be drawn as asked: one or two varied parameters and
// the column among its numbers. Says why not on err.
bool StudyDrawable(const std::string& input, const TStudyData& study, const std::string& column, std::FILE* err) {
  std::string axes;
  for (std::size_t i = 0; i < study.Axes.size(); ++i)
    axes += (i == 0                       ? ""
             : i + 1 == study.Axes.size() ? " and "
                                          : ", ") +
            std::string(StudyParameterName(study.Axes[i].Parameter));
  if (study.Axes.empty()) {
    std::fprintf(err, "ringjump-cli: %s: the study varies no parameter, so there is nothing to plot against\n",
                 input.c_str());
    return false;
  }
  if (study.Axes.size() > 2) {
    std::fprintf(err,
                 "ringjump-cli: %s: the study varies %zu parameters (%s); plot draws one or two: run the study "
                 "with --set fixing all but two of them\n",
                 input.c_str(), study.Axes.size(), axes.c_str());
    return false;
  }
  if (!study.ColumnIndex(column)) {
    std::string columns;
    for (const std::string& c : study.Columns) columns += (columns.empty() ? "" : ", ") + c;
    std::fprintf(err, "ringjump-cli: --z %s: %s has no such column; its numeric columns are %s\n", column.c_str(),
                 input.c_str(), columns.c_str());
    return false;
  }
  return true;
}

}  // namespace

CLI::App* AddPlotCommand(CLI::App& app, TPlotOptions& o) {
  CLI::App* cmd = app.add_subcommand(
      "plot",
      "Draw results tables (sweep --table: apex and take-off speed against length, a curve set per file), "
      "time series (trace, run --trace) or a study table (study --table, its record beside it: a column against "
      "the one varied parameter, or a heat map with contours over two) into a PNG, PDF or SVG file, chosen by "
      "its extension");
  cmd->add_option("inputs", o.Inputs, "results tables or time series, not mixed, or one study table")
      ->required()
      ->type_name("INPUT");
  cmd->add_option("-o,--output", o.Output, "the picture: .png, .pdf or .svg")->required()->type_name("OUT");
  cmd->add_flag("--energy", o.Energy, "plot the energies of one time series (run --trace) instead of its motion");
  cmd->add_option("--z", o.Column, "the study table's column to show (default " + kDefaultStudyColumn + ")")
      ->type_name("COLUMN");
  cmd->add_flag("--curves", o.Curves,
                "a study of two parameters as a curve per value of the second against the first, not a map "
                "(an axis of one or two values gives curves anyway)");
  cmd->add_option("--title", o.Title, "a title above the plot")->type_name("T");
  cmd->add_option("--width", o.Width, "width in pixels (default 1200)")->check(CLI::Range(16, 16384))->type_name("W");
  cmd->add_option("--height", o.Height, "height in pixels (default 800)")->check(CLI::Range(16, 16384))->type_name("H");
  return cmd;
}

int RunPlot(const TPlotOptions& o, const std::string& sep, std::FILE* err) {
  if (!PictureFormat(o.Output, err)) return 2;
  std::vector<std::pair<QString, std::vector<TSweepPoint>>> tables;
  std::vector<TLabelledSeries> series;
  std::vector<std::pair<std::string, TStudyData>> studies;
  try {
    for (const std::string& input : o.Inputs) {
      const TInputKind kind = InputKindOf(input);
      if (kind == TInputKind::Study) {
        studies.emplace_back(input, ReadStudyTable(input));
      } else if (kind == TInputKind::Table) {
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
  if (!studies.empty() && (studies.size() > 1 || !tables.empty() || !series.empty())) {
    std::fprintf(err, "ringjump-cli: plot draws one study table by itself, not with other inputs\n");
    return 2;
  }
  if (studies.empty() && (!o.Column.empty() || o.Curves)) {
    std::fprintf(err, "ringjump-cli: --z and --curves choose what a study table shows; no input is one\n");
    return 2;
  }
  if (!tables.empty() && !series.empty()) {
    std::fprintf(err, "ringjump-cli: plot draws results tables or time series, not both at once\n");
    return 2;
  }
  if (o.Energy && !studies.empty()) {
    std::fprintf(err, "ringjump-cli: %s: --energy plots a time series (run --trace), not a study table\n",
                 studies.front().first.c_str());
    return 2;
  }
  if (o.Energy && series.size() != 1) {
    std::fprintf(err, "ringjump-cli: --energy plots one time series, not %zu\n", series.size());
    return 2;
  }

  const std::string column = o.Column.empty() ? kDefaultStudyColumn : o.Column;
  if (!studies.empty() && !StudyDrawable(studies.front().first, studies.front().second, column, err)) return 2;

  return DrawAndSave(
      [&](QCustomPlot& plot) {
        if (!studies.empty()) {
          PlotStudy(plot, studies.front().second, column, o.Curves);
        } else if (o.Energy) {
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
      ->type_name("OUT")
      // Checked with the other options, not after a run of many seconds.
      ->check(
          [](const std::string& output) {
            TPlotFormat format;
            return PlotFormatOf(QString::fromStdString(output), format) && format != TPlotFormat::Csv
                       ? std::string()
                       : output + ": the frame strip's extension must be .png, .pdf or .svg";
          },
          "OUT");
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
