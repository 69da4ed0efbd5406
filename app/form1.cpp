// The window's layout and the wiring of its events.
#include "form1.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <initializer_list>

#include "entry_conversion.h"
#include "error_report.h"
#include "focus_scroll_bar.h"
#include "platform/platform.h"
#include "plots_window.h"
#include "results_window.h"
#include "scene_image.h"
#include "window_place.h"
#ifdef RINGJUMP_APP_VIDEO
#include "scene_recorder.h"
#endif

namespace ringjump {

namespace {

// Set on a window of its own once it has been fitted to the screen, so that
// a later opening keeps where the user moved it.
constexpr const char* kPlacedProperty = "ringjumpPlaced";

// A label at its place, sized to its text.
QLabel* PlaceLabel(QWidget* parent, int left, int top, const char* caption) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

// A push button with its caption. The substitute font runs wider than the
// one the layout was designed with, so a caption that would be clipped gets
// a smaller font.
QPushButton* PlaceButton(QWidget* parent, const QRect& geometry, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setGeometry(geometry);
  FitCaptionFont(*button, button->font());
  return button;
}

// A single-line entry holding the text of v in the user's locale.
QLineEdit* PlaceEntry(QWidget* parent, const QRect& geometry, double v) {
  auto* entry = new QLineEdit(DoubleToEntry(v), parent);
  entry->setGeometry(geometry);
  return entry;
}

// A scroll bar over 0..200 that takes keyboard focus like the other
// controls. Clicks in the track and the page keys move it by a twentieth of
// its range; Qt sizes the thumb by the same page, which keeps it a small
// handle.
TFocusScrollBar* PlaceScrollBar(QWidget* parent, Qt::Orientation orientation, const QRect& geometry, int position) {
  auto* bar = new TFocusScrollBar(orientation, parent);
  bar->setGeometry(geometry);
  bar->setRange(0, 200);
  bar->setSingleStep(1);
  bar->setPageStep(10);
  bar->setValue(position);
  bar->setFocusPolicy(Qt::StrongFocus);
  return bar;
}

// A handler run through the error report, for connecting to a signal. An
// arithmetic fault says what usually helps with the ring that faulted.
auto Guarded(TForm1* form, void (TForm1::*handler)()) {
  return [form, handler] {
    RunHandler([form, handler] {
      try {
        (form->*handler)();
      } catch (const ArithmeticError& e) {
        throw ArithmeticError(std::string(e.what()) + "\n\n" + FaultAdvice(form->Model).toStdString());
      }
    });
  };
}

}  // namespace

void FitCaptionFont(QPushButton& button, QFont font) {
  constexpr int kTextMargin = 12;
  while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(button.text()) > button.width() - kTextMargin)
    font.setPixelSize(font.pixelSize() - 1);
  if (font != button.font()) button.setFont(font);
}

// Builds the window from its layout and runs the start-up before it is shown.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Form1"));
  // 8 points at 96 dpi; Qt substitutes a sans-serif face where the family is missing.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);

  // From the resources, so the title bar shows it uninstalled too.
  QIcon icon;
  for (const QFileInfo& size : QDir(QStringLiteral(":/ringjump/icons")).entryInfoList(QDir::Files))
    icon.addFile(size.filePath());
  setWindowIcon(icon);

  // The measurement runs on every core.
  SweepJobs = UsableCpuCount();
  BuildLayout();
  WireEvents();
  BuildMenus();
  PlaceOnScreen();
  RunHandler([this] { FormCreate(); });
  // The first control in the tab order is a scroll bar, which shows no
  // focus in most styles; the window starts on the first button instead.
  ResetButton->setFocus();
}

// The design place, grown to the whole layout where the screen has room and
// kept inside the screen where it has less.
void TForm1::PlaceOnScreen() {
  QScreen* screen = QGuiApplication::screenAt(DesignWindowPos);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // The menu bar and the status bar frame the layout like the title bar:
  // the layout's own client area is what the place is made for.
  const int menu = menuBar()->sizeHint().height(), status = statusBar()->sizeHint().height();
  const QMargins chrome = FrameAllowance + QMargins(0, menu, 0, status);
  TWindowPlace place =
      screen ? StartPlace(screen->availableGeometry(), chrome) : TWindowPlace{DesignWindowPos, DesignClientSize};
  place.clientSize += QSize(0, menu + status);
  move(place.framePos);
  resize(place.clientSize);
}

