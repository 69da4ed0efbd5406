#include "series_plot.h"

#include <qcustomplot.h>

#include <QFontMetrics>

#include <cmath>
#include <limits>

#include "formats/time_series.h"
#include "plot_style.h"
#include "study/experiment.h"

namespace ringjump {

namespace {

double Plottable(double v) { return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN(); }

QVector<double> Column(const std::vector<double>& v) {
  QVector<double> c;
  c.reserve(static_cast<qsizetype>(v.size()));
  for (double x : v) c.push_back(Plottable(x));
  return c;
}

QCPGraph* AddCurve(QCustomPlot& plot, QCPAxis* valueAxis, const QString& name, const QVector<double>& time,
                   const QVector<double>& values, const QPen& pen) {
  QCPGraph* g = plot.addGraph(plot.xAxis, valueAxis);
  g->setName(name);
  g->setPen(pen);
  g->setData(time, values);
  return g;
}

// Time from the release when every series has it (`release`), from the
// start when none has (`start`), else mixed.
void NameTimeAxis(QCustomPlot& plot, bool release, bool start) {
  plot.xAxis->setLabel(release ? QStringLiteral("time since the release (s)")
                       : start ? QStringLiteral("time (s)")
                               : QStringLiteral("time (s), from the release where the series has it"));
}

QColor PhaseTint(TRunPhase phase) {
  switch (phase) {
    case TRunPhase::Press: return QColor(70, 130, 180, 38);
    case TRunPhase::Release: return QColor(255, 165, 0, 45);
    case TRunPhase::Flight: return QColor(60, 179, 113, 38);
  }
  return Qt::transparent;
}

// A tinted band behind the curves for every stretch of one phase, named at
// its top. A boundary lies halfway between the last sample of one phase and
// the first of the next, the release exactly at time 0.
void MarkPhases(QCustomPlot& plot, const TTimeSeries& s) {
  const std::size_t n = std::min(s.Phases.size(), s.Time.size());
  std::size_t begin = 0;
  int bands = 0;
  double from = n ? s.Time[0] : 0;
  for (std::size_t i = 1; i <= n; ++i) {
    if (i < n && s.Phases[i] == s.Phases[begin]) continue;
    double to = s.Time[n - 1];
    if (i < n) to = s.SinceRelease && s.Phases[i] == TRunPhase::Release ? 0.0 : (s.Time[i - 1] + s.Time[i]) / 2;
    auto* band = new QCPItemRect(&plot);
    band->setLayer(QStringLiteral("background"));
    band->setPen(Qt::NoPen);
    band->setBrush(PhaseTint(s.Phases[begin]));
    for (QCPItemPosition* corner : {band->topLeft, band->bottomRight}) {
      corner->setTypeX(QCPItemPosition::ptPlotCoords);
      corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    band->topLeft->setCoords(from, 0);
    band->bottomRight->setCoords(to, 1);

    auto* name = new QCPItemText(&plot);
    name->setText(QString::fromLatin1(PhaseName(s.Phases[begin])));
    name->position->setTypeX(QCPItemPosition::ptPlotCoords);
    name->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    // Staggered by a line, so that the names of short neighbouring phases
    // do not overlap at any height of the plot.
    name->position->setCoords((from + to) / 2, 0.01);
    name->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    name->setColor(QColor(60, 60, 60));
    name->setFont(plot.font());  // the size asked for, not the platform's
    name->setPadding(QMargins(0, bands++ % 2 == 0 ? 0 : QFontMetrics(plot.font()).lineSpacing(), 0, 0));
    begin = i;
    from = to;
  }
}

// Time across the samples; each value axis to its data, the right one's
// zero level with the left one's.
void Fit(QCustomPlot& plot) {
  for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.yAxis2}) {
    const auto [lo, hi] = DataSpan(plot, axis);
    FitAxisToData(axis, lo, hi);
  }
  AlignZeros(plot.yAxis, plot.yAxis2);
}

}  // namespace

void ClearSeriesPlot(QCustomPlot& plot) {
  plot.clearGraphs();
  plot.clearItems();
}

