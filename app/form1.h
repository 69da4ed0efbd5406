#pragma once
// The main window: the scene image, the parameter entries, the buttons, the
// scroll bars that shift the view, the status labels and the run timer.

#include <QFont>
#include <functional>

#include <QHash>
#include <QList>
#include <QMainWindow>

#include "focus_scroll_bar.h"
#include "formats/jump_table.h"
#include "formats/result_file.h"
#include "model/ring.h"
#include "study/experiment.h"
#include "study/run_series.h"
#include "study/runner.h"
#include "study/sweep_plan.h"
#include "view/draw_scene.h"
#include "view/screen_mapping.h"

class QAction;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressDialog;
class QPushButton;
class QScrollBar;
class QTimer;

namespace ringjump {

// What usually helps after an arithmetic fault of the ring `m`, which the
// window steps at a fixed 1 us: the parameters that make it unstable.
QString FaultAdvice(const TModel& m);

// Gives the button `font`, made smaller where its caption would not fit.
void FitCaptionFont(QPushButton& button, QFont font);

// What Help > About says: the version, the revision and the licence.
QString AboutText();

class TPlotsWindow;
class TResultsWindow;
class TSceneImage;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The components, named as in the layout. They are public like the
  // members of a designed form, so tests reach them as a user would.
  TSceneImage* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  TFocusScrollBar* ScrollBar1 = nullptr;
  TFocusScrollBar* ScrollBar2 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* Button8 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QTimer* Timer1 = nullptr;

  // The components by what they are for: the one mapping from the layout's
  // names, which the window's code reads by.
  TSceneImage*& Scene = Image1;
  QLabel*& TimeLabel = Label1;
  QLabel*& HeightLabel = Label2;
  QLabel*& VelLabel = Label7;
  QLabel*& EstimateLabel = Label8;
  TFocusScrollBar*& ViewDownBar = ScrollBar1;      // moves the scene down by up to a metre
  TFocusScrollBar*& ViewSidewaysBar = ScrollBar2;  // moves it sideways by up to half a metre
  QPushButton*& ResetButton = Button1;
  QPushButton*& StepButton = Button2;
  QPushButton*& MoreStepsButton = Button3;
  QPushButton*& StartButton = Button4;
  QPushButton*& LoadButton = Button5;
  QPushButton*& SettleButton = Button6;
  QPushButton*& MeasureButton = Button7;
  QPushButton*& DisForceButton = Button8;
  QLineEdit*& LengthEntry = Edit1;
  QLineEdit*& WeightEntry = Edit2;
  QLineEdit*& BendEntry = Edit3;
  QLineEdit*& DissipEntry = Edit4;
  QTimer*& RunTimer = Timer1;

  // The ring, the view geometry, and whether Button4 has the timer running.
  TModel Model;
  TViewState View;
  bool TimerRunning = false;

  // Event handlers. Each may throw; the connections run them through
  // RunHandler, which reports the error.
  void FormCreate();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void ScrollBar1Change();
  void ScrollBar2Change();
  void Timer1Timer();

  // Stops the timer, resets the model from the entries, takes the view
  // offsets from the scroll bars and draws: the one way into ResetModel.
  void ResetFromEntries();

  // Draws the scene onto Image1 and writes the status labels.
  void DrawScene();

  // Shows one finished run of the measurement and writes its rows: its
  // arguments go into the entries, the window takes over the ring as the run
  // left it (reset from those entries, pressed, released, run to lift-off),
  // draws it, and the row goes into 1.txt and 1.csv.
  void RunMeasurement(const TRunOutcome& run);

  // The measurement sweep's lengths and fixed arguments, and how many runs
  // go at a time (worker threads).
  TSweepPlan SweepPlan;
  unsigned SweepJobs = 1;
  // The sweep's progress dialog while a sweep runs, otherwise null.
  QProgressDialog* SweepProgress = nullptr;

  // "results table": the jump-analysis rows of the measurement.
  QPushButton* ResultsButton = nullptr;
  TResultsWindow* Results = nullptr;

