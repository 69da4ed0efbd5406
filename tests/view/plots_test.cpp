// The plots: the points they draw are the data's, the frame strip keeps the
// rings round, the live trace keeps its window, a study's runs sit at their
// cells and curves, and a plot's data saves as CSV.
#include <qcustomplot.h>

#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "formats/jump_table.h"
#include "formats/plot_input.h"
#include "tests/cli/study_fixture.h"
#include "view/plots/fit_plot.h"
#include "view/plots/frame_strip.h"
#include "view/plots/live_plot.h"
#include "view/plots/plot_export.h"
#include "view/plots/plot_style.h"
#include "view/plots/series_plot.h"
#include "view/plots/study_plot.h"
#include "view/plots/sweep_plot.h"

using namespace ringjump;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three runs as the sweep writes them; the last never lifted off.
std::vector<TJumpRow> ThreeRuns() {
  std::vector<TJumpRow> rows(3, TJumpRow{{kMeasurementParameters, {40, 1e-6}}, {}});
  const double lengths[] = {1.195, 0.995000000000001, 0.32};
  const double estimates[] = {0.14940861927212257, 0.2101, 0.1 + 0.2};
  const double sims[] = {0.15086660294837567, 0.2209, kNaN};
  const double vels[] = {1.7224373082666395, 2.05, 2.5};
  for (int i = 0; i < 3; ++i) {
    rows[i].Params.RingLength = lengths[i];
    rows[i].Metrics.ApexEstimate = estimates[i];
    rows[i].Metrics.ApexSim = sims[i];
    rows[i].Metrics.LiftoffVel = vels[i];
  }
  return rows;
}

// A graph's points as (key, value) pairs, in key order.
std::vector<std::pair<double, double>> Points(const QCPGraph* g) {
  std::vector<std::pair<double, double>> p;
  for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) p.emplace_back(it->key, it->value);
  return p;
}

// The pixel box of a curve's points.
QRectF PixelBox(const QCPCurve* c) {
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (auto it = c->data()->constBegin(); it != c->data()->constEnd(); ++it) {
    const double x = c->keyAxis()->coordToPixel(it->key), y = c->valueAxis()->coordToPixel(it->value);
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// The number of values below v: its cell, counted from the lowest.
std::size_t Rank(const std::vector<double>& values, double v) {
  return static_cast<std::size_t>(std::count_if(values.begin(), values.end(), [v](double w) { return w < v; }));
}

// The study's note under the plot, empty when there is none.
QString StudyNoteOf(QCustomPlot& plot) {
  for (int i = 0; i < plot.plotLayout()->elementCount(); ++i)
    if (auto* text = qobject_cast<QCPTextElement*>(plot.plotLayout()->elementAt(i)))
      if (text->objectName() == QStringLiteral("studyNote")) return text->text();
  return {};
}

// The crosses on runs that are not ok, by run.
std::map<std::size_t, QCPItemPosition*> Crosses(QCustomPlot& plot) {
  std::map<std::size_t, QCPItemPosition*> crosses;
  for (int i = 0; i < plot.itemCount(); ++i) {
    const QVariant run = plot.item(i)->property(kStudyRunProperty);
    if (run.isValid()) crosses[run.toULongLong()] = qobject_cast<QCPItemText*>(plot.item(i))->position;
  }
  return crosses;
}

// A circle of radius r standing on the floor, closed.
TRingFrame Circle(double time, double r) {
  TRingFrame f{time, {}};
  for (int i = 0; i <= 40; ++i) {
    const double a = 2 * M_PI * i / 40;
    f.Nodes.push_back({r * std::sin(a), r + r * std::cos(a)});
  }
  return f;
}

}  // namespace

class PlotsTest : public QObject {
  Q_OBJECT

 private slots:
  void sweepPlotsTheTablesPoints();
  void sweepAxesAndColours();
  void measurementsWithTheirErrorBars();
  void fitPlotShowsModelAndResiduals();
  void smallPicturesWrapTheirTexts();
  void energiesWithPhasesMarked();
  void frameStripKeepsRingsRound();
  void frameStripLabelsNeverOverlap();
  void frameStripFitsItsRingsAndTexts_data();
  void frameStripFitsItsRingsAndTexts();
  void frameStripScalesHighJumpersUp();
  void frameStripSaysWhenThereWasNoFlight();
  void liveTraceKeepsItsWindow();
  void liveTraceShowsASmallJumpAfterAFastPress();
  void dataSavesAsRoundTripCsv();
  void studyMapPlacesEachRunAtItsCell();
  void studyCurvesNameTheirFamily();
  void studyNoteShortensLongLists();
};

// A table of three rows, written and read back, gives three points per
// curve at the rows' numbers, a missing apex a gap, and each point at its
// place on screen.
void PlotsTest::sweepPlotsTheTablesPoints() {
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("three.csv")).toStdString();
  const std::vector<TJumpRow> rows = ThreeRuns();
  {
    std::ofstream out(file, std::ios::binary);
    out << JumpTableHeader() << "\r\n";
    for (const TJumpRow& r : rows) out << JumpTableLine(r) << "\r\n";
  }
  QCustomPlot plot;
  plot.resize(800, 600);
  SetUpPlot(plot);
  TSweepPlot sweep(plot);
  const int input = sweep.AddInput(QString());
  for (const TSweepPoint& p : ReadSweepTable(file)) sweep.AddPoint(input, p);
  sweep.Fit();
  plot.replot();

  QCOMPARE(plot.graphCount(), 3);
  const QCPGraph* estimate = plot.graph(0);
  const QCPGraph* simulated = plot.graph(1);
  const QCPGraph* speed = plot.graph(2);
  QCOMPARE(estimate->name(), QStringLiteral("apex estimate (m)"));
  const auto est = Points(estimate), sim = Points(simulated), vel = Points(speed);
  QCOMPARE(est.size(), std::size_t(3));
  QCOMPARE(sim.size(), std::size_t(3));
  QCOMPARE(vel.size(), std::size_t(3));
  // Key order is length order, the reverse of the sweep's.
  for (int i = 0; i < 3; ++i) {
    const TJumpRow& r = rows[2 - i];
    QCOMPARE(est[i].first, r.Params.RingLength);
    QCOMPARE(est[i].second, r.Metrics.ApexEstimate);
    QCOMPARE(vel[i].second, r.Metrics.LiftoffVel);
    if (std::isnan(r.Metrics.ApexSim))
      QVERIFY(std::isnan(sim[i].second));
    else
      QCOMPARE(sim[i].second, r.Metrics.ApexSim);
    // On screen: inside the axis rect of its panel, at the axes' mapping.
    const QPointF at(estimate->keyAxis()->coordToPixel(r.Params.RingLength),
                     estimate->valueAxis()->coordToPixel(r.Metrics.ApexEstimate));
    QVERIFY(estimate->keyAxis()->axisRect()->rect().contains(at.toPoint()));
    const QPointF speedAt(speed->keyAxis()->coordToPixel(r.Params.RingLength),
                          speed->valueAxis()->coordToPixel(r.Metrics.LiftoffVel));
    QVERIFY(speed->keyAxis()->axisRect()->rect().contains(speedAt.toPoint()));
    QCOMPARE(speedAt.x(), at.x());  // one length axis for both panels
  }
  QVERIFY(speed->keyAxis()->axisRect() != estimate->keyAxis()->axisRect());

  sweep.Clear();
  QCOMPARE(plot.graphCount(), 0);
}

