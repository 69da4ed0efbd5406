// The main window: layout, handlers, locale and error handling, driven
// through its controls.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <tuple>

#include "app/error_report.h"
#include "app/form1.h"
#include "app/scene_image.h"
#include "view/draw_scene.h"

using namespace ringjump;

namespace {

const QLocale kPointLocale(QLocale::English, QLocale::UnitedStates);
const QLocale kCommaLocale(QLocale::German, QLocale::Germany);

QString TextOf(const QWidget* w) {
  if (auto* b = qobject_cast<const QPushButton*>(w)) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  return {};
}

bool SamePositions(const TNodeArray& a, const TNodeArray& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
  return true;
}

QStringList StatusTexts(const TForm1& f) {
  return {f.Label1->text(), f.Label2->text(), f.Label7->text(), f.Label8->text()};
}

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;
  QStringList errors;
  TErrorReport previousReport;

  // A fresh window created under the given locale.
  TForm1& Open(const QLocale& locale = kPointLocale) {
    QLocale::setDefault(locale);
    form = std::make_unique<TForm1>();
    return *form;
  }

 private slots:
  void init() {
    errors.clear();
    previousReport = SetErrorReport([this](const QString& text) { errors << text; });
  }
  void cleanup() {
    form.reset();
    SetErrorReport(previousReport);
    QLocale::setDefault(QLocale::c());
  }

  void layout();
  void tabOrder();
  void defaults();
  void contentScrolls();
  void startsWithRingDrawn_data();
  void startsWithRingDrawn();
  void stepAndBatch();
  void startStop();
  void timerTicksAdvanceTheRing();
  void resetWhileRunningStops();
  void togglesDrawNothing_data();
  void togglesDrawNothing();
  void loadSurvivesReset();
  void scrollBarsMoveTheScene_data();
  void scrollBarsMoveTheScene();
  void resetTakesOffsetsFromBars();
  void badEntry_data();
  void badEntry();
  void failingTickKeepsRunning();
  void messageBoxDoesNotStack();
};

// Every control at its design place, with its design text; labels fit
// their text, so only their places are fixed.
void Form1Test::layout() {
  TForm1& f = Open();
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  struct TPlace {
    const char* name;
    QWidget* widget;
    QRect geometry;  // empty size: a label that sizes itself
    QString text;
  };
  const TPlace places[] = {
      {"Image1", f.Image1, {160, 8, 577, 705}, {}},
      {"Label3", f.Label3, {784, 24, 0, 0}, "Length"},
      {"Label4", f.Label4, {784, 80, 0, 0}, "Weight"},
      {"Label5", f.Label5, {784, 136, 0, 0}, "BendCoeff"},
      {"Label6", f.Label6, {784, 192, 0, 0}, "Dissip"},
      {"Label1", f.Label1, {24, 376, 0, 0}, {}},
      {"Label2", f.Label2, {24, 408, 0, 0}, {}},
      {"Label7", f.Label7, {24, 440, 0, 0}, {}},
      {"Label8", f.Label8, {24, 464, 0, 0}, {}},
      {"ScrollBar1", f.ScrollBar1, {744, 8, 25, 513}, {}},
      {"Button1", f.Button1, {16, 16, 113, 41}, "Reset + Picture"},
      {"Button2", f.Button2, {16, 64, 113, 41}, "1 Step + Picture"},
      {"Button3", f.Button3, {16, 112, 113, 41}, "MoreSteps + Picture"},
      {"Button4", f.Button4, {16, 160, 113, 41}, "Start"},
      {"ScrollBar2", f.ScrollBar2, {160, 720, 577, 25}, {}},
      {"Button5", f.Button5, {16, 232, 113, 41}, "weight"},
      {"Edit1", f.Edit1, {784, 40, 121, 21}, "0.255"},
      {"Edit2", f.Edit2, {784, 96, 121, 21}, "0.12"},
      {"Button6", f.Button6, {16, 280, 113, 41}, "starting position force"},
      {"Button7", f.Button7, {16, 496, 113, 41}, "measurement"},
      {"Edit3", f.Edit3, {784, 152, 121, 21}, "0.00165"},
      {"Edit4", f.Edit4, {784, 208, 121, 21}, "3900"},
      {"Button8", f.Button8, {16, 328, 113, 33}, "DisForce"},
  };
  for (const TPlace& p : places) {
    const QWidget* w = p.widget;
    const QPoint clientPos = w->mapTo(&f, QPoint(0, 0));
    QVERIFY2(clientPos == p.geometry.topLeft(), p.name);
    if (!p.geometry.size().isEmpty()) QVERIFY2(w->size() == p.geometry.size(), p.name);
    if (!p.text.isNull()) QVERIFY2(TextOf(w) == p.text, qPrintable(QString("%1: %2").arg(p.name, TextOf(w))));
  }
  // Labels fit their text on one line.
  for (const QLabel* l : {f.Label3, f.Label4, f.Label5, f.Label6})
    QVERIFY(l->width() >= l->fontMetrics().horizontalAdvance(l->text()));
}

