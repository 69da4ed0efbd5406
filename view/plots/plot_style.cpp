#include "plot_style.h"

#include <qcustomplot.h>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace ringjump {

namespace {

// Fixed-point tick labels with the decimals the step between ticks needs.
class TPlainTicker : public QCPAxisTicker {
 protected:
  QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale, QChar formatChar,
                                     int precision) override {
    if (ticks.size() < 2) return QCPAxisTicker::createLabelVector(ticks, locale, formatChar, precision);
    const double step = std::abs(ticks[1] - ticks[0]);
    constexpr int kMostDecimals = 15;
    int decimals = 0;
    for (double scaled = step; decimals < kMostDecimals; ++decimals, scaled *= 10)
      if (std::abs(scaled - std::round(scaled)) <= 1e-6 * scaled) break;
    QVector<QString> labels;
    labels.reserve(ticks.size());
    // A zero reached by summing steps may come out as 1e-22: it reads "0".
    for (double t : ticks)
      labels << (std::abs(t) < 1e-9 * step ? QStringLiteral("0") : locale.toString(t, 'f', decimals));
    return labels;
  }
};

}  // namespace

void UsePlainTickLabels(QCPAxis* axis) { axis->setTicker(QSharedPointer<QCPAxisTicker>(new TPlainTicker)); }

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
  static const QColor palette[] = {
      QColor(31, 119, 180), QColor(214, 39, 40),   QColor(44, 160, 44),   QColor(255, 127, 14), QColor(148, 103, 189),
      QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34), QColor(23, 190, 207)};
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

namespace ringjump {

void FitAxisToData(QCPAxis* axis, double lo, double hi) {
  if (!(lo <= hi)) {
    axis->setRange(0, 1);
    return;
  }
  const bool physical = lo >= 0;
  double pad = (hi - lo) * 0.05;
  if (pad == 0) pad = lo == 0 ? 0.5 : std::abs(lo) * 0.1;
  double from = lo - pad;
  if (physical && from < 0) from = 0;
  axis->setRange(from, hi + pad);
}

std::pair<double, double> DataSpan(QCustomPlot& plot, QCPAxis* axis) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int i = 0; i < plot.graphCount(); ++i) {
    const QCPGraph* g = plot.graph(i);
    const bool key = g->keyAxis() == axis;
    if (!key && g->valueAxis() != axis) continue;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
      const double v = key ? it->key : it->value;
      if (!std::isfinite(v) || (!key && !std::isfinite(it->key))) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // Measurements' error bars belong in the span as much as their points.
  for (int i = 0; i < plot.plottableCount(); ++i) {
    const QCPAbstractPlottable* bars = plot.plottable(i);
    if (!qobject_cast<const QCPErrorBars*>(bars) || bars->valueAxis() != axis) continue;
    bool found = false;
    const QCPRange r = bars->getValueRange(found);  // public on the base class
    if (found) lo = std::min(lo, r.lower), hi = std::max(hi, r.upper);
  }
  return {lo, hi};
}

void AlignZeros(QCPAxis* left, QCPAxis* right, bool keepLeft) {
  QCPRange r[2] = {left->range(), right->range()};
  double p[2];  // where zero sits, from the bottom, as a fraction of the height
  for (int i = 0; i < 2; ++i) {
    r[i].lower = std::min(r[i].lower, 0.0);
    r[i].upper = std::max(r[i].upper, 0.0);
    if (r[i].size() == 0) r[i].upper = 1;
    p[i] = -r[i].lower / r[i].size();
  }
  // The higher zero, unless that is the top of one axis and the other has
  // values above zero: then the lower one, or halfway.
  double at = std::max(p[0], p[1]);
  if (at >= 1) at = std::min(p[0], p[1]) > 0 ? std::min(p[0], p[1]) : 0.5;
  if (keepLeft) {
    // A range asked for: the right axis follows it, if it shows a zero to follow.
    const QCPRange asked = left->range();
    if (!(asked.lower < 0 && asked.upper > 0)) return;
    at = -asked.lower / asked.size();
    r[0] = asked;
    p[0] = at;
  }
  for (int i = 0; i < 2; ++i) {
    if (p[i] < at)
      r[i].lower = -at * r[i].upper / (1 - at);
    else if (p[i] > at)
      r[i].upper = -r[i].lower * (1 - at) / at;
  }
  left->setRange(r[0]);
  right->setRange(r[1]);
}

QString WrapText(const QString& text, const QFont& font, int width) {
  const QFontMetricsF metrics(font);
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
        lines << line;
        line = word;
      } else {
        line = longer;
      }
    }
    lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace ringjump

