#pragma once
// Saving a plot: as a picture (PNG, PDF, SVG) or its data as CSV, the
// format chosen by the file name's extension.

#include <QString>
#include <stdexcept>
#include <string>

class QCustomPlot;

namespace ringjump {

// A plot that could not be saved; the text names the file.
class PlotExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TPlotFormat { Png, Pdf, Svg, Csv };

// How a plot is saved: its size in logical pixels (96 to the inch, so the
// PDF's page and the SVG's size), a PNG's device pixels to each, and the
// layout of its data as CSV.
struct TExportSize {
  int Width = 0;     // px, 96 to the inch
  int Height = 0;    // px
  double Scale = 1;  // a PNG's pixels to a logical one
};

// The size of a picture `width` x `height` inches large (cm with `cm`), and
// a PNG of it at `dpi` dots per inch. Throws PlotExportError for a side
// beyond 1/6 in .. 170 in, or a resolution beyond 10 .. 2400 dpi.
TExportSize PhysicalExportSize(double width, double height, bool cm, double dpi);

// The format of file by its extension (case-insensitive), or false.
bool PlotFormatOf(const QString& file, TPlotFormat& format);

// Writes the plot into file: PNG, PDF or SVG of width x height (logical
// pixels, 96 to the inch: the PDF's page and the SVG's size are that large;
// a PNG has `scale` device pixels to each and says 96 * scale dots per
// inch), or the CSV of its data. The file is replaced only once written
// whole. Throws PlotExportError.
void ExportPlot(QCustomPlot& plot, const QString& file, int width, int height, double scale = 1.0);

// Every curve's points, one line each, "curve,<x axis>,value": the curve's
// name, x and y with a point and round-trip digits (empty where missing),
// RFC 4180 with CR LF line ends. Curves drawn shifted beside others are
// written at their own place.
std::string PlotDataCsv(QCustomPlot& plot);

// The same data wide, for a spreadsheet: where every curve is a function of
// the x axis, a column for x (the axis' title and unit) and one per curve
// (its name and unit), a row per x value any curve has, a cell left empty
// where a curve has no point there; otherwise (the frames) two columns per
// curve, "NAME x" and "NAME y" with the axes' units, a row per point.
std::string PlotDataWideCsv(QCustomPlot& plot);

// ExportPlot, the CSV written wide.
void ExportPlotWide(QCustomPlot& plot, const QString& file);

}  // namespace ringjump