void Form1Test::tabOrder() {
  TForm1& f = Open();
  const QList<QWidget*> expected = {f.ScrollBar1, f.Button1, f.Button2, f.Button3, f.Button4,
                                    f.ScrollBar2, f.Button5, f.Edit1,   f.Edit2,   f.Button6,
                                    f.Button7,    f.Edit3,   f.Edit4,   f.Button8};
  QList<QWidget*> chain;
  QWidget* w = f.ScrollBar1;
  do {
    if (expected.contains(w) && (w->focusPolicy() & Qt::TabFocus)) chain << w;
    w = w->nextInFocusChain();
  } while (w != f.ScrollBar1);
  QCOMPARE(chain, expected);
  for (QWidget* passive : std::initializer_list<QWidget*>{f.Image1, f.Label1, f.Label3})
    QVERIFY(!(passive->focusPolicy() & Qt::TabFocus));
}

void Form1Test::defaults() {
  TForm1& f = Open();
  QCOMPARE(f.windowTitle(), QString("Form1"));
  QCOMPARE(f.pos(), QPoint(288, 61));
  QCOMPARE(f.size(), QSize(1013, 649));

  QCOMPARE(f.ScrollBar1->orientation(), Qt::Vertical);
  QCOMPARE(f.ScrollBar2->orientation(), Qt::Horizontal);
  for (const QScrollBar* bar : {f.ScrollBar1, f.ScrollBar2}) {
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 200);
    QCOMPARE(bar->pageStep(), 0);
  }
  QCOMPARE(f.ScrollBar1->value(), 200);
  QCOMPARE(f.ScrollBar2->value(), 100);
  QCOMPARE(f.View.ViewOffsetX, 0.0);
  QCOMPARE(f.View.ViewOffsetY, 0.0);

  QCOMPARE(f.Timer1->interval(), 20);
  QVERIFY(!f.Timer1->isActive());
  QVERIFY(!f.TimerRunning);
  QCOMPARE(f.Image1->Canvas().size(), QSize(577, 705));
  QCOMPARE(f.View.ImageWidth, 577);
  QCOMPARE(f.View.ImageHeight, 705);
  QCOMPARE(f.View.BottomMargin, 20);
}

// At its design size the window is smaller than the layout; its content
// scrolls so the horizontal scroll bar and the image's foot can be reached.
void Form1Test::contentScrolls() {
  TForm1& f = Open();
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  auto* area = qobject_cast<QScrollArea*>(f.centralWidget());
  QVERIFY(area);
  QVERIFY(area->viewport()->height() < f.ScrollBar2->geometry().bottom());
  QVERIFY(area->verticalScrollBar()->maximum() > 0);
  area->ensureWidgetVisible(f.ScrollBar2, 0, 0);
  const QRect shown = QRect(f.ScrollBar2->mapTo(area->viewport(), QPoint(0, 0)), f.ScrollBar2->size());
  QVERIFY(area->viewport()->rect().contains(shown));
}

