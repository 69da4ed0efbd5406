// "measurement": the sweep over ring lengths that writes "1.txt", with its
// runs on worker threads (the headless sweep's engine), shown and written in
// sweep order as each finishes. The table of the jump metrics goes to
// "1.csv" and its record to "1.json" beside it.
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <filesystem>
#include <optional>

#include "entry_conversion.h"
#include "form1.h"
#include "formats/jump_table.h"
#include "formats/run_record.h"
#include "model/arith/fault.h"
#include "model/physics/constants.h"
#include "results_window.h"
#include "study/study.h"
#include "text/locale_separator.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

// What the recorded course of each run holds: a point every 0.5 ms, a frame
// every millisecond of simulated time.
constexpr double kSeriesInterval = 0.5e-3;  // s
constexpr double kFrameInterval = 1e-3;     // s

// A file of the measurement in the working folder, by its full path, which
// an error message then names: the working folder is not on the screen.
std::filesystem::path InWorkingFolder(const char* name) { return std::filesystem::absolute(name); }

// The files of one measurement, both opened (and locked) before either is
// emptied: one that cannot be opened leaves the other as it was.
struct TSweepFiles {
  TMeasureFile text{InWorkingFolder("1.txt"), TMeasureFile::TKeepForNow{}};
  TMeasureFile table{InWorkingFolder("1.csv"), TMeasureFile::TKeepForNow{}};
  TSweepFiles() {
    text.Empty();
    table.Empty();
  }
};

// The measurement presses every ring with the DisForce; a load hanging on
// the top node as well makes most rings fold over themselves.
QString LoadLeftOnWarning(const QString& kg) {
  return QStringLiteral(
             "A load of %1 kg hangs on the top node: pressed by the DisForce as well, most rings fold "
             "over themselves and their rows mean little (see the status column of the results "
             "table). Take the load off with \"weight\" before a measurement.")
      .arg(kg);
}

}  // namespace

void TForm1::RunMeasurement(const TRunOutcome& run) {
  LengthEntry->setText(DoubleToEntry(run.Job.Params.RingLength));
  WeightEntry->setText(DoubleToEntry(run.Job.Params.LoadMass));
  BendEntry->setText(DoubleToEntry(run.Job.Params.BendCoeff));
  DissipEntry->setText(DoubleToEntry(run.Job.Params.Dissip));
  MarkEntriesApplied();
  // The reset every run begins with stops the timer.
  StopTimer();
  // The run's ring, as the run left it; the view as the bars have it.
  const TResolution resolution = Model.Resolution;
  Model = run.Model;
  Model.Resolution = resolution;
  View.ViewOffsetX = ViewOffsetXFromBar(ViewSidewaysBar->value(), ViewSidewaysBar->maximum());
  View.ViewOffsetY = ViewOffsetYFromBar(ViewDownBar->value(), ViewDownBar->maximum());
  SyncToggles();
  if (!run.Fault.empty()) throw ArithmeticError(run.Fault);
  DrawScene();
}

// Runs the sweep; a close asked for meanwhile takes effect once the file is
// complete. After an error the window stays open, showing it.
void TForm1::Button7Click() {
  CloseAfterSweep = false;
  if (!MayOverwriteMeasurement()) {
    Say(QStringLiteral("Measurement not started: 1.txt is as it was"));
    return;
  }
  // What the user typed, which the runs' values replace in the entries.
  QHash<QLineEdit*, QString> typed;
  for (QLineEdit* entry : {LengthEntry, WeightEntry, BendEntry, DissipEntry}) typed[entry] = entry->text();
  OfferRestore(false);
  const std::size_t runs = SweepLengths(SweepPlan).size();
  std::size_t done = 0;
  try {
    done = RunSweep();
  } catch (...) {
    Say(QStringLiteral("The measurement stopped on an error; 1.json says so"));
    typedTexts_ = typed;
    OfferRestore(true);
    throw;
  }
  const auto count = [](std::size_t n) { return n == 1 ? QStringLiteral("1 run") : QStringLiteral("%1 runs").arg(n); };
  Say(done == runs ? QStringLiteral("Measurement finished: %1, wrote 1.txt, 1.csv, 1.json").arg(count(runs))
                   : QStringLiteral("Cancelled after %1; the rows so far are in 1.txt").arg(count(done)));
  typedTexts_ = typed;
  bool changed = false;
  for (auto it = typed.cbegin(); it != typed.cend(); ++it) changed = changed || it.key()->text() != it.value();
  OfferRestore(changed);
  if (CloseAfterSweep) close();
}

