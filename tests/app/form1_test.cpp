// The main window: layout, handlers, locale and error handling, driven
// through its controls.
#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

#include "app/entry_conversion.h"
#include "app/error_report.h"
#include "app/form1.h"
#include "app/plots_window.h"
#include "app/scene_image.h"
#include "app/window_place.h"
#include "formats/plan_file.h"
#include "model/physics/constants.h"
#include "platform/version.h"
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

// What "weight", "starting position force" and "DisForce" show.
std::tuple<bool, bool, bool> TogglesShown(const TForm1& f) {
  return {f.Button5->isChecked(), f.Button6->isChecked(), f.Button8->isChecked()};
}

// Shows the window and gives it the keyboard.
bool ShowActive(TForm1& f) {
  f.show();
  f.activateWindow();
  return QTest::qWaitForWindowActive(&f);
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
  void lengthsAsWritten();
  void menusNameEveryActionWithItsKey();
  void parametersSaveAndOpenAsAPlansSet();
  void valuesNoRingHasAreMarkedBeforeApplied();
  void tabOrder();
  void enterPressesTheFocusedButton_data();
  void enterPressesTheFocusedButton();
  void defaults();
  void wholeLayoutInView();
  void startPlace_data();
  void startPlace();
  void fittedPlace_data();
  void fittedPlace();
  void contentScrolls();
  void sceneTakesExtraSpace();
  void startsWithRingDrawn_data();
  void startsWithRingDrawn();
  void stepAndBatch();
  void startStop();
  void timerTicksAdvanceTheRing();
  void resetWhileRunningStops();
  void livePlotFollowsTheRing();
  void togglesShowTheirActions_data();
  void togglesShowTheirActions();
  void togglesShowTheModel();
  void loadSurvivesReset();
  void scrollBarsMoveTheScene_data();
  void scrollBarsMoveTheScene();
  void viewBarFollowsTheRing();
  void scrollBarsPage_data();
  void scrollBarsPage();
  void scrollBarFocusShows();
  void resetTakesOffsetsFromBars();
  void badEntry_data();
  void badEntry();
  void enterInEntryApplies();
  void entryErrorGoesWhenFixed();
  void focusStartsOnTheFirstButton();
  void failingTickStopsTheTimer();
  void unstableRingSaysWhatHelps();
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
      {"ScrollBar1", f.ScrollBar1, {744, 8, 25, 705}, {}},  // as tall as the scene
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
      {"PlotsButton", f.PlotsButton, {784, 280, 121, 25}, "plots"},
  };
  for (const TPlace& p : places) {
    const QWidget* w = p.widget;
    // Within the layout's client area, under the menu bar.
    const QPoint clientPos = w->mapTo(f.centralWidget(), QPoint(0, 0));
    QVERIFY2(clientPos == p.geometry.topLeft(), p.name);
    if (!p.geometry.size().isEmpty()) QVERIFY2(w->size() == p.geometry.size(), p.name);
    if (!p.text.isNull()) QVERIFY2(TextOf(w) == p.text, qPrintable(QString("%1: %2").arg(p.name, TextOf(w))));
  }
  // Labels fit their text on one line.
  for (const QLabel* l : {f.Label3, f.Label4, f.Label5, f.Label6})
    QVERIFY(l->width() >= l->fontMetrics().horizontalAdvance(l->text()));
}

// Tab walks the controls in the designed order, then the results and plots
// buttons, and from the last back to the first, with no stop in between;
// Shift+Tab walks back.
void Form1Test::tabOrder() {
  TForm1& f = Open();
  QVERIFY(ShowActive(f));
  const QList<QWidget*> order = {f.ScrollBar1, f.Button1, f.Button2,       f.Button3,     f.Button4,   f.ScrollBar2,
                                 f.Button5,    f.Edit1,   f.Edit2,         f.Button6,     f.Button7,   f.Edit3,
                                 f.Edit4,      f.Button8, f.ResultsButton, f.PlotsButton, f.ScrollBar1};
  f.ScrollBar1->setFocus();
  QList<QWidget*> visited = {QApplication::focusWidget()};
  for (qsizetype i = 1; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget();
  }
  QCOMPARE(visited, order);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), f.PlotsButton);
  for (QWidget* passive : std::initializer_list<QWidget*>{f.Image1, f.Label1, f.Label3})
    QVERIFY(!(passive->focusPolicy() & Qt::TabFocus));
}

