// The plots window as a person uses it: the last run's energies readable,
// the live trace's labels and axes, a double-click after a zoom.
#include <qcustomplot.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "app/export_dialog.h"
#include "app/plots_window.h"

using namespace ringjump;

namespace {

QCPGraph* GraphNamed(QCustomPlot* plot, const QString& name) {
  for (int i = 0; i < plot->graphCount(); ++i)
    if (plot->graph(i)->name() == name) return plot->graph(i);
  return nullptr;
}

// A run whose bending energy stays near its 2 J of the round ring while the
// jump's energies are a few hundredths of a joule.
TRunSeries SmallJump() {
  TRunSeries s;
  for (int i = 0; i <= 100; ++i) {
    const double t = 1e-3 * (i - 50);
    const TRunPhase phase = i < 50 ? TRunPhase::Press : TRunPhase::Release;
    const double swing = 0.02 * std::sin(0.1 * i);
    TEnergies e{0.01 * i / 100, 0.02 * i / 100, 0.001 * swing, 2.0 + swing, 0.003 * i / 100};
    s.Points.push_back({phase, 1e-3 * i, t, 0.13, 0.0, 0.13, e});
  }
  return s;
}

}  // namespace

class PlotsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void energiesFromTheRingAsReset();
  void liveTicksWithoutExponents();
  void clearingResetsTheLiveAxes();
  void doubleClickUndoesAZoom();
  void measuredFileBesideTheSweep();
  void runTitleFitsANarrowPlot();
  void nothingClippedAtTheSmallestSize_data();
  void nothingClippedAtTheSmallestSize();
  void exportSizes_data();
  void exportSizes();
  void exportDataWide();
};

// The energies start at zero (the bending energy's constant is gone), the
// axis spans the jump's energies, and their total is drawn.
void PlotsWindowTest::energiesFromTheRingAsReset() {
  TPlotsWindow w;
  TJumpMetrics metrics;
  w.ShowRun(SmallJump(), metrics, 0.32);
  QCPGraph* bending = GraphNamed(w.RunPlot, "bending (J)");
  QVERIFY(bending);
  QCOMPARE(bending->data()->at(0)->value, 0.0);
  QVERIFY(GraphNamed(w.RunPlot, "total (J)"));
  QVERIFY(w.RunPlot->yAxis->range().upper < 0.5);
}

void PlotsWindowTest::liveTicksWithoutExponents() {
  TPlotsWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // The first microseconds after a reset: tiny times and speeds.
  for (int i = 1; i <= 5; ++i) w.AddLivePoint(1e-6 * i, 0.13, -2e-7 * i, 0.13);
  w.LivePlot->replot();
  const QCPGraph* vel = GraphNamed(w.LivePlot, QStringLiteral("centre velocity (m/s)"));
  QVERIFY(vel);
  for (QCPAxis* axis : {vel->keyAxis(), vel->valueAxis()}) {
    const QVector<QString> labels = axis->tickVectorLabels();
    QVERIFY(labels.size() >= 2);
    for (const QString& label : labels) QVERIFY2(!label.contains('e') && !label.contains('E'), qPrintable(label));
    // Ticks apart read apart.
    for (qsizetype i = 1; i < labels.size(); ++i) QVERIFY2(labels[i] != labels[i - 1], qPrintable(labels[i]));
  }
}

// After a reset the trace starts on the axes it started on, however it was
// zoomed or what heights the last run had.
void PlotsWindowTest::clearingResetsTheLiveAxes() {
  TPlotsWindow w;
  const QCPRange height = w.LivePlot->yAxis->range();
  QCPAxis* speed = GraphNamed(w.LivePlot, QStringLiteral("centre velocity (m/s)"))->valueAxis();
  const QCPRange vel = speed->range();
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  for (int i = 1; i <= 30; ++i) w.AddLivePoint(0.01 * i, 5.0 + i, 40.0, 6.0);
  w.LivePlot->yAxis->setRange(100, 200);
  w.ClearLive();
  QCOMPARE(w.LivePlot->yAxis->range(), height);
  QCOMPARE(speed->range(), vel);
}