void Form1Test::startsWithRingDrawn_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QStringList>("entries");
  QTest::newRow("point") << kPointLocale << QStringList{"0.255", "0.12", "0.00165", "3900"};
  QTest::newRow("comma") << kCommaLocale << QStringList{"0,255", "0,12", "0,00165", "3900"};
}

// The design values, written in the user's locale, reset the ring at start-up.
void Form1Test::startsWithRingDrawn() {
  QFETCH(QLocale, locale);
  QFETCH(QStringList, entries);
  TForm1& f = Open(locale);
  QCOMPARE(errors, QStringList());
  QCOMPARE((QStringList{f.Edit1->text(), f.Edit2->text(), f.Edit3->text(), f.Edit4->text()}), entries);
  QCOMPARE(f.Model.RingLength, 0.255);
  QCOMPARE(f.Model.LoadMass, 0.12);
  QCOMPARE(f.Model.BendCoeff, 0.00165);
  QCOMPARE(f.Model.Dissip, 3900.0);
  QCOMPARE(StatusTexts(f), (QStringList{"Time: 0s", "Height: 0m", "Vel: 0m/s", "Est: 0m"}));
  const QImage& canvas = f.Image1->Canvas();
  QCOMPARE(canvas.pixel(0, 685), SceneSilver);
  QCOMPARE(canvas.pixel(288, ScreenY(f.View, f.Model.Pos[0].Y)), SceneYellow);
  QCOMPARE(canvas.pixel(288, 300), SceneBlack);
}

// One step and one batch advance the clock by 1 and 500 steps and redraw.
void Form1Test::stepAndBatch() {
  TForm1& f = Open();
  f.Button5->click();  // the load sets the ring moving
  f.Button2->click();
  QCOMPARE(f.Model.SimTime, 1e-6);
  QCOMPARE(f.Label1->text(), QString("Time: 0s"));
  f.Button3->click();
  QVERIFY(std::abs(f.Model.SimTime - 501e-6) < 1e-15);
  QCOMPARE(f.Label1->text(), QString("Time: 0.0005s"));
  QVERIFY(f.Label7->text() != "Vel: 0m/s");
  QCOMPARE(f.Image1->Canvas().pixel(288, ScreenY(f.View, f.Model.Pos[0].Y)), SceneYellow);
  QCOMPARE(errors, QStringList());
}

void Form1Test::startStop() {
  TForm1& f = Open();
  f.Button4->click();
  QCOMPARE(f.Button4->text(), QString("Stop"));
  QVERIFY(f.TimerRunning);
  QVERIFY(f.Timer1->isActive());
  QCOMPARE(f.Model.SimTime, 0.0);  // nothing runs before the first tick
  f.Button4->click();
  QCOMPARE(f.Button4->text(), QString("Start"));
  QVERIFY(!f.TimerRunning);
  QVERIFY(!f.Timer1->isActive());
}

void Form1Test::timerTicksAdvanceTheRing() {
  TForm1& f = Open();
  f.Button4->click();
  QTRY_VERIFY(f.Model.SimTime >= 0.001);
  QVERIFY(f.Label1->text() != "Time: 0s");
  f.Button4->click();
}

void Form1Test::resetWhileRunningStops() {
  TForm1& f = Open();
  f.Button4->click();
  f.Button3->click();
  f.Button1->click();
  QCOMPARE(f.Button4->text(), QString("Start"));
  QVERIFY(!f.TimerRunning);
  QVERIFY(!f.Timer1->isActive());
  QCOMPARE(f.Model.SimTime, 0.0);
  QCOMPARE(f.Label1->text(), QString("Time: 0s"));
}

void Form1Test::togglesDrawNothing_data() {
  QTest::addColumn<int>("button");
  QTest::newRow("weight") << 5;
  QTest::newRow("starting position force") << 6;
  QTest::newRow("DisForce") << 8;
}

