// The results table as a person reads it: short numbers, headers with
// units, the length in view while scrolling sideways, the most reported
// columns first; Copy with every digit.
#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <cmath>

#include "app/results_window.h"

using namespace ringjump;

namespace {

// A run as the sweep's ninth length gives it, with the long digits the
// running subtraction leaves.
TJumpRow SampleRow() {
  TJumpRow row;
  row.Params.RingLength = 0.995000000000001;
  row.Params.BendCoeff = 0.14;
  row.Params.Dissip = 500;
  row.Params.LoadMass = 500;
  row.Resolution.Nodes = 40;
  row.Resolution.TimeStep = 1e-6;
  TJumpMetrics& x = row.Metrics;
  x.PressedHeight = 0.0812345678901;
  x.MinHeight = 0.08;
  x.LiftoffTime = 0.0123456789;
  x.LiftoffVel = 2.34567890123;
  x.ApexEstimate = 0.280444444444;
  x.ApexSim = 0.271234567891;
  x.ApexTime = 0.25;
  x.KeComLiftoff = 0.5;
  x.KeTotalLiftoff = 0.75;
  x.StoredEnergy = 1.25;
  x.Efficiency = 0.612345678;
  return row;
}

int ColumnOf(const TResultsWindow& w, const QString& title) {
  for (int c = 0; c < w.Rows->columnCount(); ++c)
    if (w.Rows->horizontalHeaderItem(c)->text() == title) return c;
  return -1;
}

}  // namespace

class ResultsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QLocale::setDefault(QLocale::c()); }
  void sixDigitsShownEveryDigitCopied_data();
  void sixDigitsShownEveryDigitCopied();
  void headersNameTheUnit();
  void mostReportedColumnsInView();
  void lengthStaysWhileScrollingSideways();
  void statusMarksRowsWithoutAJump_data();
  void statusMarksRowsWithoutAJump();
  void pressByItsName();
  void tallEnoughForTheMeasurementAndClosedByKeys();
};

// The press column names the press as the window's buttons do; Copy keeps 1.csv's number.
void ResultsWindowTest::pressByItsName() {
  TResultsWindow w;
  TJumpRow row = SampleRow();
  row.Params.Press = TPress::DisForce;
  w.AddRow(row);
  row.Params.Press = TPress::Load;
  w.AddRow(row);
  int press = -1;
  for (int c = 0; c < w.Rows->columnCount(); ++c)
    if (w.Rows->horizontalHeaderItem(c)->data(TResultsWindow::kCopyRole).toString() == "mode") press = c;
  QVERIFY(press >= 0);
  QCOMPARE(w.Rows->item(0, press)->text(), QStringLiteral("DisForce"));
  QCOMPARE(w.Rows->item(1, press)->text(), QStringLiteral("load"));
  const QStringList lines = w.SelectionText().split('\n');
  QCOMPARE(lines[1].split('\t')[press], QStringLiteral("1"));
  QCOMPARE(lines[2].split('\t')[press], QStringLiteral("0"));
}

// The window asks for the height of the measurement's 36 rows (the place it
// opens at shrinks that to the screen), which a screen of 1080 lines holds;
// Esc and Ctrl+W close it; a selected row sets no header in bold, which its
// width was not sized for.
void ResultsWindowTest::tallEnoughForTheMeasurementAndClosedByKeys() {
  TResultsWindow w;
  for (int i = 0; i < 36; ++i) w.AddRow(SampleRow());
  QVERIFY(!w.View->horizontalHeader()->highlightSections());
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QVERIFY2(w.View->rowViewportPosition(35) + w.View->rowHeight(35) <= w.View->viewport()->height(),
           qPrintable(QStringLiteral("%1 px high").arg(w.height())));
  QVERIFY2(w.height() <= 1000, qPrintable(QStringLiteral("%1 px high").arg(w.height())));
  QCOMPARE(w.FrozenView->rowHeight(35), w.View->rowHeight(35));
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keySequence(&w, key);
    QVERIFY2(!w.isVisible(), qPrintable(key.toString()));
  }
}

void ResultsWindowTest::sixDigitsShownEveryDigitCopied_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QString>("length");
  QTest::addColumn<QString>("apex");
  QTest::addColumn<QString>("lengthCopied");
  QTest::addColumn<QString>("apexCopied");
  QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates) << "0.995"
                         << "0.271235"
                         << "0.995000000000001"
                         << "0.271234567891";
  QTest::newRow("comma") << QLocale(QLocale::German, QLocale::Germany) << "0,995"
                         << "0,271235"
                         << "0,995000000000001"
                         << "0,271234567891";
}

