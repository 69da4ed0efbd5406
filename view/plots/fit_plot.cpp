#include "fit_plot.h"

#include <qcustomplot.h>

#include <cmath>
#include <limits>

#include "plot_style.h"
#include "study/parameters.h"
#include "sweep_plot.h"

namespace ringjump {

QCPGraph* AddMeasuredPoints(QCustomPlot& plot, QCPAxis* across, QCPAxis* up, const TMeasuredPoints& points,
                            const QString& label) {
  QCPGraph* g = plot.addGraph(across, up);
  g->setName(label);
  g->setLineStyle(QCPGraph::lsNone);
  // Measurements stand apart from every model curve: black, filled.
  g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, QPen(Qt::black, 1), QColor(40, 40, 40), 7));
  for (std::size_t i = 0; i < points.Across.size(); ++i) g->addData(points.Across[i], points.Value[i]);
  if (!points.Sigma.empty()) {
    auto* bars = new QCPErrorBars(across, up);
    bars->removeFromLegend();
    bars->setDataPlottable(g);
    bars->setPen(QPen(Qt::black, 1));
    bars->setWhiskerWidth(6);
    QVector<double> sigma(static_cast<qsizetype>(points.Sigma.size()));
    for (std::size_t i = 0; i < points.Sigma.size(); ++i) sigma[static_cast<qsizetype>(i)] = points.Sigma[i];
    bars->setData(sigma);
  }
  return g;
}

QString MeasuredLabel(const QString& file, const TMeasuredPoints& points, std::size_t sets) {
  const QString label = file + QStringLiteral(" (measured)");
  return sets > 1 ? label + QStringLiteral(": ") + SweepColumnTitle(points.Column) : label;
}

void PlotFit(QCustomPlot& plot, const TFitPlotData& fit) {
  const TParamInfo& across = InfoOf(fit.Across);
  const QString acrossTitle =
      QString::fromLatin1(across.Title) +
      (*across.Unit ? QStringLiteral(" (") + QString::fromLatin1(across.Unit) + QLatin1Char(')') : QString());
  QCPAxisRect* top = plot.axisRect();
  auto* bottom = new QCPAxisRect(&plot);
  QCPLayoutGrid* layout = plot.plotLayout();
  const int row = layout->rowCount();
  layout->addElement(row, 0, bottom);
  layout->setRowStretchFactor(row, 0.35);
  auto* margins = new QCPMarginGroup(&plot);
  top->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  bottom->setMarginGroup(QCP::msLeft | QCP::msRight, margins);

  QCPAxis* x = top->axis(QCPAxis::atBottom);
  QCPAxis* y = top->axis(QCPAxis::atLeft);
  QCPAxis* rx = bottom->axis(QCPAxis::atBottom);
  QCPAxis* ry = bottom->axis(QCPAxis::atLeft);
  QObject::connect(x, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), rx,
                   qOverload<const QCPRange&>(&QCPAxis::setRange));
  x->setTickLabels(false);
  rx->setLabel(acrossTitle);
  y->setLabel(SweepColumnTitle(fit.Measured.Column));
  ry->setLabel(fit.Normalised ? QStringLiteral("residual / sigma") : QStringLiteral("residual"));

  QCPGraph* model = plot.addGraph(x, y);
  model->setName(QStringLiteral("model at the best fit: ") + QString::fromStdString(fit.Best));
  model->setPen(QPen(CurveColor(0), 1.8));
  for (std::size_t i = 0; i < fit.CurveAcross.size(); ++i) model->addData(fit.CurveAcross[i], fit.Curve[i]);
  AddMeasuredPoints(plot, x, y, fit.Measured, QStringLiteral("measured"));

  QCPGraph* residuals = plot.addGraph(rx, ry);
  residuals->removeFromLegend();
  residuals->setLineStyle(QCPGraph::lsImpulse);
  residuals->setPen(QPen(CurveColor(1), 1.2));
  residuals->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, CurveColor(1), 6));
  for (std::size_t i = 0; i < fit.Residual.size(); ++i)
    residuals->addData(fit.Measured.Across[i],
                       std::isfinite(fit.Residual[i]) ? fit.Residual[i] : std::numeric_limits<double>::quiet_NaN());
  // The zero line the residuals scatter about.
  auto* zero = new QCPItemStraightLine(&plot);
  zero->setClipAxisRect(bottom);
  zero->point1->setAxes(rx, ry);
  zero->point2->setAxes(rx, ry);
  zero->point1->setCoords(0, 0);
  zero->point2->setCoords(1, 0);
  zero->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));

  // The axes span the measurements with their bars and the curve.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo, vlo = lo, vhi = hi;
  const TMeasuredPoints& m = fit.Measured;
  for (std::size_t i = 0; i < m.Across.size(); ++i) {
    lo = std::min(lo, m.Across[i]);
    hi = std::max(hi, m.Across[i]);
    const double s = m.Sigma.empty() ? 0 : m.Sigma[i];
    vlo = std::min(vlo, m.Value[i] - s);
    vhi = std::max(vhi, m.Value[i] + s);
  }
  for (std::size_t i = 0; i < fit.Curve.size(); ++i)
    if (std::isfinite(fit.Curve[i])) vlo = std::min(vlo, fit.Curve[i]), vhi = std::max(vhi, fit.Curve[i]);
  FitAxisToData(x, lo, hi);
  FitAxisToData(y, vlo, vhi);
  const auto [rlo, rhi] = DataSpan(plot, ry);
  const double reach = std::max({std::fabs(rlo), std::fabs(rhi), 1e-300});
  ry->setRange(-reach * 1.15, reach * 1.15);
  plot.legend->setVisible(true);
  LegendBelow(plot);
}

}  // namespace ringjump
