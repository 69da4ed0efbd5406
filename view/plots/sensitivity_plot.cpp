#include "sensitivity_plot.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "plot_style.h"
#include "study/parameters.h"
#include "sweep_plot.h"

namespace ringjump {

namespace {

constexpr double kBarWidth = 0.36;

// Bars of one index at x = 1, 2, ... shifted by `offset`, with their intervals.
void AddIndexBars(QCPAxisRect* rect, const std::vector<const TIndexRow*>& rows, bool total, double offset, bool named) {
  QCPAxis* x = rect->axis(QCPAxis::atBottom);
  QCPAxis* y = rect->axis(QCPAxis::atLeft);
  auto* bars = new QCPBars(x, y);
  const QColor color = CurveColor(total ? 1 : 0);
  bars->setPen(QPen(color.darker(130), 1));
  bars->setBrush(color);
  bars->setWidth(kBarWidth);
  bars->setName(total ? QStringLiteral("total index") : QStringLiteral("first-order index"));
  if (!named) bars->removeFromLegend();
  auto* intervals = new QCPErrorBars(x, y);
  intervals->removeFromLegend();
  intervals->setDataPlottable(bars);
  intervals->setPen(QPen(Qt::black, 1));
  intervals->setWhiskerWidth(6);
  intervals->setSymbolGap(0);  // a bar has no symbol to leave room for
  QVector<double> minus, plus;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TSensitivityIndex& s = rows[i]->Index;
    const double v = total ? s.Total : s.First, lo = total ? s.TotalLo : s.FirstLo, hi = total ? s.TotalHi : s.FirstHi;
    // An index that is not meaningful has no bar (NaN draws nothing).
    bars->addData(static_cast<double>(i + 1) + offset, std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN());
    minus.push_back(std::isfinite(lo) && std::isfinite(v) ? v - lo : std::numeric_limits<double>::quiet_NaN());
    plus.push_back(std::isfinite(hi) && std::isfinite(v) ? hi - v : std::numeric_limits<double>::quiet_NaN());
  }
  intervals->setData(minus, plus);
}

}  // namespace

void PlotSensitivity(QCustomPlot& plot, const std::vector<TIndexRow>& rows) {
  std::vector<std::string> outputs;
  for (const TIndexRow& r : rows)
    if (std::find(outputs.begin(), outputs.end(), r.Output) == outputs.end()) outputs.push_back(r.Output);
  QCPLayoutGrid* layout = plot.plotLayout();
  auto* margins = new QCPMarginGroup(&plot);
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    QCPAxisRect* rect = o == 0 ? plot.axisRect() : new QCPAxisRect(&plot);
    if (o > 0) layout->addElement(layout->rowCount(), 0, rect);
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    std::vector<const TIndexRow*> mine;
    for (const TIndexRow& r : rows)
      if (r.Output == outputs[o]) mine.push_back(&r);
    AddIndexBars(rect, mine, false, -kBarWidth / 2, o == 0);
    AddIndexBars(rect, mine, true, kBarWidth / 2, o == 0);

    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (std::size_t i = 0; i < mine.size(); ++i) {
      const std::optional<TParam> p = ParamNamed(mine[i]->Parameter);
      ticker->addTick(static_cast<double>(i + 1),
                      p ? QString::fromLatin1(InfoOf(*p).Name) : QString::fromStdString(mine[i]->Parameter));
    }
    x->setTicker(ticker);
    x->setRange(0.4, static_cast<double>(mine.size()) + 0.6);
    x->grid()->setVisible(false);
    const TIndexRow& first = *mine.front();
    QString title =
        SweepColumnTitle(first.Output) + QStringLiteral(": sensitivity index, %1 samples").arg(first.Samples);
    if (first.LeftOut > 0) title += QStringLiteral(", %1 left out").arg(first.LeftOut);
    if (first.Status == "unreliable") title += QStringLiteral(" (unreliable)");
    if (first.Status == "no_variance") title += QStringLiteral(" (the output did not vary: no indices)");
    if (first.Status == "too_few_samples") title += QStringLiteral(" (too few samples with a jump: no indices)");
    y->setLabel(title);
    // Indices lie in [0, 1]; estimates and intervals stray a little beyond.
    double lo = 0, hi = 1;
    for (const TIndexRow* r : mine)
      for (double v : {r->Index.FirstLo, r->Index.TotalLo, r->Index.First, r->Index.Total})
        if (std::isfinite(v)) lo = std::min(lo, v);
    for (const TIndexRow* r : mine)
      for (double v : {r->Index.FirstHi, r->Index.TotalHi, r->Index.First, r->Index.Total})
        if (std::isfinite(v)) hi = std::max(hi, v);
    y->setRange(lo - 0.05 * (hi - lo), hi + 0.05 * (hi - lo));
  }
  plot.legend->setVisible(true);
  LegendBelow(plot);
}

}  // namespace ringjump