// The axes of a table plot stay in the physical range whatever the rows (one
// run gave negative lengths and speeds), every curve has a colour of its
// own, and a run without a jump is marked and named, not dropped.
// Measured points sit in their column's panel with error bars, and the
// axes take in the bars and lengths no run reached.
void PlotsTest::measurementsWithTheirErrorBars() {
  QCustomPlot plot;
  plot.resize(800, 600);
  SetUpPlot(plot);
  TSweepPlot sweep(plot);
  const int input = sweep.AddInput(QString());
  sweep.AddPoint(input, {0.3, {0.3, 0.31, 2.5}, TJumpOutcome::Jump});
  sweep.AddPoint(input, {0.4, {0.4, 0.41, 2.7}, TJumpOutcome::Jump});
  const TMeasuredPoints apex{"apex_sim_m", {0.35, 0.9}, {0.33, 0.6}, {0.01, 0.5}};
  QCOMPARE(MeasuredLabel(QStringLiteral("m.csv"), apex, 1), QStringLiteral("m.csv (measured)"));
  sweep.AddMeasured(apex, MeasuredLabel(QStringLiteral("m.csv"), apex, 2));
  bool thrown = false;
  try {
    sweep.AddMeasured({"efficiency", {0.3}, {0.5}, {}}, QStringLiteral("m.csv"));
  } catch (const std::invalid_argument&) {
    thrown = true;
  }
  QVERIFY(thrown);
  sweep.Fit();
  const QCPGraph* measured = plot.graph(plot.graphCount() - 1);
  QCOMPARE(measured->name(), QStringLiteral("m.csv (measured): simulated apex (m)"));
  QCOMPARE(measured->lineStyle(), QCPGraph::lsNone);
  QCOMPARE(measured->valueAxis(), sweep.Panels().front()->axis(QCPAxis::atLeft));
  QVERIFY(sweep.Panels().front()->axis(QCPAxis::atLeft)->range().upper >= 1.1);  // 0.6 + 0.5
  QVERIFY(sweep.Panels().back()->axis(QCPAxis::atBottom)->range().upper >= 0.9);
  int bars = 0;
  for (int i = 0; i < plot.plottableCount(); ++i) bars += qobject_cast<QCPErrorBars*>(plot.plottable(i)) != nullptr;
  QCOMPARE(bars, 1);
}

// A fit's plot: the model's curve and the measurements above, the residuals
// below on an axis symmetric about zero.
void PlotsTest::fitPlotShowsModelAndResiduals() {
  QCustomPlot plot;
  plot.resize(800, 600);
  SetUpPlot(plot);
  TFitPlotData fit;
  fit.Measured = {"apex_sim_m", {0.3, 0.34, 0.38}, {0.38, 0.49, 0.75}, {0.005, 0.005, 0.005}};
  fit.CurveAcross = {0.3, 0.32, 0.34, 0.36, 0.38};
  fit.Curve = {0.37, 0.41, 0.49, kNaN, 0.75};
  fit.Residual = {-1.7, 0.5, -0.3};
  fit.Normalised = true;
  fit.Best = "bend 0.14 N m";
  PlotFit(plot, fit);
  plot.replot();
  QCOMPARE(plot.axisRectCount(), 2);
  QCOMPARE(plot.graph(0)->name(), QStringLiteral("model at the best fit: bend 0.14 N m"));
  QCOMPARE(plot.graph(0)->dataCount(), 5);
  QCOMPARE(plot.graph(1)->name(), QStringLiteral("measured"));
  const QCPAxis* residual = plot.axisRect(1)->axis(QCPAxis::atLeft);
  QCOMPARE(residual->label(), QStringLiteral("residual / sigma"));
  QCOMPARE(residual->range().lower, -residual->range().upper);
  QVERIFY(residual->range().upper > 1.7);
  QCOMPARE(plot.axisRect(1)->axis(QCPAxis::atBottom)->range(), plot.xAxis->range());
}

void PlotsTest::sweepAxesAndColours() {
  struct {
    const char* name;
    std::vector<TSweepPoint> points;
  } cases[] = {
      {"one run", {{0.5, {0.3, 0.31, 2.5}, TJumpOutcome::Jump}}},
      {"one run at a tiny height", {{0.05, {1e-4, 2e-4, 0.01}, TJumpOutcome::Jump}}},
      {"equal values", {{0.5, {0.3, 0.3, 2.5}}, {0.4, {0.3, 0.3, 2.5}}}},
      {"no jump at all", {{0.5, {kNaN, kNaN, kNaN}, TJumpOutcome::NoLiftoff}}},
  };
  for (const auto& c : cases) {
    QCustomPlot plot;
    plot.resize(600, 400);
    SetUpPlot(plot);
    TSweepPlot sweep(plot);
    const int first = sweep.AddInput(QStringLiteral("a"));
    const int second = sweep.AddInput(QStringLiteral("b"));
    for (const TSweepPoint& p : c.points) {
      sweep.AddPoint(first, p);
      sweep.AddPoint(second, p);
    }
    sweep.Fit();
    for (QCPAxisRect* rect : sweep.Panels())
      for (QCPAxis* axis : {rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft)}) {
        QVERIFY2(axis->range().lower >= 0, c.name);
        QVERIFY2(axis->range().size() > 0, c.name);
      }
    for (const TSweepPoint& p : c.points)
      QVERIFY2(sweep.Panels().back()->axis(QCPAxis::atBottom)->range().contains(p.Length), c.name);
    QSet<QRgb> colours;
    for (int g = 0; g < plot.graphCount(); ++g) colours.insert(plot.graph(g)->pen().color().rgb());
    QCOMPARE(colours.size(), plot.graphCount());
  }

  // The run that stayed down: a mark on the length axis of each panel, and its length under the plot.
  QCustomPlot plot;
  SetUpPlot(plot);
  TSweepPlot sweep(plot);
  const int input = sweep.AddInput(QString());
  sweep.AddPoint(input, {0.5, {0.3, 0.31, 2.5}, TJumpOutcome::Jump});
  sweep.AddPoint(input, {0.4, {kNaN, kNaN, kNaN}, TJumpOutcome::NoLiftoff});
  QString note;
  for (int i = 0; i < plot.plotLayout()->elementCount(); ++i)
    if (auto* text = qobject_cast<QCPTextElement*>(plot.plotLayout()->elementAt(i))) note += text->text();
  QCOMPARE(note, QStringLiteral("\u00D7 no lift-off: 0.4 m"));
  QCOMPARE(plot.itemCount(), 2);
  sweep.Clear();
  QCOMPARE(plot.itemCount(), 0);
}

