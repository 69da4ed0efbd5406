#include "live_plot.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot_style.h"

namespace ringjump {

namespace {

double Plottable(double v) { return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN(); }

// Points between two fits of the value axes to all the points kept. In
// between, an axis only widens to take in a new point: a fit passes over
// thousands of points, a tenth of a tick's cost if done at every point.
constexpr int kPointsPerFit = 25;

// Widens the axis to take in v, if v is a number.
void TakeIn(QCPAxis* axis, double v) {
  if (std::isnan(v) || axis->range().contains(v)) return;
  QCPRange r = axis->range();
  r.expand(v);
  axis->setRange(r);
}

// The finite values of a graph, as lo, hi; lo > hi when there are none.
std::pair<double, double> SpanOf(const QCPGraph& graph) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (auto it = graph.data()->constBegin(); it != graph.data()->constEnd(); ++it)
    if (std::isfinite(it->value)) lo = std::min(lo, it->value), hi = std::max(hi, it->value);
  return {lo, hi};
}

// The axis from lo to hi with a tenth of the span's air on each side (a
// span of one value gets a little around it).
void FitAxis(QCPAxis* axis, double lo, double hi) {
  const double air = hi > lo ? 0.1 * (hi - lo) : std::max(1e-9, 0.1 * std::abs(lo));
  axis->setRange(lo - air, hi + air);
}

}  // namespace

TLivePlot::TLivePlot(QCustomPlot& plot, double window) : plot_(plot), window_(window) {
  // Two panels on one time axis: the press's speeds of metres per second
  // would otherwise flatten a jump of centimetres.
  QCPAxisRect* heights = plot_.axisRect();
  auto* speeds = new QCPAxisRect(&plot_);
  QCPLayoutGrid* layout = plot_.plotLayout();
  int row = 0;
  for (int i = 0; i < layout->rowCount(); ++i)
    if (layout->element(i, 0) == heights) row = i;
  layout->insertRow(row + 1);
  layout->addElement(row + 1, 0, speeds);
  layout->setRowStretchFactor(row, 1);
  layout->setRowStretchFactor(row + 1, 0.75);
  auto* margins = new QCPMarginGroup(&plot_);
  for (QCPAxisRect* rect : {heights, speeds}) rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  // The time is read off the lower panel; the panels sit close.
  heights->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msTop);
  heights->setMargins(QMargins(0, 0, 0, 6));
  speeds->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msBottom);
  speeds->setMargins(QMargins(0, 6, 0, 0));
  plot_.xAxis->setTickLabels(false);
  speedAxis_ = speeds->axis(QCPAxis::atLeft);
  QCPAxis* time = speeds->axis(QCPAxis::atBottom);
  time->setLabel(QStringLiteral("simulated time (s)"));
  QObject::connect(plot_.xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), time,
                   qOverload<const QCPRange&>(&QCPAxis::setRange));
  QObject::connect(time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_.xAxis,
                   qOverload<const QCPRange&>(&QCPAxis::setRange));
  plot_.yAxis->setLabel(QStringLiteral("height, apex estimate (m)"));
  speedAxis_->setLabel(QStringLiteral("centre velocity (m/s)"));
  LegendBelow(plot_);  // the newest points come in at the right, under the corner
  height_ = plot_.addGraph(plot_.xAxis, plot_.yAxis);
  height_->setName(QStringLiteral("height (m)"));
  height_->setPen(DenseCurvePen(CurveColor(0)));
  est_ = plot_.addGraph(plot_.xAxis, plot_.yAxis);
  est_->setName(QStringLiteral("apex estimate (m)"));
  est_->setPen(DenseCurvePen(CurveColor(1), Qt::DashLine));
  vel_ = plot_.addGraph(time, speedAxis_);
  vel_->setName(QStringLiteral("centre velocity (m/s)"));
  vel_->setPen(DenseCurvePen(CurveColor(2)));
  // The first steps move the ring by micrometres in microseconds.
  for (QCPAxis* axis : {plot_.xAxis, time, plot_.yAxis, speedAxis_}) UsePlainTickLabels(axis);
  plot_.xAxis->setRange(0, window_);
  heightRange_ = {plot_.yAxis->range().lower, plot_.yAxis->range().upper};
  velRange_ = {speedAxis_->range().lower, speedAxis_->range().upper};
}

void TLivePlot::AddPoint(double time, double height, double vel, double est) {
  height_->addData(time, Plottable(height));
  est_->addData(time, Plottable(est));
  vel_->addData(time, Plottable(vel));
  for (QCPGraph* g : {height_, est_, vel_}) g->data()->removeBefore(time - window_);
  if (!plot_.isVisible()) return;
  if (++sinceFit_ >= kPointsPerFit) {
    Refresh();
    return;
  }
  height_->rescaleKeyAxis();
  TakeIn(plot_.yAxis, Plottable(height));
  TakeIn(plot_.yAxis, Plottable(est));
  TakeIn(speedAxis_, Plottable(vel));
  plot_.replot(QCustomPlot::rpQueuedReplot);
}

void TLivePlot::Refresh() {
  sinceFit_ = 0;
  // The time axis spans the points kept: it grows with a fresh run, then
  // scrolls once the window is full.
  if (!height_->data()->isEmpty()) height_->rescaleKeyAxis();
  // The heights set their axis. The apex estimate shoots up wherever the
  // press flings the centre upwards; only its newest value, the apex it
  // predicts now, widens the axis, so that the flight's prediction shows
  // while an old spike leaves through the top.
  auto [lo, hi] = SpanOf(*height_);
  if (!est_->data()->isEmpty()) {
    const double newest = (est_->data()->constEnd() - 1)->value;
    if (std::isfinite(newest)) lo = std::min(lo, newest), hi = std::max(hi, newest);
  }
  if (lo <= hi) FitAxis(plot_.yAxis, lo, hi);
  if (const auto [vlo, vhi] = SpanOf(*vel_); vlo <= vhi) FitAxis(speedAxis_, vlo, vhi);
  plot_.replot(QCustomPlot::rpQueuedReplot);
}

// The axes start over too, from a zoom or a run of other heights alike.
void TLivePlot::Clear() {
  for (QCPGraph* g : {height_, est_, vel_}) g->data()->clear();
  sinceFit_ = 0;
  plot_.xAxis->setRange(0, window_);
  plot_.yAxis->setRange(heightRange_.first, heightRange_.second);
  speedAxis_->setRange(velRange_.first, velRange_.second);
  if (plot_.isVisible()) plot_.replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace ringjump