void PlotsWindowTest::doubleClickUndoesAZoom() {
  TPlotsWindow w;
  w.ShowRun(SmallJump(), TJumpMetrics{}, 0.32);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  const QCPRange time = w.RunPlot->xAxis->range();
  const QCPRange energy = w.RunPlot->yAxis->range();
  w.RunPlot->xAxis->scaleRange(0.1);
  w.RunPlot->yAxis->moveRange(3);
  QTest::mouseDClick(w.RunPlot, Qt::LeftButton, Qt::NoModifier, w.RunPlot->rect().center());
  QCOMPARE(w.RunPlot->xAxis->range(), time);
  QCOMPARE(w.RunPlot->yAxis->range(), energy);
}

// A measured file beside the sweep: its points in the legend; a file that
// does not read is an error that names it, and the plot is as it was.
void PlotsWindowTest::measuredFileBesideTheSweep() {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("m.csv"));
  const QString bad = dir.filePath(QStringLiteral("bad.csv"));
  QFile f(good);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("length,apex_sim_m,apex_sim_m_sigma\n0.4,0.3,0.01\n0.5,0.35,0.01\n");
  f.close();
  QFile b(bad);
  QVERIFY(b.open(QIODevice::WriteOnly));
  b.write("length,apex\n0.4,0.3\n");
  b.close();
  TPlotsWindow w;
  const int before = w.SweepPlot->graphCount();
  w.AddMeasuredFile(good);
  QCOMPARE(w.SweepPlot->graphCount(), before + 1);
  QVERIFY(GraphNamed(w.SweepPlot, QStringLiteral("m.csv (measured)")));
  bool named = false;
  try {
    w.AddMeasuredFile(bad);
  } catch (const std::exception& e) {
    named = QString::fromUtf8(e.what()).contains(QStringLiteral("bad.csv"));
  }
  QVERIFY(named);
  QCOMPARE(w.SweepPlot->graphCount(), before + 1);
}

// On a small screen the last run's title breaks into lines instead of
// losing its ends.
void PlotsWindowTest::runTitleFitsANarrowPlot() {
  TPlotsWindow w;
  TJumpMetrics metrics;
  metrics.LiftoffVel = 5.17612345;
  metrics.ApexSim = 1.37212345;
  metrics.ApexEstimate = 1.26712345;
  w.resize(700, 600);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.ShowRun(SmallJump(), metrics, 0.32);
  auto* title = qobject_cast<QCPTextElement*>(w.RunPlot->plotLayout()->element(0, 0));
  QVERIFY(title);
  QVERIFY(title->text().contains("1.267"));
  QVERIFY(title->text().simplified().startsWith("Last run, 0.32 m ring:"));
  QVERIFY(title->text().contains('\n'));
  const QFontMetrics metricsOfTitle(title->font());
  for (const QString& line : title->text().split('\n'))
    QVERIFY2(metricsOfTitle.horizontalAdvance(line) <= w.RunPlot->width(), qPrintable(line));
  // Wider again, it is one line.
  w.resize(1800, 600);
  QTRY_VERIFY(!title->text().contains('\n'));
}

void PlotsWindowTest::nothingClippedAtTheSmallestSize_data() {
  QTest::addColumn<QSize>("size");
  QTest::newRow("the smallest") << QSize();
  QTest::newRow("in a window 1024 px wide") << QSize(500, 268);
}