// A picture three and a half inches wide: the title wraps to its width, the
// legend below the axes takes as many columns as fit.
void PlotsTest::smallPicturesWrapTheirTexts() {
  QCustomPlot plot;
  SetPlotFontSize(plot, 7);
  SetUpPlot(plot);
  TSweepPlot sweep(plot);
  sweep.AddPoint(sweep.AddInput(QStringLiteral("first/jumps.csv")), {0.5, {0.3, 0.31, 2.5}});
  sweep.AddPoint(sweep.AddInput(QStringLiteral("second/jumps.csv")), {0.5, {0.3, 0.31, 2.5}});
  sweep.Fit();
  SetPlotTitle(plot, QStringLiteral("The apex and the take-off speed of two sets of parameters against ring length"));
  FitTextsToSize(plot, 336, 240);
  plot.replot();
  auto* title = qobject_cast<QCPTextElement*>(plot.plotLayout()->element(0, 0));
  QVERIFY(title);
  QVERIFY(title->text().contains(QLatin1Char('\n')));
  for (const QString& line : title->text().split(QLatin1Char('\n')))
    QVERIFY(QFontMetrics(title->font()).horizontalAdvance(line) <= 336);
  QVERIFY(plot.legend->outerRect().width() <= 336);
  QVERIFY(plot.legend->outerRect().bottom() <= 240);
}

// Energies and height of a run through its three phases: five energies
// (the potentials from their first sample, so that the bending energy's
// large constant hides nothing), their total, the height on a right-hand
// axis whose zero is the left one's, and a band per phase, the release
// exactly at time 0.
void PlotsTest::energiesWithPhasesMarked() {
  TTimeSeries s;
  s.SinceRelease = true;
  s.Time = {-0.002, -0.001, 0.001, 0.002, 0.004, 0.005};
  s.Phases = {TRunPhase::Press,   TRunPhase::Press,  TRunPhase::Release,
              TRunPhase::Release, TRunPhase::Flight, TRunPhase::Flight};
  for (std::size_t k = 0; k < s.Time.size(); ++k) {
    const double i = static_cast<double>(k);
    s.Height.push_back(0.01 * (i - 2));  // below the reset height in the press
    s.Vel.push_back(0.1 * i);
    s.Est.push_back(0.02 * i);
    s.Energies.push_back({1.0 * i, 2.0 * i, 3.0 + 0.25 * i, 100.0 + 0.5 * i, 0.5 * i});
  }
  QCustomPlot plot;
  plot.resize(600, 400);
  SetUpPlot(plot);
  PlotEnergies(plot, s);
  QCOMPARE(plot.graphCount(), 7);
  QCOMPARE(Points(plot.graph(2))[3].second, 0.75);  // stretch
  QCOMPARE(Points(plot.graph(3))[3].second, 1.5);   // bending
  QCOMPARE(plot.graph(5)->name(), QStringLiteral("total (J)"));
  QCOMPARE(Points(plot.graph(5))[3].second, 6.0 + 0.75 + 1.5 + 1.5);  // all but the centre's kinetic
  QCOMPARE(Points(plot.graph(6))[4].second, s.Height[4]);
  QCOMPARE(plot.graph(6)->valueAxis(), plot.yAxis2);
  // Every curve its own colour.
  QSet<QRgb> colours;
  for (int g = 0; g < plot.graphCount(); ++g) colours.insert(plot.graph(g)->pen().color().rgb());
  QCOMPARE(colours.size(), plot.graphCount());
  plot.replot();
  QCOMPARE(plot.yAxis2->coordToPixel(0), plot.yAxis->coordToPixel(0));
  QVERIFY(plot.yAxis2->range().contains(-0.02));

  std::vector<std::pair<double, double>> bands;
  QStringList names;
  for (int i = 0; i < plot.itemCount(); ++i) {
    if (auto* band = qobject_cast<QCPItemRect*>(plot.item(i)))
      bands.emplace_back(band->topLeft->coords().x(), band->bottomRight->coords().x());
    if (auto* text = qobject_cast<QCPItemText*>(plot.item(i))) names << text->text();
  }
  const std::vector<std::pair<double, double>> expected = {{-0.002, 0.0}, {0.0, 0.003}, {0.003, 0.005}};
  QCOMPARE(bands.size(), expected.size());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    QCOMPARE(bands[i].first, expected[i].first);
    QCOMPARE(bands[i].second, expected[i].second);
  }
  QCOMPARE(names, QStringList({"press", "release", "flight"}));

  // Plotting again replaces, never adds.
  PlotEnergies(plot, s);
  QCOMPARE(plot.graphCount(), 7);
  QCOMPARE(plot.itemCount(), 6);
}

