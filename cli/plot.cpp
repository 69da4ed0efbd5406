#include "plot.h"

#include <qcustomplot.h>
#include <CLI/CLI.hpp>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "formats/delimited.h"
#include "formats/fit_record.h"
#include "formats/plot_input.h"
#include "formats/result_file.h"
#include "formats/sensitivity_table.h"
#include "model/ring.h"
#include "offscreen_qt.h"
#include "study/run_series.h"
#include "study/runner.h"
#include "text/number_text.h"
#include "view/plots/fit_plot.h"
#include "view/plots/frame_strip.h"
#include "view/plots/plot_export.h"
#include "view/plots/plot_style.h"
#include "view/plots/sensitivity_plot.h"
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

// How large a picture is: its layout in logical pixels (96 to the inch), the
// PNG's device pixels to each, and the text's size.
struct TPictureSize {
  int Width = 1200;     // px
  int Height = 800;     // px
  double Scale = 1;     // PNG pixels to a logical one
  double FontSize = 0;  // pt; 0 for the platform's
};

// Draws with `fill` on a plot of the given size on the offscreen platform,
// fits its texts into the width, and saves it. `adjust` runs after the fill
// (the ranges asked for). Returns 0, or 1 when the file cannot be written.
int DrawAndSave(const std::function<void(QCustomPlot&)>& fill, const std::string& output, const std::string& title,
                const TPictureSize& size, std::FILE* err, const std::function<void(QCustomPlot&)>& adjust = {}) {
  // Only this command needs Qt's windowing; it never asks for a display.
  UseOffscreenQt();
  int argc = 1;
  char name[] = "ringjump-cli";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  QCustomPlot plot;
  plot.resize(size.Width, size.Height);
  if (size.FontSize > 0) SetPlotFontSize(plot, size.FontSize);
  SetUpPlot(plot);
  fill(plot);
  SetPlotTitle(plot, QString::fromStdString(title));
  if (adjust) adjust(plot);
  FitTextsToSize(plot, size.Width, size.Height);
  plot.replot();
  try {
    ExportPlot(plot, QString::fromStdString(output), size.Width, size.Height, size.Scale);
  } catch (const PlotExportError& e) {
    std::fprintf(err, "ringjump-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

// The inputs' names in the legend: their file names, or as much of their
// paths as tells them apart (two jumps.csv from different folders).
std::vector<QString> FileLabels(const std::vector<std::string>& inputs) {
  std::vector<QString> labels;
  labels.reserve(inputs.size());
  for (const std::string& input : inputs) {
    const std::filesystem::path path(input);
    std::string label = path == kStandardInput ? "standard input" : path.filename().string();
    for (const std::string& other : inputs) {
      if (other == input || std::filesystem::path(other).filename() != path.filename()) continue;
      const std::filesystem::path folder = path.parent_path().filename();
      const bool sameFolder = std::filesystem::path(other).parent_path().filename() == folder;
      label = sameFolder || folder.empty() ? input : (folder / path.filename()).string();
      break;
    }
    labels.push_back(QString::fromStdString(label));
  }
  return labels;
}

// "LO:HI" with either side empty, numbers with the user's separator or a
// point; false when it is not one.
bool ParseRange(const std::string& text, const std::string& sep, std::optional<double>& lo, std::optional<double>& hi) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  auto side = [&](std::string_view part, std::optional<double>& v) {
    if (part.empty()) return true;
    v = ParseDecimal(part, sep);
    if (!v) v = ParseDecimal(part, ".");
    return v.has_value() && std::isfinite(*v);
  };
  if (!side(std::string_view(text).substr(0, colon), lo) || !side(std::string_view(text).substr(colon + 1), hi))
    return false;
  return !(lo && hi && *lo >= *hi);
}

// A range asked for, the data's where a side is open.
void ApplyRange(QCPAxis* axis, std::optional<double> lo, std::optional<double> hi) {
  if (!axis || (!lo && !hi)) return;
  QCPRange r = axis->range();
  if (lo) r.lower = *lo;
  if (hi) r.upper = *hi;
  if (r.lower >= r.upper) r = lo ? QCPRange(*lo, *lo + std::max(1.0, std::abs(*lo))) : QCPRange(*hi - 1, *hi);
  axis->setRange(r);
}

// "3.5x2.5in" or "9x6cm": width and height in inches; false when it is not one.
bool ParseSize(const std::string& text, const std::string& sep, double& width, double& height) {
  std::string_view t = text;
  double unit = 0;
  if (t.ends_with("in")) unit = 1;
  if (t.ends_with("cm")) unit = 1 / 2.54;
  if (unit == 0) return false;
  t.remove_suffix(2);
  const std::size_t x = t.find('x');
  if (x == std::string_view::npos) return false;
  auto number = [&](std::string_view part) {
    std::optional<double> v = ParseDecimal(part, sep);
    if (!v) v = ParseDecimal(part, ".");
    return v && std::isfinite(*v) && *v > 0 ? *v * unit : 0.0;
  };
  width = number(t.substr(0, x));
  height = number(t.substr(x + 1));
  return width > 0 && height > 0;
}

// Whether a study can be drawn as asked: one or two varied parameters and
// the column among its numbers. Says why not on err.
bool StudyDrawable(const std::string& input, const TStudyData& study, const std::string& column, std::FILE* err) {
  std::string axes;
  for (std::size_t i = 0; i < study.Axes.size(); ++i)
    axes += (i == 0                       ? ""
             : i + 1 == study.Axes.size() ? " and "
                                          : ", ") +
            std::string(InfoOf(study.Axes[i].Parameter).Name);
  if (study.Points) {
    std::fprintf(err,
                 "ringjump-cli: %s: the study ran at given or sampled points, not over axes, and plot draws a "
                 "study's axes (the indices table of a sensitivity analysis plots as bars)\n",
                 input.c_str());
    return false;
  }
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

// The fit's table drawn: its rows, and the model at the best point over a
// fine grid of the varied parameter (runs made here, on `jobs` workers).
TFitPlotData FitPlotOf(const TFitTable& t, unsigned jobs, const std::string& sep) {
  const TFitRecord& r = t.Record;
  TFitPlotData out;
  out.Across = r.Varied.front();
  out.Measured = {InfoOf(r.Result).Column, t.Across, t.Measured, t.Sigma};
  out.Residual = t.Residual;
  out.Normalised = !t.Sigma.empty();
  for (std::size_t j = 0; j < r.Free.size(); ++j) {
    const TParamInfo& info = InfoOf(r.Free[j].Param);
    out.Best += (j == 0 ? "" : ", ") + std::string(info.Name) + " " + FormatSignificant(t.Best[j], 6, sep) +
                (*info.Unit ? " " + std::string(info.Unit) : std::string());
  }
  const auto [lo, hi] = std::minmax_element(t.Across.begin(), t.Across.end());
  constexpr int kGrid = 41;
  const int points = *lo < *hi ? kGrid : 1;
  std::vector<TRunJob> runs;
  for (int i = 0; i < points; ++i) {
    TRunValues v = r.Values;
    v[IndexOf(out.Across)] = points == 1 ? *lo : *lo + (*hi - *lo) * i / (points - 1);
    for (std::size_t j = 0; j < r.Free.size(); ++j) v[IndexOf(r.Free[j].Param)] = t.Best[j];
    out.CurveAcross.push_back(v[IndexOf(out.Across)]);
    runs.push_back(JobOf(v));
  }
  // Nothing stops the plot's runs: every one gives its value or NaN.
  const std::vector<TRunValue> values = MeasureResult(runs, r.Result, jobs).value();
  for (const TRunValue& v : values) out.Curve.push_back(v.Value);
  return out;
}

}  // namespace

bool PlotsAvailable() { return true; }

int RunPlot(const TPlotOptions& o, const std::string& sep, std::FILE* err) {
  if (!PictureFormat(o.Output, err)) return 2;
  auto usage = [err](const std::string& what) {
    std::fprintf(err, "ringjump-cli: %s\n", what.c_str());
    return 2;
  };
  if (std::count(o.Inputs.begin(), o.Inputs.end(), kStandardInput.string()) > 1)
    return usage("standard input (-) can be read only once");
  if (!o.Labels.empty() && o.Labels.size() != o.Inputs.size())
    return usage("--label names each input: " + std::to_string(o.Inputs.size()) + " inputs, " +
                 std::to_string(o.Labels.size()) + " labels");
  std::optional<double> xlo, xhi, ylo, yhi;
  if (!o.XRange.empty() && !ParseRange(o.XRange, sep, xlo, xhi))
    return usage("--xrange " + o.XRange + ": not LO:HI with LO below HI");
  if (!o.YRange.empty() && !ParseRange(o.YRange, sep, ylo, yhi))
    return usage("--yrange " + o.YRange + ": not LO:HI with LO below HI");
  TPictureSize size{o.Width, o.Height, 1, o.FontSize};
  if (!o.Size.empty()) {
    double w = 0, h = 0;
    if (!ParseSize(o.Size, sep, w, h)) return usage("--size " + o.Size + ": not WxHin or WxHcm (3.5x2.5in)");
    try {
      const TExportSize physical = PhysicalExportSize(w, h, false, o.Dpi > 0 ? o.Dpi : 300);
      size.Width = physical.Width;
      size.Height = physical.Height;
      size.Scale = physical.Scale;
    } catch (const PlotExportError&) {
      return usage("--size " + o.Size + ": from 1/6 in to 170 in a side");
    }
  }

  const std::vector<QString> fileLabels = FileLabels(o.Inputs);
  const std::vector<std::string>& columns = o.Columns.empty() ? DefaultSweepColumns() : o.Columns;
  std::vector<std::pair<QString, std::vector<TSweepPoint>>> tables;
  std::vector<TLabelledSeries> series;
  std::vector<std::pair<std::string, TStudyData>> studies;
  std::optional<std::pair<std::string, TFitTable>> fit;
  std::optional<std::vector<TIndexRow>> indices;
  try {
    for (std::size_t i = 0; i < o.Inputs.size(); ++i) {
      const std::string& input = o.Inputs[i];
      const QString label = o.Labels.empty() ? fileLabels[i] : QString::fromStdString(o.Labels[i]);
      const std::string text = ReadFileText(input);
      const TInputKind kind = InputKindOf(input, text);
      if (kind == TInputKind::Sensitivity) {
        if (input == kStandardInput || o.Inputs.size() > 1)
          return usage(input + ": a sensitivity analysis's indices are drawn by themselves, from their file");
        indices = ReadSensitivityTable(input);
      } else if (kind == TInputKind::Fit) {
        if (input == kStandardInput || o.Inputs.size() > 1)
          return usage(input + ": a fit's table is drawn by itself, from its file with its record beside it");
        fit.emplace(input, ReadFitTable(input));
      } else if (kind == TInputKind::Study) {
        if (input == kStandardInput)
          return usage("standard input: a study's table is read from its file, with its record beside it");
        studies.emplace_back(input, ReadStudyTable(input));
      } else if (kind == TInputKind::Table) {
        if (o.Energy) return usage(input + ": --energy plots a time series (run --trace), not a results table");
        tables.emplace_back(label, ParseSweepTable(input, text, columns));
      } else {
        series.emplace_back(label, ParseTimeSeries(input, text, sep, o.Energy));
      }
    }
  } catch (const InputError& e) {
    return usage(e.what());
  }
  if (fit &&
      (o.Energy || !o.Column.empty() || o.Curves || !o.Columns.empty() || !o.Labels.empty() || !o.Measured.empty()))
    return usage(fit->first +
                 ": a fit's table is drawn as it is (its measurements, the model and the residuals); --energy, --z, "
                 "--curves, --columns, --label and --measured are for other inputs");
  if (indices && (o.Energy || !o.Column.empty() || o.Curves || !o.Columns.empty() || !o.Labels.empty() ||
                  !o.Measured.empty() || !o.XRange.empty()))
    return usage(o.Inputs.front() +
                 ": the indices are drawn as bars of each parameter; --energy, --z, --curves, --columns, --label, "
                 "--measured and --xrange are for other inputs");
  if (!o.Measured.empty() && !series.empty())
    return usage("--measured draws measurements beside results tables and study curves, not time series");
  // The measurements, against what the plot has across.
  std::vector<std::pair<QString, std::vector<TMeasuredPoints>>> measured;
  try {
    const TParam across = studies.empty() || studies.front().second.Axes.empty()
                              ? TParam::Length
                              : studies.front().second.Axes.front().Parameter;
    const std::vector<QString> names = FileLabels(o.Measured);
    for (std::size_t i = 0; i < o.Measured.size(); ++i)
      measured.emplace_back(names[i], ParseMeasuredPoints(o.Measured[i], ReadFileText(o.Measured[i]), across));
  } catch (const InputError& e) {
    return usage(e.what());
  }
  if (studies.empty())
    for (const auto& [name, sets] : measured)
      for (const TMeasuredPoints& m : sets)
        if (std::find(columns.begin(), columns.end(), m.Column) == columns.end())
          return usage(name.toStdString() + ": the plot draws no column " + m.Column +
                       ": add it to --columns to put its measurements beside it");
  if (!studies.empty() && !measured.empty()) {
    const TStudyData& study = studies.front().second;
    const std::string shown = o.Column.empty() ? std::string(kDefaultStudyColumn) : o.Column;
    if (study.Axes.size() != 1)
      return usage("--measured draws beside a study of one varied parameter, not a map of " +
                   std::to_string(study.Axes.size()));
    for (const auto& [name, sets] : measured)
      for (const TMeasuredPoints& m : sets)
        if (m.Column != shown)
          return usage(name.toStdString() + ": its column " + m.Column + " is not the one the study plot shows (" +
                       shown + "): choose it with --z");
  }
  if (!studies.empty() && (studies.size() > 1 || !tables.empty() || !series.empty()))
    return usage("plot draws one study table by itself, not with other inputs");
  if (studies.empty() && (!o.Column.empty() || o.Curves))
    return usage("--z and --curves choose what a study table shows; no input is one");
  if (!tables.empty() && !series.empty()) return usage("plot draws results tables or time series, not both at once");
  if (o.Energy && !studies.empty())
    return usage(studies.front().first + ": --energy plots a time series (run --trace), not a study table");
  if (o.Energy && series.size() != 1)
    return usage("--energy plots one time series, not " + std::to_string(series.size()));
  if (!o.Columns.empty() && tables.empty())
    return usage("--columns chooses what a results table shows; no input is one");
  if (!o.Labels.empty() && !studies.empty())
    return usage("--label names the curve sets of tables and time series, not a study");

  const std::string column = o.Column.empty() ? std::string(kDefaultStudyColumn) : o.Column;
  if (!studies.empty() && !StudyDrawable(studies.front().first, studies.front().second, column, err)) return 2;

  // Names in the legend when there are several sets of curves, or when asked for.
  const bool named = !o.Labels.empty() || tables.size() > 1 || series.size() > 1;
  QCPAxis* across = nullptr;
  QCPAxis* upper = nullptr;
  return DrawAndSave(
      [&](QCustomPlot& plot) {
        across = plot.xAxis;
        upper = plot.yAxis;
        if (indices) {
          PlotSensitivity(plot, *indices);
          across = nullptr;  // the bars' axis is the parameters'
        } else if (fit) {
          PlotFit(plot, FitPlotOf(fit->second, o.Jobs, sep));
          across = nullptr;  // the ranges of a fit's plot are its own
          upper = nullptr;
        } else if (!studies.empty()) {
          PlotStudy(plot, studies.front().second, column, o.Curves);
          for (const auto& [name, sets] : measured)
            for (const TMeasuredPoints& m : sets)
              AddMeasuredPoints(plot, plot.xAxis, plot.yAxis, m, MeasuredLabel(name, m, sets.size()));
          if (!measured.empty()) {
            plot.legend->setVisible(true);
            const auto [lo, hi] = DataSpan(plot, plot.yAxis);
            FitAxisToData(plot.yAxis, lo, hi);
          }
        } else if (o.Energy) {
          PlotEnergies(plot, series.front().second);
        } else if (!series.empty()) {
          PlotMotion(plot, series, named);
        } else {
          TSweepPlot sweep(plot, columns);
          for (const auto& [label, points] : tables) {
            const int input = sweep.AddInput(named ? label : QString());
            for (const TSweepPoint& p : points) sweep.AddPoint(input, p);
          }
          for (const auto& [name, sets] : measured)
            for (const TMeasuredPoints& m : sets) sweep.AddMeasured(m, MeasuredLabel(name, m, sets.size()));
          sweep.Fit();
          upper = sweep.Panels().front()->axis(QCPAxis::atLeft);
          // The length axis is the lowest panel's; the others follow it.
          across = sweep.Panels().back()->axis(QCPAxis::atBottom);
        }
      },
      o.Output, o.Title, size, err,
      [&](QCustomPlot& plot) {
        ApplyRange(across, xlo, xhi);
        ApplyRange(upper, ylo, yhi);
        // A time series' right axis keeps its zero level with the left one's.
        if ((ylo || yhi) && upper == plot.yAxis && plot.yAxis2->visible()) AlignZeros(plot.yAxis, plot.yAxis2, true);
      });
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
  const TFrameStripText text = FrameStripTextOf(outcome.Metrics, frames.size());
  return DrawAndSave([&frames, &text](QCustomPlot& plot) { PlotFrameStrip(plot, frames, text); }, o.Output, title,
                     TPictureSize{o.Width, o.Height, 1, 0}, err);
}

}  // namespace ringjump::cli