// Opens a window of its own (results, plots), or brings it to the front. At
// its first opening it is fitted into the free area of this window's screen.
void TForm1::ShowWindow(QWidget* window) {
  if (!window->property(kPlacedProperty).toBool()) {
    if (const QScreen* where = screen()) {
      const TWindowPlace place = FittedPlace(where->availableGeometry(), FrameAllowance, window->size());
      window->move(place.framePos);
      window->resize(place.clientSize);
    }
    window->setProperty(kPlacedProperty, true);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

// Creates every control at its design place, inside a scroll area so that a
// window smaller than the layout scrolls its content.
void TForm1::BuildLayout() {
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Not a tab stop of its own: tabbing to a control scrolls it into view.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* client = new QWidget;
  client_ = client;
  // As tall as the controls beside the scene need: a shorter window shrinks
  // the scene, whose floor stays in view at its foot (FitLayout).
  client->setMinimumSize(LayoutExtent.width(), MinClientHeight);
  client->setBackgroundRole(QPalette::Button);
  client->setAutoFillBackground(true);
  scroll->setWidget(client);
  setCentralWidget(scroll);

  Image1 = new TSceneImage(client);
  Image1->setGeometry(160, 8, 577, 705);

  Label1 = PlaceLabel(client, 24, 376, "Time");
  Label2 = PlaceLabel(client, 24, 408, "Height (over radius)");
  Label3 = PlaceLabel(client, 784, 24, "Length");
  Label4 = PlaceLabel(client, 784, 80, "Weight");
  Label5 = PlaceLabel(client, 784, 136, "BendCoeff");
  Label6 = PlaceLabel(client, 784, 192, "Dissip");
  Label7 = PlaceLabel(client, 24, 440, "Center Vel");
  Label8 = PlaceLabel(client, 24, 464, "Label8");

  // As tall as the scene it moves, whatever the window makes of its height.
  ScrollBar1 = PlaceScrollBar(client, Qt::Vertical, {744, 8, 25, 705}, 200);
  Button1 = PlaceButton(client, {16, 16, 113, 41}, "Reset + Picture");
  Button2 = PlaceButton(client, {16, 64, 113, 41}, "1 Step + Picture");
  Button3 = PlaceButton(client, {16, 112, 113, 41}, "MoreSteps + Picture");
  Button4 = PlaceButton(client, {16, 160, 113, 41}, "Start");
  ScrollBar2 = PlaceScrollBar(client, Qt::Horizontal, {160, 720, 577, 25}, 100);
  Button5 = PlaceButton(client, {16, 232, 113, 41}, "weight");
  // The window's parameters; the texts follow the user's decimal separator.
  Edit1 = PlaceEntry(client, {784, 40, 121, 21}, kWindowParameters.RingLength);
  Edit2 = PlaceEntry(client, {784, 96, 121, 21}, kWindowParameters.LoadMass);
  Button6 = PlaceButton(client, {16, 280, 113, 41}, "starting position force");
  Button7 = PlaceButton(client, {16, 496, 113, 41}, "measurement");
  Edit3 = PlaceEntry(client, {784, 152, 121, 21}, kWindowParameters.BendCoeff);
  Edit4 = PlaceEntry(client, {784, 208, 121, 21}, kWindowParameters.Dissip);
  Button8 = PlaceButton(client, {16, 328, 113, 33}, "DisForce");
  // The measurement's results table and the plots, in free space below the entries.
  ResultsButton = PlaceButton(client, {784, 248, 121, 25}, "results table");
  Results = new TResultsWindow(this);
  PlotsButton = PlaceButton(client, {784, 280, 121, 25}, "plots");
  Plots = new TPlotsWindow(this);

  // Right of the scene, these keep their distance from its right edge when
  // it grows; the sideways bar stays under it.
  for (QWidget* w : std::initializer_list<QWidget*>{Image1, ScrollBar1, ScrollBar2, Label3, Label4, Label5, Label6,
                                                    Edit1, Edit2, Edit3, Edit4, ResultsButton, PlotsButton})
    designGeometry_.insert(w, w->geometry());
  client->installEventFilter(this);

  // The toggles show their switch in the model as a checked look.
  for (QPushButton* toggle : {LoadButton, SettleButton, DisForceButton}) toggle->setCheckable(true);

  // Keyboard focus follows the designed tab order.
  const QList<QWidget*> controls = Controls();
  for (qsizetype i = 1; i < controls.size(); ++i) setTabOrder(controls[i - 1], controls[i]);
  // Not among the controls a sweep disables: the plots fill during it.
  setTabOrder(controls.back(), PlotsButton);

  RunTimer = new QTimer(this);
  RunTimer->setInterval(20);
  RunTimer->setTimerType(Qt::PreciseTimer);
}

// Connects every control and the timer to its handler.
void TForm1::WireEvents() {
  connect(ResetButton, &QPushButton::clicked, this, Guarded(this, &TForm1::Button1Click));
  connect(StepButton, &QPushButton::clicked, this, Guarded(this, &TForm1::Button2Click));
  connect(MoreStepsButton, &QPushButton::clicked, this, Guarded(this, &TForm1::Button3Click));
  connect(StartButton, &QPushButton::clicked, this, Guarded(this, &TForm1::Button4Click));
  connect(LoadButton, &QPushButton::clicked, this, Guarded(this, &TForm1::Button5Click));
  connect(SettleButton, &QPushButton::clicked, this, Guarded(this, &TForm1::Button6Click));
  connect(MeasureButton, &QPushButton::clicked, this, Guarded(this, &TForm1::Button7Click));
  connect(DisForceButton, &QPushButton::clicked, this, Guarded(this, &TForm1::Button8Click));
  connect(ViewDownBar, &QScrollBar::valueChanged, this, Guarded(this, &TForm1::ScrollBar1Change));
  connect(ViewSidewaysBar, &QScrollBar::valueChanged, this, Guarded(this, &TForm1::ScrollBar2Change));
  connect(RunTimer, &QTimer::timeout, this, Guarded(this, &TForm1::Timer1Timer));
  // Enter in an entry applies the entries, as "Reset + Picture" does; an
  // edited entry shows as such until then.
  for (QLineEdit* entry : {LengthEntry, WeightEntry, BendEntry, DissipEntry}) {
    connect(entry, &QLineEdit::returnPressed, this, Guarded(this, &TForm1::Button1Click));
    connect(entry, &QLineEdit::textChanged, this, [this, entry] { ShowEntryState(entry); });
  }
  connect(ResultsButton, &QPushButton::clicked, this, &TForm1::ShowResults);
  connect(PlotsButton, &QPushButton::clicked, this, &TForm1::ShowPlots);
  WirePlots();
#ifdef RINGJUMP_APP_VIDEO
  new TSceneRecorder(*this);  // a child of the window
#endif
  for (QPushButton* button : {ResetButton, StepButton, MoreStepsButton, StartButton, LoadButton, SettleButton,
                              MeasureButton, DisForceButton, ResultsButton, PlotsButton})
    button->installEventFilter(this);
}

// The controls that take keyboard focus, in the designed tab order.
QList<QWidget*> TForm1::Controls() const {
  return {ViewDownBar,     ResetButton, StepButton,  MoreStepsButton, StartButton,
          ViewSidewaysBar, LoadButton,  LengthEntry, WeightEntry,     SettleButton,
          MeasureButton,   BendEntry,   DissipEntry, DisForceButton,  ResultsButton};
}

// Enter and keypad Enter press the focused button, as Space does. Qt's
// push buttons do that only as default buttons of a dialog.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) {
    FitLayout(static_cast<QResizeEvent*>(event)->size());
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (enter && plain && button && button->isEnabled()) {
      // A held key presses once, like Space.
      if (!key->isAutoRepeat()) button->click();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// The scene view takes whatever the window has beyond its design size, at
// the same metre scale: it shows more of the floor and more height, and the
// controls right of it and the sideways bar keep their places relative to it.
void TForm1::FitLayout(const QSize& client) {
  const QSize growth = SceneGrowth(client);
  for (auto it = designGeometry_.cbegin(); it != designGeometry_.cend(); ++it) {
    QRect r = it.value();
    if (it.key() == Image1) {
      r.setSize(r.size() + growth);
    } else if (it.key() == ScrollBar2) {
      r.translate(0, growth.height());
      r.setWidth(r.width() + growth.width());
    } else if (it.key() == ScrollBar1) {
      r.translate(growth.width(), 0);
      r.setHeight(r.height() + growth.height());
    } else {
      r.translate(growth.width(), 0);
    }
    it.key()->setGeometry(r);
  }
  if (Scene->Canvas().isNull() || Scene->Canvas().size() == Scene->size()) return;
  Scene->Canvas() = QImage(Scene->size(), QImage::Format_RGB32);
  View.ImageWidth = Scene->width();
  View.ImageHeight = Scene->height();
  RedrawPicture();
}

// Closing during a measurement ends it after the current run, as Cancel
// does; the window closes once the file is complete.
void TForm1::closeEvent(QCloseEvent* event) {
  if (SweepProgress && !CloseAfterSweep) {
    // Asked once; the runs go on meanwhile, and may end the sweep.
    if (CloseQuestion || !MayCloseDuringMeasurement()) {
      event->ignore();
      return;
    }
    if (!SweepProgress) {
      QMainWindow::closeEvent(event);
      return;
    }
  }
  if (SweepProgress) {
    CloseAfterSweep = true;
    SweepProgress->cancel();
    if (SweepCancelled) SweepCancelled();
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace ringjump