// A round ring is drawn round at any plot shape, the frames side by side on
// the floor in their order.
void PlotsTest::frameStripKeepsRingsRound() {
  const std::vector<TRingFrame> frames = {Circle(-0.0001, 0.05), Circle(0.01, 0.05), Circle(0.02, 0.05)};
  for (const QSize size : {QSize(1200, 400), QSize(500, 900)}) {
    QCustomPlot plot;
    plot.resize(size);
    plot.show();  // lays the plot out at its size
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    SetUpPlot(plot);
    PlotFrameStrip(plot, frames);
    plot.replot();
    QCOMPARE(plot.plottableCount(), 3);
    double left = -1;
    for (int k = 0; k < 3; ++k) {
      const auto* ring = qobject_cast<QCPCurve*>(plot.plottable(k));
      QVERIFY(ring);
      const QRectF box = PixelBox(ring);
      QVERIFY2(std::abs(box.width() - box.height()) <= 1.0, qPrintable(QStringLiteral("%1 x %2 at %3x%4")
                                                                           .arg(box.width())
                                                                           .arg(box.height())
                                                                           .arg(size.width())
                                                                           .arg(size.height())));
      QVERIFY(plot.axisRect()->rect().contains(box.toAlignedRect()));
      QVERIFY(box.left() > left);
      left = box.right();
      // Standing on the floor line.
      QVERIFY(std::abs(box.bottom() - plot.yAxis->coordToPixel(0)) <= 1.0);
    }
    // The height ticks are those of the range drawn, up to its top.
    const QVector<double> ticks = plot.yAxis->tickVector();
    QVERIFY(!ticks.isEmpty());
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : plot.yAxis->range().size();
    QVERIFY(ticks.back() > plot.yAxis->range().upper - 2 * step);
  }
}

// Eight frames' time labels: all shown where there is room, and where
// there is not, only some, none running into the next.
void PlotsTest::frameStripLabelsNeverOverlap() {
  std::vector<TRingFrame> frames;
  frames.reserve(8);
  for (int k = 0; k < 8; ++k) frames.push_back(Circle(0.0309 * k - 0.0001, 0.05));
  for (const int width : {1600, 360}) {
    QCustomPlot plot;
    plot.resize(width, 400);
    plot.show();  // lays the plot out at its size
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    SetUpPlot(plot);
    PlotFrameStrip(plot, frames);
    plot.replot();
    std::vector<QRectF> shown;
    for (int i = 0; i < plot.itemCount(); ++i) {
      auto* label = qobject_cast<QCPItemText*>(plot.item(i));
      if (!label || !label->visible()) continue;
      const double x = label->position->pixelPosition().x();
      const double w = QFontMetrics(label->font()).horizontalAdvance(label->text());
      shown.push_back(QRectF(x - w / 2, 0, w, 1));
    }
    if (width == 1600) QCOMPARE(shown.size(), std::size_t{8});
    QVERIFY(shown.size() >= 2);
    std::sort(shown.begin(), shown.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    for (std::size_t k = 1; k < shown.size(); ++k)
      QVERIFY2(shown[k].left() > shown[k - 1].right(), qPrintable(QStringLiteral("at width %1").arg(width)));
  }
}

void PlotsTest::frameStripFitsItsRingsAndTexts_data() {
  QTest::addColumn<QSize>("size");
  QTest::newRow("a picture's default size") << QSize(1200, 800);
  QTest::newRow("in the window at 1024 px") << QSize(500, 268);
  QTest::newRow("the window's smallest plot") << QSize(320, 240);
}

// A 0.92 m ring (29 cm wide) whose frames rise to 0.6 m: the height axis
// ends a little above the highest ring, not at 2 m; each shown label,
// "533.9 ms, apex" at the right end too, lies whole inside the axes; the
// height axis' title fits along its axis, beside its tick labels.
void PlotsTest::frameStripFitsItsRingsAndTexts() {
  QFETCH(QSize, size);
  std::vector<TRingFrame> frames;
  for (int k = 0; k < 8; ++k) {
    TRingFrame f = Circle(0.0762857 * k - 0.0001, 0.146);
    for (TVec2& p : f.Nodes) p.Y += 0.044 * k;  // the last one's top at 0.6 m
    frames.push_back(f);
  }
  QCustomPlot plot;
  plot.resize(size);
  plot.show();
  QVERIFY(QTest::qWaitForWindowExposed(&plot));
  SetUpPlot(plot);
  SetPlotTitle(plot, QStringLiteral("Frame strip of the last run"));
  PlotFrameStrip(plot, frames);
  plot.replot();
  const QRect axes = plot.axisRect()->rect();
  const double room = plot.yAxis->coordToPixel(0.6) - axes.top();
  QVERIFY2(
      room >= 2 && room <= 30,
      qPrintable(QStringLiteral("%1 px above the highest ring, up to %2 m").arg(room).arg(plot.yAxis->range().upper)));
  bool apex = false;
  for (int i = 0; i < plot.itemCount(); ++i) {
    auto* label = qobject_cast<QCPItemText*>(plot.item(i));
    if (!label || !label->visible() || label->text().isEmpty()) continue;
    const QFontMetrics metrics(label->font());
    const QRect box = metrics.boundingRect(QRect(), Qt::AlignHCenter, label->text());
    const QPointF at = label->position->pixelPosition();
    const QRectF drawn(at.x() - box.width() / 2.0, at.y(), box.width(), box.height() + label->padding().top());
    QVERIFY2(QRectF(axes).adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn),
             qPrintable(QStringLiteral("'%1' at %2..%3 in %4..%5")
                            .arg(label->text())
                            .arg(drawn.left())
                            .arg(drawn.right())
                            .arg(axes.left())
                            .arg(axes.right() + 1)));
    apex = apex || label->text().endsWith(QStringLiteral("533.9 ms, apex"));
  }
  QVERIFY(apex);
  const QFontMetrics title(plot.yAxis->labelFont());
  const QStringList lines = plot.yAxis->label().split('\n');
  for (const QString& line : lines) QVERIFY2(title.horizontalAdvance(line) <= axes.height(), qPrintable(line));
  int widestTick = 0;
  for (const QString& tick : plot.yAxis->tickVectorLabels())
    widestTick = std::max(widestTick, QFontMetrics(plot.yAxis->tickLabelFont()).horizontalAdvance(tick));
  QVERIFY2(
      plot.axisRect()->margins().left() >= widestTick + static_cast<int>(lines.size()) * title.height(),
      qPrintable(QStringLiteral("%1 px for ticks of %2 px").arg(plot.axisRect()->margins().left()).arg(widestTick)));
}

