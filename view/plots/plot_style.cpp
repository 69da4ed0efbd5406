#include "plot_style.h"

#include <qcustomplot.h>

#include <QLocale>
#include <iterator>

namespace ringjump {

void SetUpPlot(QCustomPlot& plot) {
  // Curves, markers, bands and labels smooth; axes and grid stay crisp.
  plot.setAntialiasedElements(QCP::aePlottables | QCP::aeItems | QCP::aeScatters | QCP::aeLegendItems | QCP::aeFills);
  plot.setNotAntialiasedElements(QCP::aeAxes | QCP::aeGrid | QCP::aeSubGrid | QCP::aeZeroLine);
  // Tick labels for people: the user's decimal separator, no digit grouping.
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  plot.setLocale(locale);
  plot.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot.legend->setVisible(true);
  plot.legend->setBrush(QColor(255, 255, 255, 220));
  plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
}

void LegendBelow(QCustomPlot& plot) {
  if (plot.legend->layout() != plot.axisRect()->insetLayout()) return;
  plot.axisRect()->insetLayout()->take(plot.legend);
  QCPLayoutGrid* layout = plot.plotLayout();
  const int row = layout->rowCount();
  layout->addElement(row, 0, plot.legend);
  layout->setRowStretchFactor(row, 0.001);
  plot.legend->setFillOrder(QCPLegend::foColumnsFirst);
  plot.legend->setWrap(3);
  plot.legend->setBorderPen(Qt::NoPen);
}

void SetPlotTitle(QCustomPlot& plot, const QString& title) {
  QCPLayoutGrid* layout = plot.plotLayout();
  auto* current = qobject_cast<QCPTextElement*>(layout->elementCount() > 0 ? layout->element(0, 0) : nullptr);
  if (title.isEmpty()) {
    if (current) {
      layout->remove(current);
      layout->simplify();
    }
    return;
  }
  if (current) {
    current->setText(title);
    return;
  }
  QFont font = plot.font();
  font.setPointSizeF(font.pointSizeF() * 1.3);
  font.setBold(true);
  layout->insertRow(0);
  layout->addElement(0, 0, new QCPTextElement(&plot, title, font));
}

QColor CurveColor(int index) {
  static const QColor palette[] = {QColor(31, 119, 180),  QColor(214, 39, 40),   QColor(44, 160, 44),
                                   QColor(255, 127, 14),  QColor(148, 103, 189), QColor(140, 86, 75),
                                   QColor(227, 119, 194), QColor(127, 127, 127)};
  const int n = static_cast<int>(std::size(palette));
  return palette[((index % n) + n) % n];
}

}  // namespace ringjump

namespace ringjump {

QPen DenseCurvePen(const QColor& color, Qt::PenStyle style) {
  QPen pen(color, 1, style);
  pen.setCosmetic(true);
  return pen;
}

}  // namespace ringjump