void PlotMotion(QCustomPlot& plot, const std::vector<TLabelledSeries>& series, bool labelled) {
  ClearSeriesPlot(plot);
  LegendBelow(plot);
  plot.yAxis->setLabel(QStringLiteral("height, apex estimate (m)"));
  plot.yAxis2->setLabel(QStringLiteral("centre velocity (m/s)"));
  plot.yAxis2->setVisible(true);
  for (std::size_t k = 0; k < series.size(); ++k) {
    const TTimeSeries& s = series[k].second;
    const QString prefix = labelled || series.size() > 1 ? series[k].first + QStringLiteral(": ") : QString();
    // A colour for every curve, and a dash for each quantity.
    const int first = 3 * static_cast<int>(k);
    const QVector<double> time = Column(s.Time);
    AddCurve(plot, plot.yAxis, prefix + QStringLiteral("height (m)"), time, Column(s.Height),
             DenseCurvePen(CurveColor(first)));
    AddCurve(plot, plot.yAxis, prefix + QStringLiteral("apex estimate (m)"), time, Column(s.Est),
             DenseCurvePen(CurveColor(first + 1), Qt::DashLine));
    AddCurve(plot, plot.yAxis2, prefix + QStringLiteral("centre velocity (m/s)"), time, Column(s.Vel),
             DenseCurvePen(CurveColor(first + 2), Qt::DotLine));
  }
  bool release = true, start = true;
  for (const TLabelledSeries& s : series) (s.second.SinceRelease ? start : release) = false;
  NameTimeAxis(plot, release, start);
  if (series.size() == 1) MarkPhases(plot, series.front().second);
  Fit(plot);
}

void PlotEnergies(QCustomPlot& plot, const TTimeSeries& s) {
  ClearSeriesPlot(plot);
  LegendBelow(plot);
  // The bending energy of the round ring as reset is large and constant:
  // drawn as it is, it flattens every other curve. So the potentials are
  // drawn from their first sample (the ring as the press starts), as the
  // gravitational one is from the ring as reset, and their sum with the
  // kinetic energy as the total.
  plot.yAxis->setLabel(QStringLiteral("energy from the start (J)"));
  plot.yAxis2->setLabel(QStringLiteral("height (m)"));
  plot.yAxis2->setVisible(true);
  const QVector<double> time = Column(s.Time);
  const TEnergies start = s.Energies.empty() ? TEnergies{} : s.Energies.front();
  struct TPart {
    const char* name;
    double TEnergies::*field;
    bool fromStart;
    Qt::PenStyle dash;
  };
  const TPart parts[] = {{"kinetic, centre of mass (J)", &TEnergies::KineticCom, false, Qt::DashLine},
                         {"kinetic, all nodes (J)", &TEnergies::KineticTotal, false, Qt::SolidLine},
                         {"stretch (J)", &TEnergies::Stretch, true, Qt::DashDotLine},
                         {"bending (J)", &TEnergies::Bending, true, Qt::SolidLine},
                         {"gravitational (J)", &TEnergies::Gravity, false, Qt::DotLine}};
  std::vector<double> total(s.Energies.size(), 0.0);
  for (int k = 0; k < 5; ++k) {
    std::vector<double> values;
    values.reserve(s.Energies.size());
    for (const TEnergies& e : s.Energies)
      values.push_back(e.*parts[k].field - (parts[k].fromStart ? start.*parts[k].field : 0.0));
    // The kinetic energy of the centre is part of that of all nodes.
    if (parts[k].field != &TEnergies::KineticCom)
      for (std::size_t i = 0; i < values.size(); ++i) total[i] += values[i];
    AddCurve(plot, plot.yAxis, QString::fromLatin1(parts[k].name), time, Column(values),
             DenseCurvePen(CurveColor(k), parts[k].dash));
  }
  AddCurve(plot, plot.yAxis, QStringLiteral("total (J)"), time, Column(total), DenseCurvePen(Qt::black));
  AddCurve(plot, plot.yAxis2, QStringLiteral("height (m)"), time, Column(s.Height),
           DenseCurvePen(QColor(127, 127, 127), Qt::DashDotDotLine));
  NameTimeAxis(plot, s.SinceRelease, !s.SinceRelease);
  MarkPhases(plot, s);
  Fit(plot);
}

}  // namespace ringjump