// A small ring that jumps far above its size: drawn compressed in height,
// each ring far larger than at true heights, still round, in order of
// height and inside the plot, every frame labelled with its time and lift
// and the last as the apex; its data saved at the true heights.
void PlotsTest::frameStripScalesHighJumpersUp() {
  std::vector<TRingFrame> frames;
  for (int k = 0; k < 8; ++k) {
    TRingFrame f = Circle(0.02 * k, 0.025);
    for (TVec2& p : f.Nodes) p.Y += 0.2 * k;  // up to 1.4 m for a 5 cm ring
    frames.push_back(f);
  }
  QCustomPlot plot;
  plot.resize(900, 400);
  plot.show();
  QVERIFY(QTest::qWaitForWindowExposed(&plot));
  SetUpPlot(plot);
  PlotFrameStrip(plot, frames);
  plot.replot();
  double below = 1e9;
  for (int k = 0; k < 8; ++k) {
    const QRectF box = PixelBox(qobject_cast<QCPCurve*>(plot.plottable(k)));
    // At true heights 1.45 m would fill the plot's height: a 5 cm ring ~ 10 px.
    QVERIFY2(box.height() > 40, qPrintable(QString::number(box.height())));
    QVERIFY(std::abs(box.width() - box.height()) <= 1.0);
    QVERIFY(plot.axisRect()->rect().contains(box.toAlignedRect()));
    QVERIFY(box.bottom() < below + (k == 0 ? 0 : -1));  // each higher than the last
    below = box.bottom();
  }
  QVERIFY(!plot.yAxis->tickLabels());
  QStringList texts;
  for (int i = 0; i < plot.itemCount(); ++i)
    if (auto* label = qobject_cast<QCPItemText*>(plot.item(i)); label && label->visible()) texts << label->text();
  QCOMPARE(texts.size(), 8);
  QCOMPARE(texts.front(), QStringLiteral("0.0 ms\n0.000 m"));
  QCOMPARE(texts.back(), QStringLiteral("140.0 ms, apex\n1.400 m"));

  const QStringList csv = QString::fromStdString(PlotDataCsv(plot)).split(QStringLiteral("\r\n"));
  const QStringList top = csv[1 + 7 * 41].split(',');  // the last frame's top node
  QCOMPARE(top[2].toDouble(), frames[7].Nodes[0].Y);
  // Wide: x and y of each frame side by side, a row per node, where they are.
  const QStringList wide = QString::fromStdString(PlotDataWideCsv(plot)).split(QStringLiteral("\r\n"));
  QVERIFY(wide[0].startsWith(QStringLiteral("\"t = 0.0 ms x (m)\",\"t = 0.0 ms y (m)\",")));
  QCOMPARE(wide.size(), 1 + 41 + 1);  // the header, the nodes, what follows the last line end
  const QStringList first = wide[1].split(',');
  QCOMPARE(first.size(), 16);
  QCOMPARE(first[14].toDouble(), frames[7].Nodes[0].X);
  QCOMPARE(first[15].toDouble(), frames[7].Nodes[0].Y);
}

// A run without a flight says so over its frames, and none is the apex; a
// run without frames says that.
void PlotsTest::frameStripSaysWhenThereWasNoFlight() {
  TJumpMetrics grounded;
  grounded.LiftoffTime = kNaN;
  grounded.ApexSim = kNaN;
  const TFrameStripText text = FrameStripTextOf(grounded, 2);
  QVERIFY(!text.LastIsApex);
  QVERIFY(text.Note.startsWith(QStringLiteral("No flight")));
  QVERIFY(FrameStripTextOf(TJumpMetrics{}, 8).Note.isEmpty());
  QVERIFY(FrameStripTextOf(TJumpMetrics{}, 8).LastIsApex);
  QCOMPARE(FrameStripTextOf(TJumpMetrics{}, 0).Note, QStringLiteral("No frames were recorded for this run."));

  QCustomPlot plot;
  SetUpPlot(plot);
  PlotFrameStrip(plot, {Circle(0.0, 0.05), Circle(0.5, 0.05)}, text);
  QStringList texts;
  for (int i = 0; i < plot.itemCount(); ++i)
    if (auto* label = qobject_cast<QCPItemText*>(plot.item(i))) texts << label->text();
  QVERIFY(texts.contains(text.Note));
  QVERIFY(!texts.join(' ').contains(QStringLiteral("apex")));
  PlotFrameStrip(plot, {});  // an empty strip, as before the first run: the floor alone
  QCOMPARE(plot.itemCount(), 1);
}

// The live trace keeps the points of its window only, follows the time and
// takes in every new point; Clear empties it.
void PlotsTest::liveTraceKeepsItsWindow() {
  QCustomPlot plot;
  SetUpPlot(plot);
  TLivePlot live(plot, 1.0);
  for (int k = 0; k <= 400; ++k) live.AddPoint(0.0005 * k * 10, 0.001 * k, -0.01 * k, 0.002 * k);  // 0 .. 2 s
  live.Refresh();
  QCOMPARE(plot.graphCount(), 3);
  const auto height = Points(plot.graph(0));
  QVERIFY(height.front().first >= 1.0 - 1e-12);
  QCOMPARE(height.back().first, 2.0);
  QCOMPARE(height.back().second, 0.4);
  QCOMPARE(Points(plot.graph(2)).back().second, -4.0);
  QCOMPARE(plot.xAxis->range().upper, 2.0);
  QCOMPARE(plot.xAxis->range().lower, 1.0);

  // On screen, every new point is inside the axes as soon as it comes.
  QCPAxis* speed = plot.graph(2)->valueAxis();
  plot.show();
  QVERIFY(QTest::qWaitForWindowExposed(&plot));
  for (int k = 1; k <= 60; ++k) {
    const double t = 2.0 + 0.0005 * k, h = 0.4 + 0.01 * k * k, v = -4.0 - 0.1 * k;
    live.AddPoint(t, h, v, h / 2);
    QVERIFY(plot.xAxis->range().contains(t));
    QVERIFY(plot.yAxis->range().contains(h));
    QVERIFY(speed->range().contains(v));
  }

  live.Clear();
  for (int g = 0; g < 3; ++g) QVERIFY(plot.graph(g)->data()->isEmpty());
}

