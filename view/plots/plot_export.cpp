#include "plot_export.h"

#include <csv.h>
#include <qcustomplot.h>

#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "formats/jump_table.h"
#include "plot_style.h"

namespace ringjump {

namespace {

// A text field, quoted as RFC 4180 asks.
std::string Quoted(const QString& text) {
  const QByteArray raw = text.toUtf8();
  std::string out(csv_write(nullptr, 0, raw.constData(), static_cast<std::size_t>(raw.size())), '\0');
  csv_write(out.data(), out.size(), raw.constData(), static_cast<std::size_t>(raw.size()));
  return out;
}

void AppendPoint(std::string& csv, const std::string& curve, double x, double y) {
  csv += curve + ',' + RoundTripText(x) + ',' + RoundTripText(y) + "\r\n";
}

// The x quantity of the plot. Panels share it; only one of them may name it.
QString XTitle(QCustomPlot& plot) {
  QString x = plot.xAxis->label();
  for (int i = 0; i < plot.plottableCount() && x.isEmpty(); ++i) x = plot.plottable(i)->keyAxis()->label();
  return x;
}

[[noreturn]] void Fail(const QString& file, const QString& what) {
  throw PlotExportError(QStringLiteral("cannot write %1: %2").arg(file, what).toStdString());
}

// Pictures keep the convention of SVG and CSS: 96 logical pixels to the
// inch, so that a plot laid out at w pixels is w / 96 inches wide in every
// format, its fonts at their point sizes.
constexpr double kLogicalDpi = 96;

void WriteSvg(QCustomPlot& plot, QIODevice& out, int width, int height) {
  QSvgGenerator svg;
  svg.setOutputDevice(&out);
  svg.setSize(QSize(width, height));
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setResolution(static_cast<int>(kLogicalDpi));
  QCPPainter painter;
  if (!painter.begin(&svg)) throw PlotExportError("the SVG cannot be drawn");
  plot.toPainter(&painter, width, height);
  painter.end();
}

void WritePdf(QCustomPlot& plot, QIODevice& out, int width, int height) {
  QPdfWriter pdf(&out);
  pdf.setCreator(QStringLiteral("ringjump"));
  pdf.setResolution(static_cast<int>(kLogicalDpi));
  const QPageSize size(QSizeF(width / kLogicalDpi, height / kLogicalDpi), QPageSize::Inch, QString(),
                       QPageSize::ExactMatch);
  pdf.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QCPPainter painter;
  if (!painter.begin(&pdf)) throw PlotExportError("the PDF cannot be drawn");
  painter.setMode(QCPPainter::pmVectorized);
  plot.toPainter(&painter, width, height);
  painter.end();
}

void WritePng(QCustomPlot& plot, QIODevice& out, int width, int height, double scale) {
  QImage image = plot.toPixmap(width, height, scale).toImage();
  // The resolution that makes the picture as large as the layout on paper.
  const int dotsPerMeter = static_cast<int>(std::lround(kLogicalDpi * scale / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  if (!image.save(&out, "PNG")) throw PlotExportError("the PNG could not be encoded");
}

}  // namespace

bool PlotFormatOf(const QString& file, TPlotFormat& format) {
  const QString ext = QFileInfo(file).suffix().toLower();
  if (ext == QLatin1String("png"))
    format = TPlotFormat::Png;
  else if (ext == QLatin1String("pdf"))
    format = TPlotFormat::Pdf;
  else if (ext == QLatin1String("svg"))
    format = TPlotFormat::Svg;
  else if (ext == QLatin1String("csv"))
    format = TPlotFormat::Csv;
  else
    return false;
  return true;
}

namespace {

// Saves the plot as its extension says, the CSV long or wide.
void Export(QCustomPlot& plot, const QString& file, int width, int height, double scale, bool wide) {
  TPlotFormat format;
  if (!PlotFormatOf(file, format)) Fail(file, QStringLiteral("unknown extension (.png, .pdf, .svg, .csv)"));
  // Written beside the file and renamed over it once whole: a failed export
  // leaves what was there.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) Fail(file, out.errorString());
  try {
    switch (format) {
      case TPlotFormat::Png: WritePng(plot, out, width, height, scale); break;
      case TPlotFormat::Pdf: WritePdf(plot, out, width, height); break;
      case TPlotFormat::Svg: WriteSvg(plot, out, width, height); break;
      case TPlotFormat::Csv: {
        const std::string csv = wide ? PlotDataWideCsv(plot) : PlotDataCsv(plot);
        out.write(csv.data(), static_cast<qint64>(csv.size()));
        break;
      }
    }
  } catch (const PlotExportError& e) {
    out.cancelWriting();
    Fail(file, QString::fromStdString(e.what()));
  }
  if (out.error() != QFileDevice::NoError || !out.commit()) Fail(file, out.errorString());
}

}  // namespace

TExportSize PhysicalExportSize(double width, double height, bool cm, double dpi) {
  const double inch = cm ? 1 / 2.54 : 1.0;
  const double w = width * inch * kLogicalDpi, h = height * inch * kLogicalDpi;
  if (!(w >= 16 && h >= 16 && w <= 16384 && h <= 16384))
    throw PlotExportError("a picture is from 1/6 in to 170 in a side");
  if (!(dpi >= 10 && dpi <= 2400)) throw PlotExportError("a resolution is from 10 to 2400 dpi");
  return {static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)), dpi / kLogicalDpi};
}

void ExportPlot(QCustomPlot& plot, const QString& file, int width, int height, double scale) {
  Export(plot, file, width, height, scale, false);
}

void ExportPlotWide(QCustomPlot& plot, const QString& file) {
  Export(plot, file, plot.width(), plot.height(), 1, true);
}

std::string PlotDataCsv(QCustomPlot& plot) {
  std::string csv = "curve," + Quoted(XTitle(plot)) + ",value\r\n";
  for (int i = 0; i < plot.plottableCount(); ++i) {
    const QCPAbstractPlottable* p = plot.plottable(i);
    const std::string curve = Quoted(p->name());
    if (const auto* g = qobject_cast<const QCPGraph*>(p)) {
      for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        AppendPoint(csv, curve, it->key, it->value);
    } else if (const auto* c = qobject_cast<const QCPCurve*>(p)) {
      const double shiftX = c->property(kXShiftProperty).toDouble(), shiftY = c->property(kYShiftProperty).toDouble();
      for (auto it = c->data()->constBegin(); it != c->data()->constEnd(); ++it)
        AppendPoint(csv, curve, it->key - shiftX, it->value - shiftY);
    }
  }
  return csv;
}

std::string PlotDataWideCsv(QCustomPlot& plot) {
  std::vector<const QCPGraph*> graphs;
  for (int i = 0; i < plot.plottableCount(); ++i)
    if (const auto* g = qobject_cast<const QCPGraph*>(plot.plottable(i))) graphs.push_back(g);
  std::string csv;
  if (!graphs.empty() && static_cast<int>(graphs.size()) == plot.plottableCount()) {
    // Every x any curve has, in order; the curves' values at it.
    std::set<double> keys;
    for (const QCPGraph* g : graphs)
      for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        if (!std::isnan(it->key)) keys.insert(it->key);
    csv = Quoted(XTitle(plot));
    for (const QCPGraph* g : graphs) csv += ',' + Quoted(g->name());
    csv += "\r\n";
    for (const double key : keys) {
      csv += RoundTripText(key);
      for (const QCPGraph* g : graphs) {
        csv += ',';
        const auto at = g->data()->findBegin(key, false);
        if (at != g->data()->constEnd() && at->key == key) csv += RoundTripText(at->value);
      }
      csv += "\r\n";
    }
    return csv;
  }
  // Outlines (the frames, in metres) or a mix: x and y of each, point by point.
  std::size_t rows = 0;
  for (int i = 0; i < plot.plottableCount(); ++i) {
    QCPAbstractPlottable* p = plot.plottable(i);
    if (i > 0) csv += ',';
    csv += Quoted(p->name() + QStringLiteral(" x (m)")) + ',' + Quoted(p->name() + QStringLiteral(" y (m)"));
    rows = std::max(rows, static_cast<std::size_t>(p->interface1D() ? p->interface1D()->dataCount() : 0));
  }
  csv += "\r\n";
  for (std::size_t r = 0; r < rows; ++r) {
    for (int i = 0; i < plot.plottableCount(); ++i) {
      QCPAbstractPlottable* p = plot.plottable(i);
      if (i > 0) csv += ',';
      QCPPlottableInterface1D* data = p->interface1D();
      if (!data || static_cast<int>(r) >= data->dataCount()) {
        csv += ',';
        continue;
      }
      const int k = static_cast<int>(r);
      const double x = data->dataMainKey(k) - p->property(kXShiftProperty).toDouble();
      const double y = data->dataMainValue(k) - p->property(kYShiftProperty).toDouble();
      csv += RoundTripText(x) + ',' + RoundTripText(y);
    }
    csv += "\r\n";
  }
  return csv;
}

}  // namespace ringjump