// Runs every length of SweepPlan on SweepJobs threads into "1.txt" (and
// "1.csv", "1.json") in the working folder, showing each run as it
// finishes. The window stays responsive meanwhile. Cancel ends the sweep
// once the runs under way have finished, with their rows and the closing
// line, as after a full sweep; an error ends it without the closing line.
std::size_t TForm1::RunSweep() {
  const std::vector<double> lengths = SweepLengths(SweepPlan);
  std::vector<TParameters> runs;
  runs.reserve(lengths.size());
  for (double length : lengths) runs.push_back(ParametersAt(SweepPlan, length));

  TSweepFiles files;
  files.text.WriteLine(MeasurementHeader());
  files.table.WriteLine(JumpTableHeader());
  TRunRecordInfo record = RecordOfSweep({"ringjump", "the window's \"measurement\" button"}, "1.csv", SweepPlan,
                                        SweepJobs, Model.Resolution);
  record.LoadAttachedAtStart = Model.AttachedLoad;
  record.SettleOnAtStart = Model.StartPosForceOn;
  record.DisForceOnAtStart = Model.DisForceOn;
  record.Files = {"1.txt", "1.csv"};
  const bool loadLeftOn = !(Model.AttachedLoad <= LoadOffThreshold);
  if (loadLeftOn)
    record.Warnings.push_back(
        LoadLeftOnWarning(QString::fromStdString(RoundTripText(Model.AttachedLoad))).toStdString());
  WriteRunRecord(InWorkingFolder("1.json"), record);
  // The record says how the measurement ended, once it has.
  int endStatus = 1;
  std::string failure = "the measurement stopped";
  const auto writeEnd = qScopeGuard([&] {
    record.Status = RecordStatus(endStatus, failure);
    try {
      WriteRunRecord(InWorkingFolder("1.json"), record);
    } catch (const std::exception&) {
      // The error that ended the measurement is the one to show.
    }
  });

  TMeasureOptions options;
  options.SeriesEvery = StepsFor(Model, kSeriesInterval);
  options.FrameEvery = StepsFor(Model, kFrameInterval);
  TSweepRunner runner(JobsAt(runs, Model.Resolution, Model.AttachedLoad, Model.DisForceOn), options);
  const std::string refused = runner.Start(SweepJobs);
  if (runner.Workers() == 0) throw std::runtime_error("Cannot start a thread for the runs: " + refused);
  StopTimer();  // as the first run's reset would
  if (Results) Results->Clear();
  emit sweepStarted();

  // Not modal, so that closing the window reaches closeEvent; the window's
  // controls are disabled instead while the sweep runs.
  QProgressDialog progress(QStringLiteral("Starting the measurement..."), QStringLiteral("Cancel"), 0,
                           static_cast<int>(lengths.size()), this);
  progress.setWindowTitle(QStringLiteral("measurement"));
  // A warning runs to several lines: the label wraps instead of widening the dialog.
  auto* label = new QLabel;
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setMinimumWidth(420);
  progress.setLabel(label);
  progress.setWindowModality(Qt::NonModal);
  progress.setMinimumDuration(0);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  const QPointer<QWidget> focused = focusWidget();
  SetControlsEnabled(false);
  SweepProgress = &progress;
  const auto restore = qScopeGuard([this, focused] {
    SweepProgress = nullptr;
    SweepCancelled = nullptr;
    SetControlsEnabled(true);
    if (focused) focused->setFocus();
    SyncToggles();
  });
  // A load left on is said above every state of the progress.
  const QString warning =
      loadLeftOn ? LoadLeftOnWarning(DoubleToEntry(Model.AttachedLoad)) + QStringLiteral("\n\n") : QString();
  std::size_t shown = 0;
  const auto showProgress = [&](std::size_t done) {
    shown = done;
    progress.setValue(static_cast<int>(done));
    if (progress.wasCanceled())
      progress.setLabelText(warning + (CloseAfterSweep
                                           ? QStringLiteral("Closing once the runs under way have finished...")
                                           : QStringLiteral("Finishing the runs under way...")));
    else if (done < lengths.size())
      progress.setLabelText(warning + QStringLiteral("Run %1 of %2 (%3 at a time): length %4 m")
                                          .arg(done + 1)
                                          .arg(lengths.size())
                                          .arg(runner.Workers())
                                          .arg(LengthAsWritten(lengths[done])));
  };
  // Cancel (the button, or closing the window) hides the dialog; it comes
  // back at once saying what the measurement still does.
  SweepCancelled = [&] {
    showProgress(shown);
    // Disabled, not removed: this may run inside the button's own click.
    if (auto* button = progress.findChild<QPushButton*>()) button->setEnabled(false);
    progress.show();
  };
  connect(&progress, &QProgressDialog::canceled, this, [this] {
    if (SweepCancelled) SweepCancelled();
  });
  showProgress(0);

  // Finished runs are taken up between events; the loop ends with the sweep.
  QEventLoop loop;
  QTimer poll;
  std::size_t done = 0;
  bool complete = false;
  std::exception_ptr error;
  const std::string sep = UserDecimalSeparator();
  connect(&poll, &QTimer::timeout, &loop, [&] {
    // Cancel (the button, or closing the window) starts no further run.
    if (progress.wasCanceled()) runner.StopStarting();
    try {
      while (std::optional<TRunOutcome> run = runner.Next(std::chrono::milliseconds(0))) {
        if (run->End == TRunEnd::Cancelled && run->Fault.empty()) {
          complete = true;  // cancelled: the runs under way are in
          break;
        }
        RunMeasurement(*run);
        files.text.WriteLine(MeasurementRow(Model, run->Job.Params, RowApex(Model, run->End), sep));
        const TJumpRow row = JumpRowOf(*run);
        files.table.WriteLine(JumpTableLine(row));
        const std::optional<TRunStatus> status = StatusOf(*run);
        if (Results) Results->AddRow(row, status ? StatusName(*status) : "");
        emit sweepRunShown(row, run->Series);
        showProgress(++done);
        if (done == lengths.size()) complete = true;
        if (complete) break;
      }
    } catch (...) {
      error = std::current_exception();
    }
    if (complete || error) loop.quit();
  });
  poll.start(20);
  loop.exec();
  poll.stop();
  if (error) {
    runner.Abandon();
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    std::rethrow_exception(error);
  }
  files.text.WriteLine("");
  files.text.Close();
  files.table.Close();
  endStatus = done == lengths.size() ? 0 : 130;
  return done;
}

// Enables or disables every control that acts on the model or the view;
// the results table stays available, as it fills during the measurement.
void TForm1::SetControlsEnabled(bool enabled) {
  for (QWidget* control : Controls())
    if (control != ResultsButton) control->setEnabled(enabled);
  for (QAction* action : menuActions_) action->setEnabled(enabled);
}

// Opens the results table, which keeps the rows of the last measurement.
void TForm1::ShowResults() { ShowWindow(Results); }

}  // namespace ringjump
