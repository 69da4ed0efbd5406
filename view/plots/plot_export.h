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

}  // namespace ringjump
