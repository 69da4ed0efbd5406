#include "plot_export.h"

#include <csv.h>
#include <qcustomplot.h>

#include <QFile>
#include <QFileInfo>
#include <QSvgGenerator>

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

void WriteSvg(QCustomPlot& plot, const QString& file, int width, int height) {
  QSvgGenerator svg;
  svg.setFileName(file);
  svg.setSize(QSize(width, height));
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setResolution(96);
  QCPPainter painter;
  if (!painter.begin(&svg)) Fail(file, QStringLiteral("the file cannot be created"));
  plot.toPainter(&painter, width, height);
  painter.end();
}

void WriteCsv(QCustomPlot& plot, const QString& file) {
  QFile out(file);
  const std::string csv = PlotDataCsv(plot);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) || !out.flush())
    Fail(file, out.errorString());
  out.close();
  if (out.error() != QFileDevice::NoError) Fail(file, out.errorString());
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
  switch (format) {
    case TPlotFormat::Png:
      if (!plot.savePng(file, width, height, scale)) Fail(file, QStringLiteral("the PNG could not be saved"));
      break;
    case TPlotFormat::Pdf:
      if (!plot.savePdf(file, width, height)) Fail(file, QStringLiteral("the PDF could not be saved"));
      break;
    case TPlotFormat::Svg: WriteSvg(plot, file, width, height); break;
    case TPlotFormat::Csv: WriteCsv(plot, file); break;
  }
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
      const double shift = c->property(kXShiftProperty).toDouble();
      for (auto it = c->data()->constBegin(); it != c->data()->constEnd(); ++it)
        AppendPoint(csv, curve, it->key - shift, it->value);
    }
  }
  return csv;
}

}  // namespace ringjump
