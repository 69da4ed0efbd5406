#include "sweep_plot.h"

#include <qcustomplot.h>

#include <cmath>
#include <limits>

#include "plot_style.h"

namespace ringjump {

namespace {

// Non-finite values cannot be placed on an axis: they become gaps.
double Plottable(double v) { return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN(); }

QCPGraph* AddCurve(QCustomPlot& plot, QCPAxisRect* rect, const QString& name, const QColor& color, Qt::PenStyle style,
                   QCPScatterStyle::ScatterShape marker) {
  QCPGraph* g = plot.addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
  g->setName(name);
  g->setPen(QPen(color, 1.5, style));
  g->setScatterStyle(QCPScatterStyle(marker, 7));
  return g;
}

}  // namespace

TSweepPlot::TSweepPlot(QCustomPlot& plot) : plot_(plot), speed_(new QCPAxisRect(&plot)) {
  QCPAxisRect* apex = plot_.axisRect();
  QCPLayoutGrid* layout = plot_.plotLayout();
  const int row = layout->rowCount();
  layout->addElement(row, 0, speed_);
  layout->setRowStretchFactor(row, 0.7);

  // One length axis for both panels: ranges follow each other, margins align.
  auto* margins = new QCPMarginGroup(&plot_);
  apex->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  speed_->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  QCPAxis* apexLength = apex->axis(QCPAxis::atBottom);
  QCPAxis* speedLength = speed_->axis(QCPAxis::atBottom);
  QObject::connect(apexLength, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), speedLength,
                   qOverload<const QCPRange&>(&QCPAxis::setRange));
  QObject::connect(speedLength, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), apexLength,
                   qOverload<const QCPRange&>(&QCPAxis::setRange));

  apex->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("apex height (m)"));
  speedLength->setLabel(QStringLiteral("ring length (m)"));
  speed_->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("take-off speed (m/s)"));
}

int TSweepPlot::AddInput(const QString& label) {
  const int index = static_cast<int>(inputs_.size());
  const bool named = !label.isEmpty();
  const QString prefix = named ? label + QStringLiteral(": ") : QString();
  auto color = [&](int quantity) { return CurveColor(named ? index : quantity); };
  inputs_.push_back({AddCurve(plot_, plot_.axisRect(), prefix + QStringLiteral("apex estimate (m)"), color(0),
                              Qt::SolidLine, QCPScatterStyle::ssCircle),
                     AddCurve(plot_, plot_.axisRect(), prefix + QStringLiteral("simulated apex (m)"), color(1),
                              Qt::DashLine, QCPScatterStyle::ssSquare),
                     AddCurve(plot_, speed_, prefix + QStringLiteral("take-off speed (m/s)"), color(2), Qt::SolidLine,
                              QCPScatterStyle::ssTriangle)});
  return index;
}

void TSweepPlot::AddPoint(int input, const TSweepPoint& p) {
  const TCurves& c = inputs_.at(static_cast<std::size_t>(input));
  const double length = Plottable(p.Length);
  c.Estimate->addData(length, Plottable(p.ApexEstimate));
  c.Simulated->addData(length, Plottable(p.ApexSim));
  c.Speed->addData(length, Plottable(p.LiftoffVel));
}

void TSweepPlot::Fit() {
  plot_.rescaleAxes();
  // Some air around the points, so that markers at the ends are whole.
  for (QCPAxis* axis :
       {plot_.axisRect()->axis(QCPAxis::atLeft), speed_->axis(QCPAxis::atLeft), speed_->axis(QCPAxis::atBottom)})
    axis->scaleRange(1.1, axis->range().center());
}

void TSweepPlot::Clear() {
  for (const TCurves& c : inputs_)
    for (QCPGraph* g : {c.Estimate, c.Simulated, c.Speed}) plot_.removeGraph(g);
  inputs_.clear();
}

}  // namespace ringjump
