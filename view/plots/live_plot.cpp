#include "live_plot.h"

#include <qcustomplot.h>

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

}  // namespace

TLivePlot::TLivePlot(QCustomPlot& plot, double window) : plot_(plot), window_(window) {
  plot_.xAxis->setLabel(QStringLiteral("simulated time (s)"));
  plot_.yAxis->setLabel(QStringLiteral("height, apex estimate (m)"));
  plot_.yAxis2->setLabel(QStringLiteral("centre velocity (m/s)"));
  plot_.yAxis2->setVisible(true);
  LegendBelow(plot_);  // the newest points come in at the right, under the corner
  height_ = plot_.addGraph(plot_.xAxis, plot_.yAxis);
  height_->setName(QStringLiteral("height (m)"));
  height_->setPen(DenseCurvePen(CurveColor(0)));
  est_ = plot_.addGraph(plot_.xAxis, plot_.yAxis);
  est_->setName(QStringLiteral("apex estimate (m)"));
  est_->setPen(DenseCurvePen(CurveColor(1), Qt::DashLine));
  vel_ = plot_.addGraph(plot_.xAxis, plot_.yAxis2);
  vel_->setName(QStringLiteral("centre velocity (m/s)"));
  vel_->setPen(DenseCurvePen(CurveColor(2)));
  // The first steps move the ring by micrometres in microseconds.
  for (QCPAxis* axis : {plot_.xAxis, plot_.yAxis, plot_.yAxis2}) UsePlainTickLabels(axis);
  plot_.xAxis->setRange(0, window_);
  heightRange_ = {plot_.yAxis->range().lower, plot_.yAxis->range().upper};
  velRange_ = {plot_.yAxis2->range().lower, plot_.yAxis2->range().upper};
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
  TakeIn(plot_.yAxis2, Plottable(vel));
  AlignZeros(plot_.yAxis, plot_.yAxis2);
  plot_.replot(QCustomPlot::rpQueuedReplot);
}

void TLivePlot::Refresh() {
  sinceFit_ = 0;
  // The time axis spans the points kept: it grows with a fresh run, then
  // scrolls once the window is full.
  if (!height_->data()->isEmpty()) height_->rescaleKeyAxis();
  height_->rescaleValueAxis(false, true);
  est_->rescaleValueAxis(true, true);
  vel_->rescaleValueAxis(false, true);
  for (QCPAxis* axis : {plot_.yAxis, plot_.yAxis2}) axis->scaleRange(1.1, axis->range().center());
  // The velocity's zero is the height's: no zero on the right that is not one.
  AlignZeros(plot_.yAxis, plot_.yAxis2);
  plot_.replot(QCustomPlot::rpQueuedReplot);
}

// The axes start over too, from a zoom or a run of other heights alike.
void TLivePlot::Clear() {
  for (QCPGraph* g : {height_, est_, vel_}) g->data()->clear();
  sinceFit_ = 0;
  plot_.xAxis->setRange(0, window_);
  plot_.yAxis->setRange(heightRange_.first, heightRange_.second);
  plot_.yAxis2->setRange(velRange_.first, velRange_.second);
  if (plot_.isVisible()) plot_.replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace ringjump