// The window's ring: the press flings its centre at -3.5 m/s and its apex
// estimate up to 0.6 m for a moment, then it jumps 3.7 cm. The heights
// alone (with the estimate as it stands now) set the height axis, the
// speeds theirs: the jump fills its panel instead of being a line.
void PlotsTest::liveTraceShowsASmallJumpAfterAFastPress() {
  QCustomPlot plot;
  plot.resize(500, 300);
  SetUpPlot(plot);
  TLivePlot live(plot);
  double lo = 1e9, hi = -1e9;
  for (int k = 0; k <= 400; ++k) {
    const double t = 1e-3 * k;
    const bool flung = k >= 2 && k < 6;
    const double h = k < 300 ? -0.015 : -0.015 + 0.052 * std::sin(std::min(1.0, (k - 300) / 100.0) * M_PI / 2);
    const double v = flung ? -3.5 : k < 300 ? 0.0 : 0.9;
    const double est = flung ? 0.6 : k < 300 ? h : 0.037;
    live.AddPoint(t, h, v, est);
    lo = std::min(lo, h), hi = std::max(hi, h);
  }
  plot.show();
  QVERIFY(QTest::qWaitForWindowExposed(&plot));
  live.Refresh();
  const QCPRange height = plot.yAxis->range();
  QVERIFY2(height.lower < lo && height.upper > hi && height.size() < 1.5 * (hi - lo),
           qPrintable(QStringLiteral("%1 .. %2").arg(height.lower).arg(height.upper)));
  QCPAxis* speed = plot.graph(2)->valueAxis();
  QVERIFY(speed != plot.yAxis);
  QVERIFY(speed->range().contains(-3.5) && speed->range().contains(0.9));
}

// The CSV of a plot: a line per point with its curve's name, x and y with a
// point and every digit, empty where a value is missing; shifted frames at
// their own place.
void PlotsTest::dataSavesAsRoundTripCsv() {
  QCustomPlot plot;
  SetUpPlot(plot);
  TSweepPlot sweep(plot);
  sweep.AddPoint(sweep.AddInput(QStringLiteral("a,b.csv")), {0.995000000000001, {0.1 + 0.2, kNaN, 2.5}});
  const std::string csv = PlotDataCsv(plot);
  QCOMPARE(QString::fromStdString(csv),
           QStringLiteral("curve,\"ring length (m)\",value\r\n"
                          "\"a,b.csv: apex estimate (m)\",0.995000000000001,0.30000000000000004\r\n"
                          "\"a,b.csv: simulated apex (m)\",0.995000000000001,\r\n"
                          "\"a,b.csv: take-off speed (m/s)\",0.995000000000001,2.5\r\n"));

  QCustomPlot strip;
  SetUpPlot(strip);
  PlotFrameStrip(strip, {Circle(0, 0.05), Circle(0.01, 0.05)});
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("strip.csv"));
  ExportPlot(strip, file, 400, 300);
  std::ifstream in(file.toStdString(), std::ios::binary);
  std::string line;
  std::getline(in, line);
  int rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    if (rows != 41 + 2) continue;  // the second frame's second node: shifted on screen, not here
    const std::string x = line.substr(line.find(',', line.find('"', 1)) + 1);
    double v = 0;
    std::from_chars(x.data(), x.data() + x.find(','), v);
    QCOMPARE(v, Circle(0.01, 0.05).Nodes[1].X);
  }
  QCOMPARE(rows, 82);
}

