// Every window opens inside the screen's free area, run once per screen
// size (the screen comes from the offscreen platform's configuration).
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <memory>
#include <utility>

#include "app/error_report.h"
#include "app/form1.h"
#include "app/plots_window.h"
#include "app/results_window.h"
#include "app/scene_image.h"
#include "view/screen_mapping.h"

using namespace ringjump;

class WindowFitTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;
  TErrorReport previousReport;

  static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

 private slots:
  void init() {
    // The design entries carry a comma; the window's fit does not depend on them.
    previousReport = SetErrorReport([](const QString&) {});
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  void cleanup() {
    form.reset();
    SetErrorReport(previousReport);
  }

  void mainWindowInside();
  void floorAndRingInView();
  void rightColumnInView();
  void ownWindowsInside();
};

void WindowFitTest::mainWindowInside() {
  QVERIFY2(
      Available().contains(form->frameGeometry()),
      qPrintable(
          QStringLiteral("window %1,%2 %3x%4").arg(form->x()).arg(form->y()).arg(form->width()).arg(form->height())));
}

// At start-up the floor and the ring standing on it are in view without
// scrolling, on any screen from 1024 x 600 up: a short window shrinks the
// scene, whose floor is at its foot.
void WindowFitTest::floorAndRingInView() {
  auto* area = qobject_cast<QScrollArea*>(form->centralWidget());
  QVERIFY(area);
  QTRY_COMPARE(form->View.ImageHeight, form->Image1->height());
  const double diameter = form->Model.RingLength / M_PI;
  for (const auto& [what, height] : {std::pair<const char*, double>{"floor", 0.0}, {"ring's top", diameter}}) {
    const QPoint at = form->Image1->mapTo(area->viewport(), QPoint(0, ScreenY(form->View, height)));
    QVERIFY2(
        at.y() >= 0 && at.y() < area->viewport()->height(),
        qPrintable(
            QStringLiteral("%1 at %2 of a view %3 px high").arg(what).arg(at.y()).arg(area->viewport()->height())));
  }
}

// The entries and the buttons beside them are reached without scrolling
// sideways: the window is as wide as the layout wherever the screen is.
void WindowFitTest::rightColumnInView() {
  auto* area = qobject_cast<QScrollArea*>(form->centralWidget());
  QVERIFY(area);
  const std::pair<const char*, QWidget*> column[] = {{"Edit1", form->Edit1},
                                                     {"Edit4", form->Edit4},
                                                     {"results table", form->ResultsButton},
                                                     {"plots", form->PlotsButton},
                                                     {"Button1", form->Button1}};
  for (const auto& [name, w] : column) {
    const QRect shown(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    QVERIFY2(shown.left() >= 0 && shown.right() < area->viewport()->width(), name);
  }
  // Whatever lies below the window's foot can be scrolled to.
  area->ensureWidgetVisible(form->ScrollBar2, 0, 0);
  const QRect bar(form->ScrollBar2->mapTo(area->viewport(), QPoint(0, 0)), form->ScrollBar2->size());
  QVERIFY(area->viewport()->rect().contains(bar));
}

void WindowFitTest::ownWindowsInside() {
  form->ResultsButton->click();
  form->PlotsButton->click();
  for (QWidget* window : std::initializer_list<QWidget*>{form->Results, form->Plots}) {
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY2(Available().contains(window->frameGeometry()), qPrintable(window->windowTitle()));
  }
  // Copy stays in view at the window's fitted size.
  QPushButton* copy = nullptr;
  for (QPushButton* b : form->Results->findChildren<QPushButton*>())
    if (b->text() == QLatin1String("Copy")) copy = b;
  QVERIFY(copy);
  QVERIFY(form->Results->rect().contains(QRect(copy->mapTo(form->Results, QPoint(0, 0)), copy->size())));
  // A window moved by the user stays where it was put when opened again.
  form->Results->hide();
  form->Results->move(Available().topLeft() + QPoint(3, 4));
  form->ResultsButton->click();
  QCOMPARE(form->Results->pos(), Available().topLeft() + QPoint(3, 4));
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  WindowFitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_fit_test.moc"