// At the plots' smallest size and in a small window, with every plot filled
// (a sweep with runs that made no jump, a run, its frames), each plot's
// title, axes, legend and notes lie inside the plot, no legend sits on the
// data, every line of a title or note fits the plot's width, an axis title
// fits along its axis and the titles of panels one above the other do not
// run together, and a label kept inside the axes lies whole inside them.
void PlotsWindowTest::nothingClippedAtTheSmallestSize() {
  QFETCH(QSize, size);
  TPlotsWindow w;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  for (int i = 1; i <= 5; ++i) w.AddLivePoint(1e-3 * i, 0.13, 0.1 * i, 0.2);
  TJumpRow row;
  row.Params =
      TParameters{.RingLength = 0.32, .LoadMass = 500, .BendCoeff = 0.14, .Dissip = 500, .Press = TPress::DisForce};
  row.Metrics.LiftoffVel = 5.2;
  row.Metrics.ApexSim = 1.37;
  row.Metrics.ApexEstimate = 1.27;
  w.AddSweepPoint(row);
  // Runs that did not lift off: each is marked and named in the note under the plot.
  row.Metrics.LiftoffVel = row.Metrics.ApexSim = row.Metrics.ApexEstimate = std::nan("");
  for (const double length : {0.345, 0.795, 0.82, 1.07, 1.095, 1.12}) {
    row.Params.RingLength = length;
    w.AddSweepPoint(row);
  }
  TRunSeries run = SmallJump();
  for (int k = 0; k < 8; ++k) {
    TRingFrame f{0.01 * k, {}};
    for (int i = 0; i <= 40; ++i)
      f.Nodes.push_back({0.05 * std::sin(i * M_PI / 20), 0.2 * k + 0.05 * (1 + std::cos(i * M_PI / 20))});
    run.Frames.push_back(f);
  }
  TJumpMetrics metrics;
  metrics.ApexSim = 1.372;
  w.ShowRun(run, metrics, 0.32);
  for (QCustomPlot* plot : {w.LivePlot, w.SweepPlot, w.RunPlot, w.FramePlot}) {
    plot->setFixedSize(size.isValid() ? size : plot->minimumSize());
    plot->replot();
  }
  QTest::qWait(50);
  for (QCustomPlot* plot : {w.LivePlot, w.SweepPlot, w.RunPlot, w.FramePlot}) {
    plot->replot();
    const QRect inside = plot->rect();
    const QString name = plot->objectName();
    for (QCPLayoutElement* element : plot->plotLayout()->elements(true)) {
      if (!element || !element->visible()) continue;
      QVERIFY2(inside.contains(element->outerRect()), qPrintable(QStringLiteral("%1: %2 at %3,%4 %5x%6 outside %7x%8")
                                                                     .arg(name, element->metaObject()->className())
                                                                     .arg(element->outerRect().x())
                                                                     .arg(element->outerRect().y())
                                                                     .arg(element->outerRect().width())
                                                                     .arg(element->outerRect().height())
                                                                     .arg(inside.width())
                                                                     .arg(inside.height())));
      if (auto* legend = qobject_cast<QCPLegend*>(element); legend && legend->itemCount() > 0)
        for (QCPAxisRect* axes : plot->axisRects())
          QVERIFY2(!axes->rect().intersects(legend->outerRect()), qPrintable(name));
      if (auto* text = qobject_cast<QCPTextElement*>(element))
        for (const QString& line : text->text().split('\n'))
          QVERIFY2(QFontMetrics(text->font()).horizontalAdvance(line) <= inside.width(), qPrintable(line));
    }
    // Each panel's value-axis titles along the height they take, centred on their axis.
    std::vector<std::pair<double, double>> titles;
    for (QCPAxisRect* axes : plot->axisRects())
      for (QCPAxis* axis : axes->axes()) {
        if (!axis->visible() || axis->label().isEmpty()) continue;
        const bool across = axis->orientation() == Qt::Horizontal;
        const int length = across ? axes->width() : axes->height();
        int widest = 0;
        for (const QString& line : axis->label().split('\n'))
          widest = std::max(widest, QFontMetrics(axis->labelFont()).horizontalAdvance(line));
        QVERIFY2(widest <= length, qPrintable(QStringLiteral("%1: '%2' (%3 px) on %4 px")
                                                  .arg(name, QString(axis->label()).replace('\n', '/'))
                                                  .arg(widest)
                                                  .arg(length)));
        if (axis->axisType() == QCPAxis::atLeft)
          titles.emplace_back(axes->center().y() - widest / 2.0, axes->center().y() + widest / 2.0);
      }
    std::sort(titles.begin(), titles.end());
    for (std::size_t i = 1; i < titles.size(); ++i)
      QVERIFY2(titles[i].first >= titles[i - 1].second,
               qPrintable(name + QStringLiteral(": axis titles run together")));
    for (int i = 0; i < plot->itemCount(); ++i)
      if (auto* text = qobject_cast<QCPItemText*>(plot->item(i)); text && text->visible()) {
        const QPointF at = text->position->pixelPosition();
        int widest = 0;
        for (const QString& line : text->text().split('\n'))
          widest = std::max(widest, QFontMetrics(text->font()).horizontalAdvance(line));
        const QRect within = text->clipToAxisRect() && text->clipAxisRect() ? text->clipAxisRect()->rect() : inside;
        QVERIFY2(at.x() - widest / 2.0 >= within.left() - 1 && at.x() + widest / 2.0 <= within.right() + 2,
                 qPrintable(QStringLiteral("%1: '%2'").arg(name, text->text())));
      }
  }
}