void ResultsWindowTest::sixDigitsShownEveryDigitCopied() {
  QFETCH(QLocale, locale);
  QFETCH(QString, length);
  QFETCH(QString, apex);
  QFETCH(QString, lengthCopied);
  QFETCH(QString, apexCopied);
  QLocale::setDefault(locale);
  TResultsWindow w;
  w.AddRow(SampleRow());
  const int apexColumn = ColumnOf(w, "simulated apex, m");
  QVERIFY(apexColumn > 0);
  QCOMPARE(w.Rows->item(0, 0)->text(), length);
  QCOMPARE(w.Rows->item(0, apexColumn)->text(), apex);
  const QStringList lines = w.SelectionText().split('\n');
  QVERIFY(lines[0].startsWith("length_m\tbend_n_m\t"));  // the header of 1.csv
  const QStringList cells = lines[1].split('\t');
  QCOMPARE(cells[0], lengthCopied);
  QCOMPARE(cells[apexColumn], apexCopied);
}

void ResultsWindowTest::headersNameTheUnit() {
  TResultsWindow w;
  for (const char* title : {"ring length, m", "take-off speed, m/s", "simulated apex, m", "apex estimate, m",
                            "efficiency", "stored energy, J", "time step, s"})
    QVERIFY2(ColumnOf(w, title) >= 0, title);
  QVERIFY(!w.View->wordWrap());
}

// At the window's own size the length, the take-off speed, the simulated
// apex and the efficiency show without scrolling.
void ResultsWindowTest::mostReportedColumnsInView() {
  TResultsWindow w;
  for (int i = 0; i < 3; ++i) w.AddRow(SampleRow());
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  for (const char* title : {"ring length, m", "status", "take-off speed, m/s", "simulated apex, m", "efficiency"}) {
    const int c = ColumnOf(w, title);
    QVERIFY2(c >= 0, title);
    const int left = w.View->columnViewportPosition(c);
    QVERIFY2(left >= 0 && left + w.View->columnWidth(c) <= w.View->viewport()->width(), title);
  }
}

// Scrolled to the far right, the length column still shows the rows'
// lengths at the left edge.
void ResultsWindowTest::lengthStaysWhileScrollingSideways() {
  TResultsWindow w;
  for (int i = 0; i < 30; ++i) w.AddRow(SampleRow());
  w.resize(500, 300);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QScrollBar* sideways = w.View->horizontalScrollBar();
  QVERIFY(sideways->maximum() > 0);
  sideways->setValue(sideways->maximum());
  w.View->verticalScrollBar()->setValue(w.View->verticalScrollBar()->maximum());
  QVERIFY(w.View->columnViewportPosition(0) < 0);  // the table's own column has scrolled away
  QVERIFY(w.FrozenView->isVisible());
  const QPoint viewportLeft = w.View->viewport()->mapTo(&w, QPoint(0, 0));
  QCOMPARE(w.FrozenView->viewport()->mapTo(&w, QPoint(0, 0)).x(), viewportLeft.x());
  // Its rows follow the table's: the last row shows in both at one height.
  const QModelIndex last = w.Rows->index(29, 0);
  const QRect inFrozen = w.FrozenView->visualRect(last);
  QVERIFY(w.FrozenView->viewport()->rect().contains(inFrozen.center()));
  QCOMPARE(w.FrozenView->viewport()->mapTo(&w, inFrozen.topLeft()).y(),
           w.View->viewport()->mapTo(&w, w.View->visualRect(w.Rows->index(29, 1)).topLeft()).y());
}

void ResultsWindowTest::statusMarksRowsWithoutAJump_data() {
  QTest::addColumn<QString>("status");
  QTest::addColumn<bool>("folded");
  QTest::addColumn<QString>("tip");
  QTest::newRow("ok") << "ok" << false << "";
  QTest::newRow("still on the floor") << "no_liftoff" << false << "No jump: still on the floor 1 s after the release";
  QTest::newRow("no apex") << "no_apex" << false << "No jump: it lifted off, but no apex was found in its flight";
  QTest::newRow("folded") << "folded" << true << "";
}

// The last column says how each run ended, as a study's table does; a row
// that made no jump is shaded with the reason on hover, and Copy keeps the
// status last.
void ResultsWindowTest::statusMarksRowsWithoutAJump() {
  QFETCH(QString, status);
  QFETCH(bool, folded);
  QFETCH(QString, tip);
  TResultsWindow w;
  TJumpRow row = SampleRow();
  if (folded) row.Metrics.Folded = true;
  w.AddRow(row, status.toStdString());
  const int last = w.Rows->columnCount() - 1;
  QCOMPARE(w.Rows->horizontalHeaderItem(last)->text(), QStringLiteral("status"));
  QCOMPARE(w.Rows->item(0, last)->text(), status);
  const QString shownTip = w.Rows->item(0, 0)->toolTip();
  QCOMPARE(shownTip.isEmpty(), status == "ok");
  if (!tip.isEmpty()) QCOMPARE(shownTip, tip);
  const QStringList lines = w.SelectionText().split('\n');
  QVERIFY(lines[0].endsWith("\tstatus"));
  QVERIFY(lines[1].endsWith("\t" + status));
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ResultsWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "results_window_test.moc"
