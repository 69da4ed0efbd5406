// The plots: the points they draw are the data's, the frame strip keeps the
// rings round, the live trace keeps its window, and a plot's data saves as CSV.
#include <qcustomplot.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "formats/jump_table.h"
#include "formats/plot_input.h"
#include "view/plots/frame_strip.h"
#include "view/plots/live_plot.h"
#include "view/plots/plot_export.h"
#include "view/plots/plot_style.h"
#include "view/plots/series_plot.h"
#include "view/plots/sweep_plot.h"

using namespace ringjump;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three runs as the sweep writes them; the last never lifted off.
std::vector<TJumpRow> ThreeRuns() {
  std::vector<TJumpRow> rows(3, TJumpRow{kMeasurementParameters, {40, 1e-6}, {}});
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
  void energiesWithPhasesMarked();
  void frameStripKeepsRingsRound();
  void frameStripLabelsNeverOverlap();
  void liveTraceKeepsItsWindow();
  void dataSavesAsRoundTripCsv();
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

// Energies and height of a run through its three phases: five energies and
// the height, and a band per phase, the release exactly at time 0.
void PlotsTest::energiesWithPhasesMarked() {
  TTimeSeries s;
  s.SinceRelease = true;
  s.Time = {-0.002, -0.001, 0.001, 0.002, 0.004, 0.005};
  s.Phases = {TRunPhase::Press,   TRunPhase::Press,  TRunPhase::Release,
              TRunPhase::Release, TRunPhase::Flight, TRunPhase::Flight};
  for (std::size_t k = 0; k < s.Time.size(); ++k) {
    const double i = static_cast<double>(k);
    s.Height.push_back(0.01 * i);
    s.Vel.push_back(0.1 * i);
    s.Est.push_back(0.02 * i);
    s.Energies.push_back({1.0 * i, 2.0 * i, 3.0, 4.0, 0.5 * i});
  }
  QCustomPlot plot;
  SetUpPlot(plot);
  PlotEnergies(plot, s);
  QCOMPARE(plot.graphCount(), 6);
  QCOMPARE(Points(plot.graph(2))[3].second, 3.0);  // stretch
  QCOMPARE(Points(plot.graph(5))[4].second, s.Height[4]);
  QCOMPARE(plot.graph(5)->valueAxis(), plot.yAxis2);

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
  QCOMPARE(plot.graphCount(), 6);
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
  plot.show();
  QVERIFY(QTest::qWaitForWindowExposed(&plot));
  for (int k = 1; k <= 60; ++k) {
    const double t = 2.0 + 0.0005 * k, h = 0.4 + 0.01 * k * k, v = -4.0 - 0.1 * k;
    live.AddPoint(t, h, v, h / 2);
    QVERIFY(plot.xAxis->range().contains(t));
    QVERIFY(plot.yAxis->range().contains(h));
    QVERIFY(plot.yAxis2->range().contains(v));
  }

  live.Clear();
  for (int g = 0; g < 3; ++g) QVERIFY(plot.graph(g)->data()->isEmpty());
}

// The CSV of a plot: a line per point with its curve's name, x and y with a
// point and every digit, empty where a value is missing; shifted frames at
// their own place.
void PlotsTest::dataSavesAsRoundTripCsv() {
  QCustomPlot plot;
  SetUpPlot(plot);
  TSweepPlot sweep(plot);
  sweep.AddPoint(sweep.AddInput(QStringLiteral("a,b.csv")), {0.995000000000001, 0.1 + 0.2, kNaN, 2.5});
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

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PlotsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "plots_test.moc"