void PlotsWindowTest::exportSizes_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("physical");
  QTest::addColumn<int>("unit");          // 0 in, 1 cm
  QTest::addColumn<QString>("expected");  // PNG: its pixels; PDF: its MediaBox
  QTest::newRow("PNG at twice the screen's pixels") << "p.png" << false << 0 << "1000x600";
  QTest::newRow("PNG at 3.5 x 2.5 in, 300 dpi") << "p.png" << true << 0 << "1050x750";
  QTest::newRow("PDF at 3.5 x 2.5 in") << "p.pdf" << true << 0 << "/MediaBox [0 0 252.000000 180.000000]";
  QTest::newRow("PDF at 3.5 x 2.5 cm") << "p.pdf" << true << 1 << "/MediaBox [0 0 99.";
  QTest::newRow("PDF as on screen") << "p.pdf" << false << 0 << "/MediaBox [0 0 375.000000 225.000000]";
}

// The size asked for before saving: a PNG at twice the screen's pixels by
// default or at a chosen resolution, a PDF at a physical size.
void PlotsWindowTest::exportSizes() {
  QFETCH(QString, file);
  QFETCH(bool, physical);
  QFETCH(int, unit);
  QFETCH(QString, expected);
  TPlotsWindow w;
  w.ShowRun(SmallJump(), TJumpMetrics{}, 0.32);
  w.RunPlot->resize(500, 300);
  TPlotFormat format;
  QVERIFY(PlotFormatOf(file, format));
  TExportDialog how(format, w.RunPlot->size());
  // The fields of the size not chosen are off.
  QVERIFY(!how.PhysicalWidth->isEnabled() && !how.PhysicalHeight->isEnabled() && !how.Unit->isEnabled());
  if (how.Scale) QVERIFY(how.Scale->isEnabled());
  if (physical) {
    how.Unit->setCurrentIndex(unit);
    how.PhysicalWidth->setValue(3.5);
    how.PhysicalHeight->setValue(2.5);
    how.PhysicalSize->setChecked(true);
  }
  QTemporaryDir folder;
  const QString path = folder.filePath(file);
  w.SavePlot(w.RunPlot, path, how.Size(), how.Wide());
  // The window says where the plot went.
  QCOMPARE(w.SavedNote->text(),
           QStringLiteral("Saved ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  if (format == TPlotFormat::Png) {
    const QImage image(path);
    QCOMPARE(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()), expected);
  } else {
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY2(pdf.readAll().contains(expected.toLatin1()), qPrintable(expected));
  }
  how.PhysicalSize->setChecked(true);
  QVERIFY(how.PhysicalWidth->isEnabled() && how.Unit->isEnabled());
  if (how.Dpi) QVERIFY(how.Dpi->isEnabled());
  if (how.Scale) QVERIFY(!how.Scale->isEnabled());
  how.PhysicalWidth->setValue(0.2);  // 0.2 cm or in is too small for a picture
  how.Unit->setCurrentIndex(1);
  QVERIFY_THROWS_EXCEPTION(PlotExportError, how.Size());
}

// The data wide: the energies share the time column, one column per curve
// with its unit, a row per sample.
void PlotsWindowTest::exportDataWide() {
  TPlotsWindow w;
  w.ShowRun(SmallJump(), TJumpMetrics{}, 0.32);
  TExportDialog how(TPlotFormat::Csv, w.RunPlot->size());
  QVERIFY(how.Wide());
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("e.csv"));
  w.SavePlot(w.RunPlot, path, how.Size(), how.Wide());
  QFile csv(path);
  QVERIFY(csv.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QCOMPARE(lines.size(), 1 + 101);
  // Names hold commas: the header's fields are quoted.
  QVERIFY2(lines[0].startsWith(QStringLiteral("\"time since the release (s)\",")), qPrintable(lines[0]));
  QVERIFY(lines[0].contains(QStringLiteral(",\"bending (J)\"")));
  QVERIFY(lines[0].contains(QStringLiteral(",\"total (J)\"")));
  QCOMPARE(lines[1].split(',').size(), 1 + w.RunPlot->graphCount());
  QCOMPARE(lines[1].split(',')[0], QStringLiteral("-0.05"));
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PlotsWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "plots_window_test.moc"