// A toggle changes its model switch and nothing else: a time set behind the
// window's back stays unseen until the next draw.
void Form1Test::togglesDrawNothing() {
  QFETCH(int, button);
  TForm1& f = Open();
  QPushButton* b = button == 5 ? f.Button5 : button == 6 ? f.Button6 : f.Button8;
  auto state = [&f] { return std::tuple(f.Model.AttachedLoad, f.Model.StartPosForceOn, f.Model.DisForceOn); };
  const auto before = state();
  const QImage picture = f.Image1->Canvas().copy();
  f.Model.SimTime = 0.25;
  f.View.ViewOffsetX = 300;

  b->click();
  QVERIFY(state() != before);
  QCOMPARE(f.Label1->text(), QString("Time: 0s"));
  QCOMPARE(f.Image1->Canvas(), picture);
  b->click();
  QVERIFY(state() == before);
}

// A load hung before a reset stays hung, with the mass it had then.
void Form1Test::loadSurvivesReset() {
  TForm1& f = Open();
  f.Button5->click();
  f.Button8->click();
  f.Edit2->setText("0.2");
  f.Button1->click();
  QCOMPARE(f.Model.LoadMass, 0.2);
  QCOMPARE(f.Model.AttachedLoad, 0.12);
  QVERIFY(f.Model.DisForceOn);
}

void Form1Test::scrollBarsMoveTheScene_data() {
  QTest::addColumn<bool>("vertical");
  QTest::addColumn<int>("position");
  QTest::addColumn<double>("offsetX");
  QTest::addColumn<double>("offsetY");
  QTest::addColumn<int>("silverRow");
  QTest::addColumn<bool>("ringShown");
  QTest::newRow("vertical top: 1 m line on the floor row") << true << 0 << 0.0 << 1500.0 << 685 << false;
  QTest::newRow("vertical one unit up") << true << 199 << 0.0 << 7.5 << 692 << true;
  QTest::newRow("horizontal left end") << false << 0 << 750.0 << 0.0 << 685 << false;
  QTest::newRow("horizontal right end") << false << 200 << -750.0 << 0.0 << 685 << false;
}

// Moving a bar sets its offset and redraws at once.
void Form1Test::scrollBarsMoveTheScene() {
  QFETCH(bool, vertical);
  QFETCH(int, position);
  QFETCH(double, offsetX);
  QFETCH(double, offsetY);
  QFETCH(int, silverRow);
  QFETCH(bool, ringShown);
  TForm1& f = Open();
  (vertical ? f.ScrollBar1 : f.ScrollBar2)->setValue(position);
  QCOMPARE(f.View.ViewOffsetX, offsetX);
  QCOMPARE(f.View.ViewOffsetY, offsetY);
  const QImage& canvas = f.Image1->Canvas();
  QCOMPARE(canvas.pixel(300, silverRow), SceneSilver);
  if (silverRow != 685) QCOMPARE(canvas.pixel(300, 685), SceneBlack);
  bool yellow = false;
  for (int y = 0; y < canvas.height() && !yellow; ++y)
    for (int x = 0; x < canvas.width() && !yellow; ++x) yellow = canvas.pixel(x, y) == SceneYellow;
  QCOMPARE(yellow, ringShown);
  QCOMPARE(errors, QStringList());
}

// A reset takes both offsets from the bars as they stand.
void Form1Test::resetTakesOffsetsFromBars() {
  TForm1& f = Open();
  {
    const QSignalBlocker quiet(f.ScrollBar2);
    f.ScrollBar2->setValue(0);
  }
  f.View.ViewOffsetY = 55;
  QCOMPARE(f.View.ViewOffsetX, 0.0);
  f.Button1->click();
  QCOMPARE(f.View.ViewOffsetX, 750.0);
  QCOMPARE(f.View.ViewOffsetY, 0.0);
}