// A study of two parameters as a map: each run's value in the cell of its
// parameters, whether an axis is evenly spaced (here descending), evenly
// spaced in the logarithm or neither; ticks where their values fall among
// the cells; contour lines at round levels that cross the cells' edges at
// their level; the runs that are not ok crossed at their cells and listed
// with the missing one.
void PlotsTest::studyMapPlacesEachRunAtItsCell() {
  const struct {
    const char* name;
    TAxis across, up;
    char acrossSpacing, upSpacing;  // e: even, l: even in the logarithm, u: uneven
    QString acrossTitle, upTitle;
  } cases[] = {
      {"descending lengths by a log range",
       {TParam::Length, {0.62, 0.52, 0.42, 0.32, 0.22}},
       {TParam::Dissip, {100, 1000, 10000, 100000}},
       'e',
       'l',
       "length (m)",
       "dissip (Pa s)"},
      {"uneven bends by lengths",
       {TParam::Bend, {0.05, 0.1, 0.14, 0.2, 0.3}},
       {TParam::Length, {0.3, 0.4, 0.5, 0.6}},
       'u',
       'e',
       "bend (N m)",
       "length (m)"},
  };
  for (const auto& c : cases) {
    const std::size_t nx = c.across.Values.size(), ny = c.up.Values.size();
    const TStudyPlan plan = test::PlanOf({c.across, c.up});
    // A run's cell, and its value there: rising both ways, not linearly.
    auto cellOf = [&](std::size_t run) {
      return std::pair(Rank(c.across.Values, c.across.Values[run / ny]), Rank(c.up.Values, c.up.Values[run % ny]));
    };
    auto valueOf = [&](std::size_t run) {
      const auto [i, j] = cellOf(run);
      return 0.1 + 0.2 * double(i) + 0.15 * double(j) + 0.01 * double(i * j);
    };
    // Three runs in a corner that holds neither the lowest nor the highest
    // value, leaving every level squares of four values to cross.
    auto runAt = [&](std::size_t i, std::size_t j) {
      std::size_t r = 0;
      while (cellOf(r) != std::pair(i, j)) ++r;
      return r;
    };
    std::vector<std::size_t> odd = {runAt(nx - 1, 0), runAt(nx - 2, 0), runAt(nx - 1, 1)};
    std::sort(odd.begin(), odd.end());
    const std::size_t kFault = odd[0], kNoLiftoff = odd[1], kMissing = odd[2];
    std::vector<test::TFixtureRun> runs;
    for (std::size_t r = 0; r < plan.Runs(); ++r) {
      if (r == kMissing) continue;
      TJumpMetrics m{};
      m.ApexSim = valueOf(r);
      if (r == kNoLiftoff) m.ApexSim = kNaN;
      runs.push_back({r,
                      r == kFault       ? TRunStatus::FaultOverflow
                      : r == kNoLiftoff ? TRunStatus::NoLiftoff
                                        : TRunStatus::Ok,
                      r == kFault ? test::NoMetrics() : m});
    }
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("study.csv")).toStdString();
    test::WriteStudy(file, plan, runs);

    QCustomPlot plot;
    plot.resize(1200, 800);
    SetUpPlot(plot);
    PlotStudy(plot, ReadStudyTable(file), "apex_sim_m", false);
    plot.replot();
    const QString name = QString::fromLatin1(c.name);

    QCPColorMap* map = nullptr;
    for (int k = 0; k < plot.plottableCount(); ++k)
      if (auto* m = qobject_cast<QCPColorMap*>(plot.plottable(k))) map = m;
    QVERIFY2(map, qPrintable(name));
    QCOMPARE(map->data()->keySize(), int(nx));
    QCOMPARE(map->data()->valueSize(), int(ny));
    for (std::size_t r = 0; r < plan.Runs(); ++r) {
      const auto [i, j] = cellOf(r);
      const double cell = map->data()->cell(int(i), int(j));
      if (r == kFault || r == kNoLiftoff || r == kMissing)
        QVERIFY2(std::isnan(cell), qPrintable(name + QStringLiteral(": run %1").arg(r)));
      else
        QCOMPARE(cell, valueOf(r));
    }
    QCOMPARE(plot.xAxis->label(), c.acrossTitle);
    QCOMPARE(plot.yAxis->label(), c.upTitle);
    QCOMPARE(map->colorScale()->axis()->label(), QStringLiteral("apex_sim_m: simulated apex (m)"));

    // A tick labelled v sits where v lies among the cells: linearly between
    // neighbours, or in the logarithm; on an uneven axis, at its cell.
    for (const auto& [axis, values, spacing] :
         {std::tuple(plot.xAxis, c.across.Values, c.acrossSpacing), std::tuple(plot.yAxis, c.up.Values, c.upSpacing)}) {
      const double lo = *std::min_element(values.begin(), values.end());
      const double hi = *std::max_element(values.begin(), values.end());
      const double last = double(values.size() - 1);
      const QVector<double> ticks = axis->tickVector();
      const QVector<QString> labels = axis->tickVectorLabels();
      QVERIFY2(ticks.size() >= 2, qPrintable(name));
      for (int t = 0; t < ticks.size(); ++t) {
        bool ok = false;
        const double v = plot.locale().toDouble(labels[t], &ok);
        QVERIFY2(ok, qPrintable(name + QStringLiteral(": tick ") + labels[t]));
        const double place = spacing == 'e'   ? (v - lo) / (hi - lo) * last
                             : spacing == 'l' ? std::log(v / lo) / std::log(hi / lo) * last
                                              : double(Rank(values, v));
        QVERIFY2(std::abs(ticks[t] - place) < 1e-9, qPrintable(name + QStringLiteral(": tick ") + labels[t]));
      }
    }

    // Every point of a contour line is on an edge between two cells, where
    // the values of its ends, interpolated, give the level.
    std::vector<double> levels;
    for (int k = 0; k < plot.plottableCount(); ++k) {
      const auto* curve = qobject_cast<QCPCurve*>(plot.plottable(k));
      if (!curve) continue;
      const double level = curve->property(kContourLevelProperty).toDouble();
      if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
      QVERIFY(curve->dataCount() >= 2);
      for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it) {
        const double x = it->key, y = it->value;
        const bool onColumn = x == std::round(x);
        QVERIFY2(onColumn || y == std::round(y), qPrintable(name));
        const int i = int(onColumn ? x : std::floor(x)), j = int(onColumn ? std::floor(y) : y);
        const double t = onColumn ? y - j : x - i;
        const int i1 = onColumn ? i : std::min(i + 1, int(nx) - 1), j1 = onColumn ? std::min(j + 1, int(ny) - 1) : j;
        const double z = map->data()->cell(i, j) * (1 - t) + map->data()->cell(i1, j1) * t;
        QVERIFY2(std::abs(z - level) < 1e-9,
                 qPrintable(name + QStringLiteral(": %1 at %2, %3").arg(level).arg(x).arg(y)));
      }
    }
    std::sort(levels.begin(), levels.end());
    const std::vector<double> round = {0.25, 0.5, 0.75, 1.0, 1.25};  // between 0.1 and 1.47
    QCOMPARE(levels.size(), round.size());
    for (std::size_t k = 0; k < round.size(); ++k) QVERIFY(std::abs(levels[k] - round[k]) < 1e-12);

    const auto crosses = Crosses(plot);
    QCOMPARE(crosses.size(), std::size_t(2));
    for (const std::size_t r : {kFault, kNoLiftoff}) {
      QVERIFY2(crosses.count(r), qPrintable(name));
      const auto [i, j] = cellOf(r);
      QCOMPARE(crosses.at(r)->coords(), QPointF(double(i), double(j)));
    }
    QCOMPARE(StudyNoteOf(plot),
             QString(QChar(0x00D7)) + QStringLiteral(" 2 runs not ok: run %1 (fault:overflow), run %2 (no_liftoff); "
                                                     "1 of the 20 runs missing from the table")
                                          .arg(kFault)
                                          .arg(kNoLiftoff));
  }
}