void Form1Test::enterPressesTheFocusedButton_data() {
  QTest::addColumn<int>("button");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Return on 1 Step") << 2 << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("keypad Enter on 1 Step") << 2 << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  QTest::newRow("Return on Start") << 4 << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("keypad Enter on weight") << 5 << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// Enter and keypad Enter press the focused button once, as Space does.
void Form1Test::enterPressesTheFocusedButton() {
  QFETCH(int, button);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  TForm1& f = Open();
  QVERIFY(ShowActive(f));
  QPushButton* const buttons[] = {f.Button1, f.Button2, f.Button3, f.Button4,
                                  f.Button5, f.Button6, f.Button7, f.Button8};
  QPushButton* b = buttons[button - 1];
  b->setFocus();
  QSignalSpy clicks(b, &QPushButton::clicked);
  QTest::keyClick(b, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(clicks.size(), 1);
  // A held key presses once.
  QKeyEvent repeat(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
  QApplication::sendEvent(b, &repeat);
  QCOMPARE(clicks.size(), 1);
  f.Timer1->stop();
}

// The tests run on a screen of 1400 x 900 px, where the window has room to
// open tall enough for the whole layout.
// The menu bar above the layout: each menu's entries, with their keys.
void Form1Test::menusNameEveryActionWithItsKey() {
  TForm1& f = Open();
  QStringList menus;
  QHash<QString, QString> keys;
  for (QAction* menu : f.menuBar()->actions()) {
    menus << menu->text();
    for (QAction* action : menu->menu()->actions())
      if (!action->isSeparator()) keys[action->text()] = action->shortcut().toString();
  }
  QCOMPARE(menus, (QStringList{"&File", "&Run", "&View", "&Help"}));
  const std::pair<const char*, QKeySequence> expected[] = {{"&Open parameters...", QKeySequence::Open},
                                                           {"&Save parameters...", QKeySequence::Save},
                                                           {"&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                                                           {"&Reset + Picture", QKeySequence(Qt::CTRL | Qt::Key_R)},
                                                           {"S&tart / Stop", QKeySequence(Qt::Key_F5)},
                                                           {"M&easurement", QKeySequence(Qt::CTRL | Qt::Key_M)},
                                                           {"User &guide", QKeySequence::HelpContents},
                                                           {"&Results table", QKeySequence(Qt::CTRL | Qt::Key_T)},
                                                           {"&Plots", QKeySequence(Qt::CTRL | Qt::Key_P)},
                                                           {"Restore &my values", QKeySequence()},
                                                           {"&About ringjump", QKeySequence()}};
  for (const auto& [text, key] : expected) {
    QVERIFY2(keys.contains(text), text);
    QCOMPARE(keys[text], key.toString());
  }
  QCOMPARE(QKeySequence(QKeySequence::HelpContents).toString(), QStringLiteral("F1"));
  // A menu entry does what its button does.
  f.Edit1->setText("0.3");
  for (QAction* menu : f.menuBar()->actions())
    for (QAction* action : menu->menu()->actions())
      if (action->text() == "&Reset + Picture") action->trigger();
  QCOMPARE(f.Model.RingLength, 0.3);
  QVERIFY(AboutText().contains(QStringLiteral("GPL-3.0-or-later")));
  QVERIFY(AboutText().contains(QString::fromStdString(ProgramVersion())));
}

// Save parameters writes the entries as a study plan's [set], which a study
// reads as it is; Open puts such a file's values into the entries, and
// refuses a plan the window cannot hold whole.
void Form1Test::parametersSaveAndOpenAsAPlansSet() {
  TForm1& f = Open(QLocale(QLocale::German, QLocale::Germany));
  QTemporaryDir folder;
  const QString path = folder.filePath("ring.toml");
  f.Edit1->setText("0,3");
  f.WriteParameters(path);
  QVERIFY(f.statusBar()->currentMessage().startsWith("Saved the parameters to "));
  const TPlanFile plan = ReadPlanFile(path.toStdString());
  QCOMPARE(plan.Plan.Fixed[IndexOf(TParam::Length)], 0.3);
  QCOMPARE(plan.Plan.Fixed[IndexOf(TParam::Bend)], 0.00165);
  QCOMPARE(plan.Plan.Fixed[IndexOf(TParam::Dissip)], 3900.0);
  QCOMPARE(plan.Plan.Fixed[IndexOf(TParam::Weight)], 0.12);

  f.Edit1->setText("0,5");
  f.Edit3->setText("0,1");
  f.ReadParameters(path);
  QCOMPARE(f.Edit1->text(), QStringLiteral("0,3"));
  QCOMPARE(f.Edit3->text(), QStringLiteral("0,00165"));
  QVERIFY(f.statusBar()->currentMessage().endsWith("Reset + Picture applies its values"));

  const std::pair<const char*, const char*> refused[] = {
      {"[set]\nnodes = 80\n", "nodes has no entry in the window"},
      {"[[vary]]\nname = \"bend\"\nvalues = [0.1, 0.2]\n", "varies parameters"},
      {"[set]\nlength = 0\n", "length: 0 is not above 0"},
      {"[set]\nlenght = 0.3\n", "'lenght' is no parameter"}};
  for (const auto& [text, message] : refused) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    try {
      f.ReadParameters(path);
      QFAIL(text);
    } catch (const std::exception& e) {
      QVERIFY2(QString::fromStdString(e.what()).contains(message), e.what());
    }
    QCOMPARE(f.Edit1->text(), QStringLiteral("0,3"));  // nothing half taken
  }
  f.Edit1->setText("0");
  QVERIFY_THROWS_EXCEPTION(PlanError, f.WriteParameters(path));
}

// A number that cannot describe a ring is marked on its entry, with the
// reason, before Reset + Picture applies it.
void Form1Test::valuesNoRingHasAreMarkedBeforeApplied() {
  TForm1& f = Open();
  const QColor base = f.Edit1->palette().color(QPalette::Base);
  f.Edit1->setText("0");
  QCOMPARE(f.Edit1->palette().color(QPalette::Base), QColor(255, 215, 215));
  QVERIFY2(f.Edit1->toolTip().contains("length: 0 is not above 0 m"), qPrintable(f.Edit1->toolTip()));
  f.Edit2->setText("-1");
  QVERIFY2(f.Edit2->toolTip().contains("weight: -1 is not at least 0 kg"), qPrintable(f.Edit2->toolTip()));
  f.Edit1->setText("0.3");
  QVERIFY(f.Edit1->palette().color(QPalette::Base) != QColor(255, 215, 215));
  QVERIFY(f.Edit1->toolTip().startsWith("Edited"));
  f.Edit1->setText("0.255");
  QCOMPARE(f.Edit1->palette().color(QPalette::Base), base);
}

// The progress dialog says a sweep's lengths as a person writes them.
void Form1Test::lengthsAsWritten() {
  QCOMPARE(LengthAsWritten(0.820000000000001), QStringLiteral("0.82"));
  QCOMPARE(LengthAsWritten(1.195), QStringLiteral("1.195"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QCOMPARE(LengthAsWritten(0.995000000000001), QStringLiteral("0,995"));
}

void Form1Test::defaults() {
  TForm1& f = Open();
  QCOMPARE(f.windowTitle(), QString("Form1"));
  QVERIFY(!f.windowIcon().isNull());
  QVERIFY(!f.windowIcon().pixmap(16, 16).isNull());
  QCOMPARE(f.pos(), QPoint(288, 61));
  // The layout's client area as designed, with the menu bar above it and the status bar below.
  QCOMPARE(f.size(), QSize(1013, 753 + f.menuBar()->sizeHint().height() + f.statusBar()->sizeHint().height()));

  QCOMPARE(f.ScrollBar1->orientation(), Qt::Vertical);
  QCOMPARE(f.ScrollBar2->orientation(), Qt::Horizontal);
  for (const QScrollBar* bar : {f.ScrollBar1, f.ScrollBar2}) {
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 200);
    QCOMPARE(bar->pageStep(), 10);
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

// Opened on a screen with room, the window shows every control, the foot of
// the image and ScrollBar2 included, without scrolling.
void Form1Test::wholeLayoutInView() {
  TForm1& f = Open();
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  auto* area = qobject_cast<QScrollArea*>(f.centralWidget());
  QVERIFY(area);
  QCOMPARE(area->verticalScrollBar()->maximum(), 0);
  QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
  const std::pair<const char*, QWidget*> corners[] = {{"Image1", f.Image1},
                                                      {"ScrollBar2", f.ScrollBar2},
                                                      {"ScrollBar1", f.ScrollBar1},
                                                      {"Edit4", f.Edit4},
                                                      {"Button7", f.Button7}};
  for (const auto& [name, w] : corners) {
    const QRect shown(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    QVERIFY2(area->viewport()->rect().contains(shown), name);
  }
}

void Form1Test::startPlace_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QMargins>("frame");
  QTest::addColumn<QPoint>("framePos");
  QTest::addColumn<QSize>("clientSize");
  const QMargins openbox(1, 20, 1, 5);
  QTest::newRow("room below the design place")
      << QRect(0, 0, 1400, 900) << openbox << QPoint(288, 61) << QSize(1013, 753);
  QTest::newRow("panel on top, room below")
      << QRect(0, 30, 1920, 1050) << openbox << QPoint(288, 61) << QSize(1013, 753);
  QTest::newRow("room only when moved up and left")
      << QRect(0, 0, 1280, 800) << openbox << QPoint(265, 22) << QSize(1013, 753);
  QTest::newRow("laptop: as tall as fits, at the top")
      << QRect(0, 0, 1366, 736) << openbox << QPoint(288, 0) << QSize(1013, 711);
  QTest::newRow("second screen below the first")
      << QRect(0, 900, 1400, 900) << openbox << QPoint(288, 900) << QSize(1013, 753);
  QTest::newRow("second screen left of the first")
      << QRect(-1024, 0, 1024, 700) << openbox << QPoint(-1015, 0) << QSize(1013, 675);
  QTest::newRow("design size fits exactly") << QRect(0, 0, 1400, 674) << openbox << QPoint(288, 0) << QSize(1013, 649);
  QTest::newRow("1024 x 700: moved left, as tall as fits")
      << QRect(0, 0, 1024, 700) << openbox << QPoint(9, 0) << QSize(1013, 675);
  QTest::newRow("1024 x 600, panel on top") << QRect(0, 24, 1024, 576) << openbox << QPoint(9, 24) << QSize(1013, 551);
  QTest::newRow("narrower than the design: as wide as fits")
      << QRect(0, 0, 800, 600) << openbox << QPoint(0, 0) << QSize(798, 575);
}

// FittedPlace: a window as big as it asks where it fits, centred, and shrunk
// to the free area where it does not.
void Form1Test::fittedPlace_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QSize>("wanted");
  QTest::addColumn<QPoint>("framePos");
  QTest::addColumn<QSize>("clientSize");
  const QSize plots(1200, 800);
  QTest::newRow("room") << QRect(0, 0, 1920, 1080) << plots << QPoint(359, 127) << plots;
  QTest::newRow("too big both ways") << QRect(0, 0, 1024, 700) << plots << QPoint(0, 0) << QSize(1022, 675);
  QTest::newRow("too tall, panel on top") << QRect(0, 30, 1400, 770) << plots << QPoint(99, 30) << QSize(1200, 745);
}

void Form1Test::fittedPlace() {
  QFETCH(QRect, available);
  QFETCH(QSize, wanted);
  QFETCH(QPoint, framePos);
  QFETCH(QSize, clientSize);
  const TWindowPlace place = FittedPlace(available, QMargins(1, 20, 1, 5), wanted);
  QCOMPARE(place.framePos, framePos);
  QCOMPARE(place.clientSize, clientSize);
}

// The window grows from the design size to the layout's where the screen
// has room, moving up only as far as growing needs; on a smaller screen it
// moves and shrinks to stay inside it.
void Form1Test::startPlace() {
  QFETCH(QRect, available);
  QFETCH(QMargins, frame);
  QFETCH(QPoint, framePos);
  QFETCH(QSize, clientSize);
  const TWindowPlace place = StartPlace(available, frame);
  QCOMPARE(place.framePos, framePos);
  QCOMPARE(place.clientSize, clientSize);
}

// At its design size the window is less tall than the layout: the scene
// shrinks instead of the content scrolling; only below the height the
// controls beside the scene need does it scroll, to every control.
void Form1Test::contentScrolls() {
  TForm1& f = Open();
  f.resize(DesignClientSize);
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  auto* area = qobject_cast<QScrollArea*>(f.centralWidget());
  QVERIFY(area);
  // Shorter than the layout: the scene shrinks, its bar below it in view, nothing scrolls.
  QTRY_COMPARE(f.ScrollBar2->geometry().bottom() + 1 + LayoutBottomMargin, area->viewport()->height());
  QCOMPARE(area->verticalScrollBar()->maximum(), 0);
  QCOMPARE(f.View.ImageHeight, f.Image1->height());
  // Shorter than the controls beside the scene: the content scrolls.
  f.resize(DesignClientSize.width(), 400);
  QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
  area->ensureWidgetVisible(f.ScrollBar2, 0, 0);
  const QRect shown = QRect(f.ScrollBar2->mapTo(area->viewport(), QPoint(0, 0)), f.ScrollBar2->size());
  QVERIFY(area->viewport()->rect().contains(shown));
  area->ensureWidgetVisible(f.MeasureButton, 0, 0);
  const QRect button = QRect(f.MeasureButton->mapTo(area->viewport(), QPoint(0, 0)), f.MeasureButton->size());
  QVERIFY(area->viewport()->rect().contains(button));
}

// A window larger than designed gives the extra room to the scene view, at
// the same metre scale; the controls beside it keep their distance from it,
// and shrinking back restores the design layout.
void Form1Test::sceneTakesExtraSpace() {
  TForm1& f = Open();
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  const QRect image = f.Image1->geometry(), entry = f.Edit1->geometry(), bar = f.ScrollBar2->geometry();
  const QRect downBar = f.ScrollBar1->geometry(), plots = f.PlotsButton->geometry();
  const QPoint reset = f.Button1->pos();
  const QSize design = f.size();

  f.resize(design + QSize(300, 100));
  QTRY_COMPARE(f.Image1->size(), image.size() + QSize(300, 100));
  QCOMPARE(f.Image1->pos(), image.topLeft());
  QCOMPARE(f.Image1->Canvas().size(), f.Image1->size());
  QCOMPARE(f.View.ImageWidth, image.width() + 300);
  QCOMPARE(f.View.ImageHeight, image.height() + 100);
  QCOMPARE(f.Edit1->geometry(), entry.translated(300, 0));
  QCOMPARE(f.ScrollBar1->geometry(),
           QRect(downBar.left() + 300, downBar.top(), downBar.width(), downBar.height() + 100));
  QCOMPARE(f.PlotsButton->geometry(), plots.translated(300, 0));
  QCOMPARE(f.ScrollBar2->geometry(), QRect(bar.left(), bar.top() + 100, bar.width() + 300, bar.height()));
  QCOMPARE(f.Button1->pos(), reset);
  // The ring stays centred over the floor, which stays 20 px above the bottom.
  const QImage& canvas = f.Image1->Canvas();
  QCOMPARE(canvas.pixel(f.Image1->width() / 2, ScreenY(f.View, f.Model.Pos[0].Y)), SceneYellow);
  QCOMPARE(canvas.pixel(f.Image1->width() / 2, f.Image1->height() - 20), SceneSilver);
  QCOMPARE(ScreenY(f.View, 0.05) - ScreenY(f.View, 0.1), 75);

  f.resize(design);
  QTRY_COMPARE(f.Image1->geometry(), image);
  QCOMPARE(f.Edit1->geometry(), entry);
  QCOMPARE(f.Image1->Canvas().size(), image.size());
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

// The live trace gets a point of every step, batch and tick at the numbers
// the labels show, is there when "plots" opens its window, and empties at a reset.
void Form1Test::livePlotFollowsTheRing() {
  TForm1& f = Open();
  f.Button5->click();                        // the load sets the ring moving
  std::vector<std::array<double, 4>> shown;  // time, height, est, vel
  auto note = [&] { shown.push_back({f.Model.SimTime, f.Model.Height, f.Model.ApexEstimate, f.Model.CenterVel}); };
  f.Button2->click();
  note();
  f.Button3->click();
  note();
  f.Timer1Timer();  // one tick, as the running timer calls it
  note();
  QCOMPARE(errors, QStringList());

  f.PlotsButton->click();
  QVERIFY(QTest::qWaitForWindowExposed(f.Plots));
  QCustomPlot* live = f.Plots->LivePlot;
  QCOMPARE(live->graphCount(), 3);
  for (int g = 0; g < 3; ++g) {
    const auto data = live->graph(g)->data();
    QCOMPARE(data->size(), int(shown.size()));
    for (int i = 0; i < data->size(); ++i) {
      QCOMPARE(data->at(i)->key, shown[i][0]);
      QCOMPARE(data->at(i)->value, shown[i][g + 1]);
    }
  }
  QVERIFY(live->xAxis->range().contains(shown.back()[0]));

  f.Button1->click();
  for (int g = 0; g < 3; ++g) QVERIFY(live->graph(g)->data()->isEmpty());
}

void Form1Test::togglesShowTheirActions_data() {
  QTest::addColumn<int>("button");
  QTest::newRow("weight") << 5;
  QTest::newRow("starting position force") << 6;
  QTest::newRow("DisForce") << 8;
}

// A toggle changes its model switch and the labels stay: a time set behind
// the window's back stays unseen until the next draw. The weight and the
// DisForce show in the picture at once, on the axis near the top node only
// (with their labels right of it), and vanish when switched off again.
void Form1Test::togglesShowTheirActions() {
  QFETCH(int, button);
  TForm1& f = Open();
  QPushButton* b = button == 5 ? f.Button5 : button == 6 ? f.Button6 : f.Button8;
  auto state = [&f] { return std::tuple(f.Model.AttachedLoad, f.Model.StartPosForceOn, f.Model.DisForceOn); };
  const auto before = state();
  const QImage picture = f.Image1->Canvas().copy();
  f.Model.SimTime = 0.25;

  b->click();
  QVERIFY(state() != before);
  QCOMPARE(f.Label1->text(), QString("Time: 0s"));
  const QImage& now = f.Image1->Canvas();
  const int x0 = ScreenX(f.View, 0.0), y0 = ScreenY(f.View, f.Model.Pos[0].Y);
  const int targetRow = ScreenY(f.View, 2 * f.Model.Radius * (1 - 0.3333));
  const QRect nearTop(QPoint(x0 - 20, y0 - 40), QPoint(x0 + 160, std::max(y0 + 20, targetRow + 2)));
  int changed = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      if (now.pixel(x, y) == picture.pixel(x, y)) continue;
      if (!nearTop.contains(x, y)) QFAIL(qPrintable(QString("(%1,%2) changed").arg(x).arg(y)));
      ++changed;
    }
  QCOMPARE(changed > 0, button != 6);
  b->click();
  QVERIFY(state() == before);
  QCOMPARE(f.Image1->Canvas(), picture);
}

// The toggles look checked exactly while their switch is on in the model:
// after clicks, after a reset (the load and the DisForce stay, the settling
// damping goes, even when an entry fails), and when a click attaches no load.
void Form1Test::togglesShowTheModel() {
  TForm1& f = Open();
  using Shown = std::tuple<bool, bool, bool>;
  QCOMPARE(TogglesShown(f), Shown(false, false, false));
  f.Button5->click();
  f.Button6->click();
  f.Button8->click();
  QCOMPARE(TogglesShown(f), Shown(true, true, true));
  f.Button1->click();
  QCOMPARE(TogglesShown(f), Shown(true, false, true));
  f.Button6->click();
  f.Edit3->setText("x");
  f.Button1->click();
  QCOMPARE(errors.size(), 1);
  QCOMPARE(TogglesShown(f), Shown(true, false, true));
  f.Button5->click();
  f.Button8->click();
  QCOMPARE(TogglesShown(f), Shown(false, false, false));

  // With no load mass, "weight" attaches nothing and stays unchecked.
  f.Edit3->setText("0.00165");
  f.Edit2->setText("0");
  f.Button1->click();
  f.Button5->click();
  QCOMPARE(f.Model.AttachedLoad, 0.0);
  QCOMPARE(TogglesShown(f), Shown(false, false, false));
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

// While the view follows a ring above it, the vertical bar's thumb shows
// where the view is; the bar's position, which a reset reads, stays the
// user's, and the thumb comes back to it when the ring is back in view.
void Form1Test::viewBarFollowsTheRing() {
  TForm1& f = Open();
  QCOMPARE(f.ScrollBar1->ShownValue(), 200);
  const auto lifted = [&f](double metres) {
    for (TVec2& p : f.Model.Pos) p.Y += metres;
    f.Button2->click();
    return f.ScrollBar1->ShownValue();
  };
  const int halfMetre = lifted(0.6);
  QVERIFY2(halfMetre > 0 && halfMetre < 200, qPrintable(QString::number(halfMetre)));
  QCOMPARE(f.ScrollBar1->value(), 200);
  QCOMPARE(f.View.ViewOffsetY, 0.0);
  QCOMPARE(lifted(1.0), 0);  // beyond the bar's metre: at its top
  f.Button1->click();
  QCOMPARE(f.ScrollBar1->ShownValue(), 200);
  QCOMPARE(errors, QStringList());
}

void Form1Test::scrollBarsMoveTheScene_data() {
  QTest::addColumn<bool>("vertical");
  QTest::addColumn<int>("position");
  QTest::addColumn<double>("offsetX");
  QTest::addColumn<double>("offsetY");
  QTest::addColumn<int>("lineRow");
  QTest::addColumn<QRgb>("lineColour");  // the floor's, or the dashed 1 m line's
  QTest::addColumn<bool>("ringShown");
  QTest::newRow("vertical top: 1 m line on the floor row")
      << true << 0 << 0.0 << 1500.0 << 685 << SceneScaleLineColour << false;
  QTest::newRow("vertical one unit up") << true << 199 << 0.0 << 7.5 << 692 << SceneSilver << true;
  QTest::newRow("horizontal left end") << false << 0 << 750.0 << 0.0 << 685 << SceneSilver << false;
  QTest::newRow("horizontal right end") << false << 200 << -750.0 << 0.0 << 685 << SceneSilver << false;
}

// Moving a bar sets its offset and redraws at once.
void Form1Test::scrollBarsMoveTheScene() {
  QFETCH(bool, vertical);
  QFETCH(int, position);
  QFETCH(double, offsetX);
  QFETCH(double, offsetY);
  QFETCH(int, lineRow);
  QFETCH(QRgb, lineColour);
  QFETCH(bool, ringShown);
  TForm1& f = Open();
  (vertical ? f.ScrollBar1 : f.ScrollBar2)->setValue(position);
  QCOMPARE(f.View.ViewOffsetX, offsetX);
  QCOMPARE(f.View.ViewOffsetY, offsetY);
  const QImage& canvas = f.Image1->Canvas();
  // The dashed line has a dash in any 12 columns.
  bool line = false;
  for (int x = 300; x < 312; ++x) line = line || canvas.pixel(x, lineRow) == lineColour;
  QVERIFY(line);
  if (lineRow != 685) QCOMPARE(canvas.pixel(300, 685), SceneBlack);
  // The 1 m line is not drawn as the floor is: no silver along it between
  // its labels.
  if (lineColour != SceneSilver)
    for (int x = 60; x < canvas.width() - 60; ++x) QVERIFY(canvas.pixel(x, lineRow) != SceneSilver);
  bool yellow = false;
  for (int y = 0; y < canvas.height() && !yellow; ++y)
    for (int x = 0; x < canvas.width() && !yellow; ++x) yellow = canvas.pixel(x, y) == SceneYellow;
  QCOMPARE(yellow, ringShown);
  QCOMPARE(errors, QStringList());
}

void Form1Test::scrollBarsPage_data() {
  QTest::addColumn<bool>("vertical");
  QTest::addColumn<QString>("action");  // a key, or a click in the track before or after the thumb
  QTest::addColumn<int>("position");
  QTest::newRow("ScrollBar1 PageUp") << true << "PageUp" << 190;
  QTest::newRow("ScrollBar1 PageDown at the end") << true << "PageDown" << 200;
  QTest::newRow("ScrollBar1 track above the thumb") << true << "before" << 190;
  QTest::newRow("ScrollBar2 PageUp") << false << "PageUp" << 90;
  QTest::newRow("ScrollBar2 PageDown") << false << "PageDown" << 110;
  QTest::newRow("ScrollBar2 track left of the thumb") << false << "before" << 90;
  QTest::newRow("ScrollBar2 track right of the thumb") << false << "after" << 110;
}

// The page keys and clicks in the track move a bar by a page of 10, and the
// view follows; the thumb stays a small handle.
void Form1Test::scrollBarsPage() {
  QFETCH(bool, vertical);
  QFETCH(QString, action);
  QFETCH(int, position);
  TForm1& f = Open();
  QVERIFY(ShowActive(f));
  QScrollBar* bar = vertical ? f.ScrollBar1 : f.ScrollBar2;
  bar->setFocus();

  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
  const int along = vertical ? thumb.height() : thumb.width();
  QVERIFY2(along * 10 <= (vertical ? groove.height() : groove.width()), qPrintable(QString::number(along)));

  if (action == "PageUp") {
    QTest::keyClick(bar, Qt::Key_PageUp);
  } else if (action == "PageDown") {
    QTest::keyClick(bar, Qt::Key_PageDown);
  } else {
    const QPoint end = action == "before" ? groove.topLeft() : groove.bottomRight();
    const QPoint towardsThumb = action == "before" ? QPoint(4, 4) : QPoint(-4, -4);
    QPoint at = end + towardsThumb;
    if (vertical)
      at.setX(bar->width() / 2);
    else
      at.setY(bar->height() / 2);
    QVERIFY(!thumb.contains(at));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
  }
  QCOMPARE(bar->value(), position);
  const double offset = vertical ? ViewOffsetYFromBar(position, 200) : ViewOffsetXFromBar(position, 200);
  QCOMPARE(vertical ? f.View.ViewOffsetY : f.View.ViewOffsetX, offset);
}

// A focused scroll bar looks different from one without focus.
void Form1Test::scrollBarFocusShows() {
  TForm1& f = Open();
  QVERIFY(ShowActive(f));
  for (QScrollBar* bar : {f.ScrollBar1, f.ScrollBar2}) {
    f.Button1->setFocus();
    QVERIFY(!bar->hasFocus());
    const QImage unfocused = bar->grab().toImage();
    bar->setFocus();
    QVERIFY(bar->hasFocus());
    QVERIFY(bar->grab().toImage() != unfocused);
  }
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
  // The message names the entry by its caption, the text and the separator wanted.
  const char* const captions[] = {"Length", "Weight", "BendCoeff", "Dissip"};
  QCOMPARE(errors, QStringList{QString(captions[failing - 1]) + ": '" + text +
                               "' is not a valid floating point value; the decimal separator is '" + sep + "'"});
  QVERIFY(!f.EntryApplied(edits[failing - 1]));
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

// Enter in an entry applies all four, as "Reset + Picture" does; until
// then an edited entry looks different from the others.
void Form1Test::enterInEntryApplies() {
  TForm1& f = Open();
  QVERIFY(ShowActive(f));
  const QColor plain = f.Edit1->palette().color(QPalette::Base);
  f.Edit1->setFocus();
  f.Edit1->selectAll();
  QTest::keyClicks(f.Edit1, "0.3");
  QVERIFY(!f.EntryApplied(f.Edit1));
  QVERIFY(f.EntryApplied(f.Edit2));
  QVERIFY(f.Edit1->palette().color(QPalette::Base) != plain);
  QCOMPARE(f.Edit2->palette().color(QPalette::Base), plain);
  f.Button4->click();
  f.Button2->click();
  QTest::keyClick(f.Edit1, Qt::Key_Return);
  QCOMPARE(f.Model.RingLength, 0.3);
  QCOMPARE(f.Model.SimTime, 0.0);
  QVERIFY(!f.Timer1->isActive());
  QVERIFY(f.EntryApplied(f.Edit1));
  QCOMPARE(f.Edit1->palette().color(QPalette::Base), plain);
  QCOMPARE(errors, QStringList());
}

// The box about a refused entry goes once the entry is fixed and applied;
// a box about something else stays.
void Form1Test::entryErrorGoesWhenFixed() {
  SetErrorReport({});
  auto shownBox = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return static_cast<QMessageBox*>(nullptr);
  };
  TForm1& f = Open();
  f.Edit3->setText("0,002");
  QTest::keyClick(f.Edit3, Qt::Key_Return);
  QVERIFY(shownBox());
  QVERIFY(shownBox()->text().startsWith("BendCoeff: '0,002'"));
  f.Edit4->setText("x");  // a second fault updates the same box
  f.Edit3->setText("0.002");
  QTest::keyClick(f.Edit3, Qt::Key_Return);
  QVERIFY(shownBox()->text().startsWith("Dissip: 'x'"));
  f.Edit4->setText("500");
  QTest::keyClick(f.Edit4, Qt::Key_Return);
  QTRY_VERIFY(!shownBox());
  QCOMPARE(f.Model.BendCoeff, 0.002);

  ReportError("another error");
  f.Button1->click();
  QVERIFY(shownBox());
  shownBox()->close();
}

// The window starts with the keyboard on "Reset + Picture", not on the
// scroll bar that comes first in the tab order.
void Form1Test::focusStartsOnTheFirstButton() {
  TForm1& f = Open();
  QVERIFY(ShowActive(f));
  QCOMPARE(QApplication::focusWidget(), f.Button1);
}

// With a zero-length ring every step is 0/0: the first failing tick reports
// its error and stops the timer, so one OK dismisses it; the window stays
// usable.
void Form1Test::failingTickStopsTheTimer() {
  TForm1& f = Open();
  f.Edit1->setText("0");
  f.Button1->click();  // the reset succeeds, the apex estimate fails
  QCOMPARE(errors, QStringList{"Invalid floating point operation\n\nA ring needs a positive Length."});
  QCOMPARE(f.Label1->text(), QString("Time: 0s"));

  errors.clear();
  f.Button4->click();
  QTRY_COMPARE(errors.size(), 1);
  QVERIFY(!f.Timer1->isActive());
  QVERIFY(!f.TimerRunning);
  QCOMPARE(f.Button4->text(), QString("Start"));
  QTest::qWait(100);  // five ticks' time
  QCOMPARE(errors.size(), 1);

  f.Edit1->setText("0.255");
  errors.clear();
  f.Button1->click();
  QCOMPARE(errors, QStringList());
  QCOMPARE(StatusTexts(f), (QStringList{"Time: 0s", "Height: 0m", "Vel: 0m/s", "Est: 0m"}));
}

// A ring too stiff for the window's 1 us step: the fault's box names the
// parameters, the step they allow, and what usually helps.
void Form1Test::unstableRingSaysWhatHelps() {
  TForm1& f = Open();
  f.Edit4->setText("1000000");  // Dissip, some 250 times the window's
  f.Button1->click();
  QCOMPARE(errors, QStringList());
  for (int i = 0; i < 40 && errors.isEmpty(); ++i) f.Button3->click();
  QCOMPARE(errors.size(), 1);
  QVERIFY2(errors[0].contains(QStringLiteral("fixed time step of 1 \u00b5s")), qPrintable(errors[0]));
  QVERIFY2(errors[0].contains(QStringLiteral("Dissip 1000000 Pa\u00b7s")), qPrintable(errors[0]));
  QVERIFY2(errors[0].contains(QRegularExpression(QStringLiteral("the step holds only up to 0\\.\\d+ \u00b5s\\."))),
           qPrintable(errors[0]));
  QVERIFY(!errors[0].contains(QStringLiteral("--dt")));  // beyond the headless runs' shortest step too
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
  // A screen of 1400 x 900 px, as a user's.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" RINGJUMP_TEST_SCREEN);
  QApplication app(argc, argv);
  Form1Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "form1_test.moc"
