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
#include <cmath>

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

void ExportPlot(QCustomPlot& plot, const QString& file, int width, int height, double scale) {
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
        const std::string csv = PlotDataCsv(plot);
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

std::string PlotDataCsv(QCustomPlot& plot) {
  // Panels share the x quantity; only one of them may name it.
  QString x = plot.xAxis->label();
  for (int i = 0; i < plot.plottableCount() && x.isEmpty(); ++i) x = plot.plottable(i)->keyAxis()->label();
  std::string csv = "curve," + Quoted(x) + ",value\r\n";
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

}  // namespace ringjump
