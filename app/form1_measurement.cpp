// "measurement": the sweep over ring lengths that writes "1.txt".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScopeGuard>

#include "common/locale_separator.h"
#include "entry_conversion.h"
#include "form1.h"

namespace ringjump {

void TForm1::RunMeasurement(const TRunArgs& args, TMeasureFile& file) {
  Edit1->setText(DoubleToEntry(args.length));
  Edit2->setText(DoubleToEntry(args.weight));
  Edit3->setText(DoubleToEntry(args.bend));
  Edit4->setText(DoubleToEntry(args.damp));
  ResetFromEntries();

  // Keep the progress dialog painted and its Cancel button live; the
  // dialog is modal, so nothing else in the window can be used meanwhile.
  QElapsedTimer sinceEvents;
  sinceEvents.start();
  const TRunEnd end = PressAndRelease(Model, args, [&sinceEvents](const TModel&) {
    if (sinceEvents.elapsed() >= 40) {
      QCoreApplication::processEvents();
      sinceEvents.restart();
    }
    return false;  // a cancel takes effect between runs
  });

  DrawScene();
  file.WriteLine(MeasurementRow(Model, args, RowApex(Model, end), UserDecimalSeparator()));
}

// Runs every length of SweepPlan into "1.txt" in the working folder. Cancel
// ends the sweep after the current run, with the rows so far and the file
// closed as after a full sweep.
void TForm1::Button7Click() {
  TMeasureFile file("1.txt");
  file.WriteLine(MeasurementHeader());

  const std::vector<double> lengths = SweepLengths(SweepPlan);
  QProgressDialog progress(QStringLiteral("Starting the measurement..."), QStringLiteral("Cancel"), 0,
                           static_cast<int>(lengths.size()), this);
  progress.setWindowTitle(QStringLiteral("measurement"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setAutoReset(false);
  SweepProgress = &progress;
  const auto forget = qScopeGuard([this] { SweepProgress = nullptr; });

  for (std::size_t k = 0; k < lengths.size(); ++k) {
    progress.setValue(static_cast<int>(k));
    progress.setLabelText(QStringLiteral("Run %1 of %2: length %3 m")
                              .arg(k + 1)
                              .arg(lengths.size())
                              .arg(DoubleToEntry(lengths[k])));
    RunMeasurement(RunArgsFor(SweepPlan, lengths[k]), file);
    QCoreApplication::processEvents();
    if (progress.wasCanceled()) break;
  }
  file.WriteLine("");
  file.Close();
}

}  // namespace ringjump