// The column against one axis, or a curve per value of the second (or of
// an axis of two values): each curve named by its value, holding its runs'
// points, a missing value a gap; a run that is not ok crossed at its point,
// or at the foot of the axes without one; a log range on a log axis.
void PlotsTest::studyCurvesNameTheirFamily() {
  const struct {
    const char* name;
    std::vector<TAxis> axes;
    bool curves;
    std::string column;
    std::size_t across;  // the axis along x
    QStringList family;  // the curves' names, one curve and no legend when empty
    bool logarithmic;    // x on a log axis
    QString xTitle, yTitle;
  } cases[] = {
      {"one axis",
       {{TParam::Bend, {0.15, 0.05, 0.1}}},
       false,
       "apex_sim_m",
       0,
       {},
       false,
       "bend (N m)",
       "apex_sim_m: simulated apex (m)"},
      {"asked for",
       {{TParam::Length, {0.5, 0.4, 0.3}}, {TParam::Bend, {0.1, 0.2, 0.3}}},
       true,
       "efficiency",
       0,
       {"bend 0.1 N m", "bend 0.2 N m", "bend 0.3 N m"},
       false,
       "length (m)",
       "efficiency"},
      {"a second axis of two",
       {{TParam::Dissip, {100, 1000, 10000}}, {TParam::Mode, {0, 1}}},
       false,
       "pressed_height_m",
       0,
       {"mode load", "mode disforce"},
       true,
       "dissip (Pa s)",
       "pressed_height_m: pressed height (m)"},
      {"a first axis of two",
       {{TParam::Dissip, {500, 20000}}, {TParam::Length, {0.3, 0.4, 0.5}}},
       false,
       "apex_sim_m",
       1,
       {"dissip 500 Pa s", "dissip 20000 Pa s"},
       false,
       "length (m)",
       "apex_sim_m: simulated apex (m)"},
  };
  for (const auto& c : cases) {
    const TStudyPlan plan = test::PlanOf(c.axes);
    const std::size_t last = c.axes.back().Values.size();
    auto at = [&](std::size_t run, std::size_t axis) {
      return c.axes.size() == 1 ? c.axes[0].Values[run]
             : axis == 0        ? c.axes[0].Values[run / last]
                                : c.axes[1].Values[run % last];
    };
    // Run 1 faulted (no values at all), run 2 never lifted off (a pressed
    // height but no apex nor efficiency).
    std::vector<test::TFixtureRun> runs;
    for (std::size_t r = 0; r < plan.Runs(); ++r) {
      TJumpMetrics m{};
      m.ApexSim = 0.5 + 0.1 * double(r);
      m.Efficiency = 0.6 - 0.01 * double(r);
      m.PressedHeight = -0.07 + 0.001 * double(r);
      if (r == 2) m.ApexSim = m.Efficiency = kNaN;
      runs.push_back({r,
                      r == 1   ? TRunStatus::FaultDivByZero
                      : r == 2 ? TRunStatus::NoLiftoff
                               : TRunStatus::Ok,
                      r == 1 ? test::NoMetrics() : m});
    }
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("study.csv")).toStdString();
    test::WriteStudy(file, plan, runs);
    const TStudyData study = ReadStudyTable(file);
    const std::size_t column = *study.ColumnIndex(c.column);

    QCustomPlot plot;
    plot.resize(1200, 800);
    SetUpPlot(plot);
    PlotStudy(plot, study, c.column, c.curves);
    plot.replot();
    const QString name = QString::fromLatin1(c.name);

    const int curves = c.family.isEmpty() ? 1 : int(c.family.size());
    QCOMPARE(plot.graphCount(), curves);
    QCOMPARE(plot.legend->visible(), !c.family.isEmpty());
    for (int k = 0; k < int(c.family.size()); ++k) {
      QCOMPARE(plot.graph(k)->name(), c.family[k]);
      QVERIFY(plot.legend->hasItemWithPlottable(plot.graph(k)));
    }
    QCOMPARE(plot.xAxis->label(), c.xTitle);
    QCOMPARE(plot.yAxis->label(), c.yTitle);
    QCOMPARE(plot.xAxis->scaleType(), c.logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);

    // Each run is a point of its member's curve, at its value of the x axis.
    std::vector<std::vector<std::pair<double, double>>> expected(curves);
    for (const TStudyRun& r : study.Runs) {
      int k = 0;
      if (c.axes.size() == 2) {
        const std::vector<double>& members = c.axes[1 - c.across].Values;
        std::vector<double> ascending = members;
        std::sort(ascending.begin(), ascending.end());
        k = int(Rank(ascending, at(r.Run, 1 - c.across)));
      }
      expected[k].emplace_back(at(r.Run, c.across), r.Values[column]);
    }
    for (int k = 0; k < curves; ++k) {
      std::sort(expected[k].begin(), expected[k].end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      const auto points = Points(plot.graph(k));
      QCOMPARE(points.size(), expected[k].size());
      for (std::size_t p = 0; p < points.size(); ++p) {
        QCOMPARE(points[p].first, expected[k][p].first);
        if (std::isnan(expected[k][p].second))
          QVERIFY2(std::isnan(points[p].second), qPrintable(name));
        else
          QCOMPARE(points[p].second, expected[k][p].second);
      }
    }

    const auto crosses = Crosses(plot);
    QCOMPARE(crosses.size(), std::size_t(2));
    for (const std::size_t r : {std::size_t(1), std::size_t(2)}) {
      QVERIFY2(crosses.count(r), qPrintable(name));
      const QCPItemPosition* p = crosses.at(r);
      QCOMPARE(p->coords().x(), at(r, c.across));
      const double value = study.Runs[r].Values[column];
      if (std::isnan(value)) {
        QCOMPARE(p->typeY(), QCPItemPosition::ptAxisRectRatio);
        QVERIFY(p->coords().y() > 0.9);  // at the foot
      } else {
        QCOMPARE(p->typeY(), QCPItemPosition::ptPlotCoords);
        QCOMPARE(p->coords().y(), value);
      }
      QVERIFY2(plot.axisRect()->rect().contains(p->pixelPosition().toPoint()), qPrintable(name));
    }
    QCOMPARE(StudyNoteOf(plot),
             QString(QChar(0x00D7)) + QStringLiteral(" 2 runs not ok: run 1 (fault:div0), run 2 (no_liftoff)"));
  }
}

// Many runs not ok: how many of each status and the first few runs, not
// every one.
void PlotsTest::studyNoteShortensLongLists() {
  std::vector<double> lengths(20);
  for (std::size_t k = 0; k < lengths.size(); ++k) lengths[k] = 1.2 - 0.05 * double(k);
  const TStudyPlan plan = test::PlanOf({{TParam::Length, lengths}});
  std::vector<test::TFixtureRun> runs;
  for (std::size_t r = 0; r < plan.Runs(); ++r) {
    TJumpMetrics m{};
    m.ApexSim = 0.3;
    const TRunStatus status = r % 3 == 0             ? TRunStatus::FaultOverflow
                              : r % 3 == 1 && r < 12 ? TRunStatus::NoApex
                                                     : TRunStatus::Ok;
    runs.push_back({r, status, status == TRunStatus::FaultOverflow ? test::NoMetrics() : m});
  }
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("study.csv")).toStdString();
  test::WriteStudy(file, plan, runs);
  QCustomPlot plot;
  SetUpPlot(plot);
  PlotStudy(plot, ReadStudyTable(file), "apex_sim_m", false);
  // Runs 0, 3, ..., 18 faulted (7), and 1, 4, 7, 10 found no apex.
  QCOMPARE(StudyNoteOf(plot), QString(QChar(0x00D7)) + QStringLiteral(" 11 runs not ok (4 no_apex, 7 fault:overflow): "
                                                                      "runs 0, 1, 3, 4, 6, 7, 9, 10 and 3 more"));
  QCOMPARE(Crosses(plot).size(), std::size_t(11));
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PlotsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "plots_test.moc"