void Form1Test::badEntry_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<int>("failing");  // 1..4: Edit1..Edit4
  QTest::addColumn<QString>("text");
  QTest::newRow("point: decimal comma") << kPointLocale << 1 << "0,3";
  QTest::newRow("point: empty") << kPointLocale << 2 << "";
  QTest::newRow("point: letters") << kPointLocale << 3 << "abc";
  QTest::newRow("point: inf") << kPointLocale << 4 << "inf";
  QTest::newRow("point: nan") << kPointLocale << 4 << "nan";
  QTest::newRow("comma: decimal point") << kCommaLocale << 1 << "0.3";
  QTest::newRow("comma: grouped") << kCommaLocale << 3 << "1.000";
}

// The reset stops at the entry that does not convert: the timer is stopped
// and the settling damping off, the entries before it are taken, and the
// ring, the picture and the labels stay as they were.
void Form1Test::badEntry() {
  QFETCH(QLocale, locale);
  QFETCH(int, failing);
  QFETCH(QString, text);
  TForm1& f = Open(locale);
  QLineEdit* edits[] = {f.Edit1, f.Edit2, f.Edit3, f.Edit4};
  const QString sep = locale.decimalPoint();
  const QStringList valid = {"0" + sep + "3", "0" + sep + "2", "0" + sep + "002", "4000"};
  for (int i = 0; i < 4; ++i) edits[i]->setText(i + 1 == failing ? text : valid[i]);

  f.Button4->click();
  f.Button6->click();
  f.Button2->click();
  f.Model.SimTime = 0.25;  // unseen unless something draws
  const auto pos = f.Model.Pos;
  const QImage picture = f.Image1->Canvas().copy();
  const QStringList labels = StatusTexts(f);

  f.Button1->click();
  QCOMPARE(errors, QStringList{"'" + text + "' is not a valid floating point value"});
  QCOMPARE(f.Button4->text(), QString("Start"));
  QVERIFY(!f.Timer1->isActive());
  QVERIFY(!f.Model.StartPosForceOn);
  const double taken[] = {0.3, 0.2, 0.002, 4000};
  const double design[] = {0.255, 0.12, 0.00165, 3900};
  const double now[] = {f.Model.RingLength, f.Model.LoadMass, f.Model.BendCoeff, f.Model.Dissip};
  for (int i = 0; i < 4; ++i) QCOMPARE(now[i], i + 1 < failing ? taken[i] : design[i]);
  QVERIFY(SamePositions(f.Model.Pos, pos));
  QCOMPARE(f.Model.SimTime, 0.25);
  QCOMPARE(f.Image1->Canvas(), picture);
  QCOMPARE(StatusTexts(f), labels);
}

// With a zero-length ring every step is 0/0: each tick reports its error
// and the timer keeps running; the window stays usable.
void Form1Test::failingTickKeepsRunning() {
  TForm1& f = Open();
  f.Edit1->setText("0");
  f.Button1->click();  // the reset succeeds, the apex estimate fails
  QCOMPARE(errors, QStringList{"Invalid floating point operation"});
  QCOMPARE(f.Label1->text(), QString("Time: 0s"));

  f.Button4->click();
  QTRY_VERIFY(errors.size() >= 3);
  QVERIFY(f.Timer1->isActive());
  QVERIFY(f.TimerRunning);
  QCOMPARE(f.Button4->text(), QString("Stop"));

  f.Edit1->setText("0.255");
  errors.clear();
  f.Button1->click();
  QCOMPARE(errors, QStringList());
  QVERIFY(!f.Timer1->isActive());
  QCOMPARE(StatusTexts(f), (QStringList{"Time: 0s", "Height: 0m", "Vel: 0m/s", "Est: 0m"}));
}

// The default report shows one box that does not block: errors at the
// timer's rate update it instead of piling up boxes, and "Stop" stays
// reachable.
void Form1Test::messageBoxDoesNotStack() {
  SetErrorReport({});
  auto boxes = [] {
    QList<QMessageBox*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) found << box;
    return found;
  };
  ReportError("first");
  ReportError("second");
  const QList<QMessageBox*> shown = boxes();
  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0]->text(), QString("second"));
  QVERIFY(!shown[0]->isModal());
  shown[0]->close();
  QTRY_VERIFY(boxes().isEmpty());
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Form1Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "form1_test.moc"