  // Run > Restore my values, and its button in the status bar: offered after
  // a measurement, which leaves the last run's values in the entries.
  QAction* RestoreAction = nullptr;
  QPushButton* RestoreButton = nullptr;
  void RestoreTypedValues();
  // The question before a measurement overwrites an earlier 1.txt, and the
  // one before the window closes during a measurement, while asked.
  QMessageBox* OverwriteQuestion = nullptr;
  QMessageBox* CloseQuestion = nullptr;

  // File > Save parameters and Open parameters, without their file dialogs:
  // the entries as a study plan's [set] (TOML), and such a file's values
  // into the entries (not applied until Reset + Picture). Throw on a value
  // that cannot describe a ring, a file that cannot be read or written, and
  // a plan that varies or sets what the window has no entry for.
  void WriteParameters(const QString& path);
  void ReadParameters(const QString& path);

  // "plots": the live trace, the sweep, the last run and its frame strip,
  // fed from the start whether shown or not, and open during a sweep too.
  QPushButton* PlotsButton = nullptr;
  TPlotsWindow* Plots = nullptr;

 signals:
  // The model moved on by a step or a batch (after the picture is drawn).
  void modelAdvanced();
  // The model was reset from the entries.
  void modelReset();
  // The timer stopped (Stop, a reset or a failing tick).
  void runStopped();
  // A measurement begins; each finished run, in sweep order, with its
  // recorded course (press, release, flight).
  void sweepStarted();
  void sweepRunShown(const ringjump::TJumpRow& row, const ringjump::TRunSeries& series);

 public:
  // Shows on "weight", "starting position force" and "DisForce" whether the
  // load, the settling damping and the DisForce are on in the model. Called
  // wherever those switches can change.
  void SyncToggles();

  // Whether the entry holds the text the ring was last reset from (or a
  // measurement's run wrote); an edited entry shows until it is applied.
  bool EntryApplied(const QLineEdit* entry) const;

  void Say(const QString& text);  // in the status bar: what just happened

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void BuildMenus();
  void OfferRestore(bool offered);
  void SaveParameters();
  void OpenParameters();
  bool MayOverwriteMeasurement();
  bool MayCloseDuringMeasurement();
  void ShowGuide();
  void ShowAbout();
  void FitLayout(const QSize& client);
  void RedrawPicture();
  TViewState ShownView();
  void WireEvents();
  void PlaceOnScreen();
  void StopTimer();
  void ShowStatus(TStatusLabel which, const std::string& text);
  // The runs done (all of the sweep's, or fewer when cancelled).
  std::size_t RunSweep();
  void SetControlsEnabled(bool enabled);
  void ShowResults();
  void ShowPlots();
  void ShowWindow(QWidget* window);
  void WirePlots();
  QList<QWidget*> Controls() const;
  double EntryValue(QLineEdit* entry, const QLabel* caption);
  void MarkEntriesApplied();
  void ShowEntryState(QLineEdit* entry);
  QString EntryValueRefused(const QLineEdit* entry) const;

  // The entries' texts as last applied, the entry the last reset refused
  // and the message shown for it.
  QHash<const QLineEdit*, QString> appliedTexts_;
  QLineEdit* refusedEntry_ = nullptr;
  QString entryError_;

  // The widget holding the controls, and the design geometry of those that
  // move or grow when the window is larger than designed.
  QWidget* client_ = nullptr;
  QHash<QWidget*, QRect> designGeometry_;

  // Shows in the progress dialog that the runs under way are finishing,
  // while a sweep runs; Cancel and closing the window call it.
  std::function<void()> SweepCancelled;

  // The window was asked to close during a sweep; it closes when the sweep ends.
  bool CloseAfterSweep = false;

  // The menu entries that act on the model, off with the buttons during a
  // sweep; the entries' texts as typed before the last measurement; whether
  // to ask before a measurement overwrites 1.txt.
  QList<QAction*> menuActions_;
  QHash<QLineEdit*, QString> typedTexts_;
  bool askBeforeOverwrite_ = true;
};

}  // namespace ringjump