namespace ringjump {

void SetPlotFontSize(QCustomPlot& plot, double points) {
  QFont font = plot.font();
  font.setPointSizeF(points);
  plot.setFont(font);
  // What QCustomPlot made with the platform's font before.
  for (QCPAxis* axis : plot.axisRect()->axes()) {
    axis->setLabelFont(font);
    axis->setTickLabelFont(font);
    axis->setSelectedLabelFont(font);
    axis->setSelectedTickLabelFont(font);
  }
  plot.legend->setFont(font);
  plot.legend->setSelectedFont(font);
}

void FitTextsToSize(QCustomPlot& plot, int width, int height) {
  // A plot never shown has no size of its own yet: lay it out at the picture's.
  plot.setViewport(QRect(0, 0, width, height));
  // The layout's own margins on either side.
  const int room = std::max(40, width - 20);
  QCPLayoutGrid* layout = plot.plotLayout();
  for (int i = 0; i < layout->elementCount(); ++i) {
    auto* text = qobject_cast<QCPTextElement*>(layout->elementAt(i));
    if (!text) continue;
    QString flat = text->text();
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text->setText(WrapText(flat, text->font(), room));
  }
  if (plot.legend->layout() != plot.axisRect()->insetLayout() && plot.legend->itemCount() > 0) {
    // Columns as wide as the widest entry, as many as fit. A wrapped
    // legend's grid has empty cells: skip them.
    int widest = 1;
    for (int i = 0; i < plot.legend->elementCount(); ++i)
      if (QCPLayoutElement* item = plot.legend->elementAt(i))
        widest = std::max(widest, item->minimumOuterSizeHint().width());
    const int gap = plot.legend->columnSpacing();
    const int columns = std::clamp((room + gap) / (widest + gap), 1, plot.legend->itemCount());
    plot.legend->setWrap(columns);
    plot.legend->setFillOrder(plot.legend->fillOrder(), true);  // lays the entries out again
    // Icons in proportion to the text, not fixed pixels.
    const int line = QFontMetrics(plot.legend->font()).height();
    plot.legend->setIconSize(3 * line, line + 4);
    plot.legend->setRowSpacing(2);
  }

  // QCustomPlot holds an axis rect to 50 pixels besides its margins, more than
  // a small picture has for each panel when legend and title need their room.
  for (QCPAxisRect* rect : plot.axisRects()) rect->setMinimumSize(20, 20);

  // The axes' lengths are known once laid out: as many ticks as have room
  // for their labels, and axis titles longer than their axis wrapped.
  plot.replot();
  for (QCPAxisRect* rect : plot.axisRects()) {
    for (QCPAxis* axis : rect->axes()) {
      if (!axis->visible()) continue;
      const bool across = axis->orientation() == Qt::Horizontal;
      const int length = across ? rect->width() : rect->height();
      const QFontMetricsF ticks(axis->tickLabelFont());
      const double each = across ? ticks.horizontalAdvance(QStringLiteral("0.000")) * 1.6 : ticks.height() * 1.6;
      if (axis->ticker()) axis->ticker()->setTickCount(std::clamp(static_cast<int>(length / each), 2, 5));
      QString label = axis->label();
      label.replace(QLatin1Char('\n'), QLatin1Char(' '));
      axis->setLabel(WrapText(label, axis->labelFont(), std::max(20, length)));
    }
  }
}

namespace {

constexpr const char* kTextsFittedProperty = "ringjumpTextsFitted";
constexpr double kSmallestTitlePoints = 6.5;  // an axis title shrinks no further
// On an axis: its title unbroken, and as last shown broken into lines.
constexpr const char* kTitleProperty = "ringjumpTitle";
constexpr const char* kTitleShownProperty = "ringjumpTitleShown";

// text re-wrapped at width; false when that leaves it as it is.
bool Rewrap(QString& text, const QFont& font, int width) {
  QString flat = text;
  flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QString wrapped = WrapText(flat, font, width);
  if (wrapped == text) return false;
  text = wrapped;
  return true;
}

}  // namespace

bool WrapTextsToLayout(QCustomPlot& plot) {
  const auto across = [](const QCPAxis* axis) { return axis->orientation() == Qt::Horizontal; };
  bool changed = false;
  // The layout's own margins on either side, as FitTextsToSize keeps them.
  const int room = std::max(40, plot.viewport().width() - 20);
  QCPLayoutGrid* layout = plot.plotLayout();
  for (int i = 0; i < layout->elementCount(); ++i) {
    auto* element = qobject_cast<QCPTextElement*>(layout->elementAt(i));
    if (!element || !element->visible()) continue;
    QString text = element->text();
    if (Rewrap(text, element->font(), room)) element->setText(text), changed = true;
  }
  // A legend below the axes in up to three columns, as many as fit; where
  // that takes more than a few rows from the axes, in a smaller font.
  if (QCPLegend* legend = plot.legend;
      legend->visible() && legend->layout() != plot.axisRect()->insetLayout() && legend->itemCount() > 0) {
    constexpr int kMostColumns = 3, kMostRows = 3;
    constexpr double kSmallestPoints = 7;
    const int count = legend->itemCount();
    const int wrap = legend->wrap();
    const QFont was = legend->font();
    QFont font = plot.font();
    const QSize icon = legend->iconSize();
    for (;;) {
      legend->setFont(font);
      // Icons in proportion to the text, not fixed pixels.
      const int line = QFontMetrics(font).height();
      legend->setIconSize(2 * line, line + 4);
      int columns = std::min(kMostColumns, count);
      for (; columns > 1; --columns) {
        legend->setWrap(columns);
        legend->setFillOrder(legend->fillOrder(), true);  // lays the entries out again
        if (legend->minimumOuterSizeHint().width() <= room) break;
      }
      legend->setWrap(columns);
      legend->setFillOrder(legend->fillOrder(), true);
      if ((count + columns - 1) / columns <= kMostRows || font.pointSizeF() <= kSmallestPoints) break;
      font.setPointSizeF(std::max(kSmallestPoints, font.pointSizeF() - 0.5));
    }
    changed = changed || legend->wrap() != wrap || legend->font() != was || legend->iconSize() != icon;
  }
  for (QCPAxisRect* rect : plot.axisRects())
    for (QCPAxis* axis : rect->axes()) {
      if (!axis->visible()) continue;
      const int length = across(axis) ? rect->width() : rect->height();
      if (length < 2) continue;  // not laid out yet
      // As many ticks as have room for their labels, as FitTextsToSize counts them.
      const QFontMetricsF ticks(axis->tickLabelFont());
      const double each = across(axis) ? ticks.horizontalAdvance(QStringLiteral("0.000")) * 1.6 : ticks.height() * 1.6;
      const int count = std::clamp(static_cast<int>(length / each), 2, 5);
      if (axis->ticker() && axis->ticker()->tickCount() != count) axis->ticker()->setTickCount(count), changed = true;
      // The title at the plot's size, or smaller where a word is longer than
      // the axis. Broken here before, it is broken afresh from the whole.
      QFont font = axis->labelFont();
      font.setPointSizeF(plot.font().pointSizeF());
      if (axis->label() != axis->property(kTitleShownProperty).toString())
        axis->setProperty(kTitleProperty, axis->label());
      const QString whole = axis->property(kTitleProperty).toString();
      QString label = whole;
      for (;;) {
        Rewrap(label, font, length);
        int widest = 0;
        for (const QString& line : label.split(QLatin1Char('\n')))
          widest = std::max(widest, QFontMetrics(font).horizontalAdvance(line));
        if (widest <= length) break;
        if (font.pointSizeF() <= kSmallestTitlePoints) {
          // Still too long: words break after their hyphens too ("take-" / "off").
          const QChar mark(0x2060);  // a word joiner, of no width, marks a break made here
          QString broken = whole;
          broken.replace(QLatin1Char('\n'), QLatin1Char(' '));
          broken.replace(QRegularExpression(QStringLiteral("(\\w)-(\\w)")),
                         QStringLiteral("\\1-") + mark + QStringLiteral(" \\2"));
          label = WrapText(broken, font, length).replace(mark + QLatin1Char(' '), QString()).remove(mark);
          break;
        }
        font.setPointSizeF(std::max(kSmallestTitlePoints, font.pointSizeF() - 0.5));
      }
      if (font != axis->labelFont()) axis->setLabelFont(font), axis->setSelectedLabelFont(font), changed = true;
      if (label != axis->label()) axis->setLabel(label), changed = true;
      axis->setProperty(kTitleShownProperty, label);
    }
  return changed;
}

void RelayOut(QCustomPlot& plot) {
  QCPLayoutGrid* layout = plot.plotLayout();
  layout->update(QCPLayoutElement::upPreparation);
  layout->update(QCPLayoutElement::upMargins);
  layout->update(QCPLayoutElement::upLayout);
}

void KeepTextsFitted(QCustomPlot& plot) {
  if (plot.property(kTextsFittedProperty).toBool()) return;
  plot.setProperty(kTextsFittedProperty, true);
  // A wrapped title takes another line and leaves its axis shorter: a few
  // rounds settle it.
  QObject::connect(&plot, &QCustomPlot::afterLayout, &plot, [&plot] {
    for (int round = 0; round < 3 && WrapTextsToLayout(plot); ++round) RelayOut(plot);
  });
}

}  // namespace ringjump
