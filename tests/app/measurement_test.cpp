// The window's measurement sweep: the file it writes, the state it leaves,
// Cancel and file errors.
#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/error_report.h"
#include "app/form1.h"
#include "app/plots_window.h"
#include "app/results_window.h"
#include "study/study.h"

using namespace ringjump;

namespace {

std::string ReadBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

QStringList Lines(const std::string& bytes) {
  QStringList lines = QString::fromStdString(bytes).split(QStringLiteral("\r\n"));
  lines.removeLast();  // what follows the last line end
  return lines;
}

}  // namespace

// Answers one of the window's questions once it is asked (`question`, the
// window's pointer to it while asked): with `answer`, its "don't ask
// again" box ticked or not where it has one. Returns a flag that is set
// when it was asked.
std::shared_ptr<bool> Answer(TForm1& f, QMessageBox* TForm1::*question, QMessageBox::StandardButton answer,
                             bool dontAskAgain = false) {
  auto asked = std::make_shared<bool>(false);
  auto* timer = new QTimer(&f);
  QObject::connect(timer, &QTimer::timeout, timer, [&f, question, answer, dontAskAgain, asked, timer] {
    QMessageBox* box = f.*question;
    if (!box) return;
    *asked = true;
    if (box->checkBox()) box->checkBox()->setChecked(dontAskAgain);
    box->button(answer)->click();
    timer->deleteLater();
  });
  timer->start(5);
  return asked;
}

std::shared_ptr<bool> AnswerOverwrite(TForm1& f, QMessageBox::StandardButton answer, bool dontAskAgain) {
  return Answer(f, &TForm1::OverwriteQuestion, answer, dontAskAgain);
}

std::shared_ptr<bool> AnswerClose(TForm1& f, QMessageBox::StandardButton answer) {
  return Answer(f, &TForm1::CloseQuestion, answer);
}

// Runs the measurement and, once it is under way, closes the window once,
// giving the close question `answer`: the close is refused while the question
// is asked; `thenCheck` runs after it. Whether the question came.
bool MeasureAndCloseMidway(TForm1& f, QMessageBox::StandardButton answer, const std::function<void()>& thenCheck) {
  bool asked = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (f.SweepProgress && !asked) {
      asked = true;
      const auto question = AnswerClose(f, answer);
      QVERIFY(!f.close());  // refused while the run finishes
      QVERIFY(*question);
      if (thenCheck) thenCheck();
    }
  });
  closer.start(10);
  f.Button7->click();
  return asked;
}

class MeasurementTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form;
  std::unique_ptr<QTemporaryDir> folder;
  QString previousFolder;
  QStringList errors;
  TErrorReport previousReport;

  // A window in a folder of its own, sweeping from `from` down to 0.3 m.
  TForm1& Open(double from, const QLocale& locale) {
    QLocale::setDefault(locale);
    form = std::make_unique<TForm1>();
    form->SweepPlan.From = from;
    form->SweepJobs = 2;
    return *form;
  }

 private slots:
  void init() {
    folder = std::make_unique<QTemporaryDir>();
    previousFolder = QDir::currentPath();
    QDir::setCurrent(folder->path());
    errors.clear();
    previousReport = SetErrorReport([this](const QString& text) { errors << text; });
  }
  void cleanup() {
    form.reset();
    SetErrorReport(previousReport);
    QDir::setCurrent(previousFolder);
    folder.reset();
    QLocale::setDefault(QLocale::c());
  }

  void writesTheHeadlessFileAndLeavesTheLastRun();
  void loadAttachedBeforeStaysAttached();
  void plotsShowTheSweepsRuns();
  void cancelEndsAfterTheCurrentRun();
  void closingEndsTheSweepThenCloses();
  void closingCanBeCalledOff();
  void fileErrorsAreReported_data();
  void fileErrorsAreReported();
};

// The same file as the headless sweep, byte for byte, in the same locale;
// afterwards the entries show the last run and the ring is released.
void MeasurementTest::writesTheHeadlessFileAndLeavesTheLastRun() {
  TForm1& f = Open(0.345, QLocale(QLocale::German, QLocale::Germany));
  {
    std::ofstream old("1.txt");
    old << "a longer file from an earlier sweep, to be replaced\n";
  }
  f.Button4->click();  // running: the sweep's first reset stops it
  // 1.txt of an earlier sweep is not overwritten unasked; Cancel keeps it.
  const auto asked = AnswerOverwrite(f, QMessageBox::Cancel, false);
  f.Button7->click();
  QVERIFY(*asked);
  QCOMPARE(ReadBytes(QStringLiteral("1.txt")), std::string("a longer file from an earlier sweep, to be replaced\n"));
  QCOMPARE(f.statusBar()->currentMessage(), QStringLiteral("Measurement not started: 1.txt is as it was"));
  f.Button4->click();
  const QString typed = f.Edit1->text();
  const auto yes = AnswerOverwrite(f, QMessageBox::Yes, false);
  f.Button7->click();
  QVERIFY(*yes);
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
  QCOMPARE(f.statusBar()->currentMessage(), QStringLiteral("Measurement finished: 2 runs, wrote 1.txt, 1.csv, 1.json"));

  const std::string window = ReadBytes(QStringLiteral("1.txt"));
  const QStringList lines = Lines(window);
  QCOMPARE(lines.size(), 4);
  QCOMPARE(lines[0], QStringLiteral("thick\tbend\tdamp\tlength\tweight\theigth"));
  QVERIFY(lines[1].startsWith(QStringLiteral("0,00605\t0,14\t500\t0,345\t1\t500\t1,")));
  QVERIFY(lines[2].startsWith(QStringLiteral("0,00605\t0,14\t500\t0,32\t1\t500\t1,")));
  QCOMPARE(lines[3], QString());

  const std::string command = std::string("env -u LANG -u LC_NUMERIC LC_ALL=de_DE.UTF-8 ") + RINGJUMP_CLI +
                              " sweep --quiet --jobs 2 --from 0,345 -o headless.txt";
  QCOMPARE(std::system(command.c_str()), 0);
  QVERIFY(window == ReadBytes(QStringLiteral("headless.txt")));

  QCOMPARE(f.Edit1->text(), QStringLiteral("0,32"));
  QCOMPARE(f.Edit2->text(), QStringLiteral("500"));
  QCOMPARE(f.Edit3->text(), QStringLiteral("0,14"));
  QCOMPARE(f.Edit4->text(), QStringLiteral("500"));
  // The values typed before the measurement come back on request, not applied until a reset.
  QVERIFY(f.RestoreAction->isEnabled());
  QVERIFY(!f.RestoreButton->isHidden());
  QVERIFY(!f.Model.DisForceOn);
  QVERIFY(!f.Model.StartPosForceOn);
  QVERIFY(!f.TimerRunning);
  QVERIFY(!f.Timer1->isActive());
  QCOMPARE(f.Button4->text(), QStringLiteral("Start"));
  QVERIFY(f.Model.SimTime > 0.005 && f.Model.SimTime < 0.06);  // the time of lift-off after the release
  QVERIFY(f.Label1->text().startsWith(QStringLiteral("Time: 0,0")));
  QVERIFY(f.SweepProgress == nullptr);
  QVERIFY(f.Button7->isEnabled());

  // The jump-analysis table beside it: the same runs, numbers with a point.
  const QStringList table = Lines(ReadBytes(QStringLiteral("1.csv")));
  QCOMPARE(table.size(), 3);
  QCOMPARE(table[0], QString::fromStdString(JumpTableHeader()));
  QVERIFY2(table[1].startsWith(QStringLiteral("0.345,0.14,500,500,1,0,-0.0")), qPrintable(table[1]));
  QCOMPARE(f.Results->Rows->rowCount(), 2);
  QCOMPARE(f.Results->Rows->item(1, 0)->text(), QStringLiteral("0,32"));
  QVERIFY(f.Results->SelectionText().startsWith(QStringLiteral("length_m\tbend_n_m\t")));

  f.RestoreAction->trigger();
  QCOMPARE(f.Edit1->text(), typed);
  QVERIFY(!f.EntryApplied(f.Edit1));
  QVERIFY(!f.RestoreAction->isEnabled());
  QVERIFY(f.RestoreButton->isHidden());
  const auto record = nlohmann::json::parse(ReadBytes(QStringLiteral("1.json")));
  QCOMPARE(record["program"].get<std::string>(), std::string("ringjump"));
  QCOMPARE(record["lengths_m"].size(), std::size_t{2});
  QCOMPARE(record["nodes"].get<int>(), 40);
  QVERIFY(!record.contains("warnings"));
}

// A load attached before the sweep stays on, shows on "weight" throughout
// and is recorded; the toggles always show the window's model.
void MeasurementTest::loadAttachedBeforeStaysAttached() {
  TForm1& f = Open(0.345, QLocale(QLocale::English, QLocale::UnitedStates));
  f.Button5->click();
  int looks = 0;
  QStringList mismatches;
  QString said;
  bool resultsOpen = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!f.SweepProgress) return;
    ++looks;  // the window keeps handling events while the runs go on
    said = f.SweepProgress->labelText();
    // The results table opens during the measurement and fills as runs finish.
    if (!resultsOpen && f.ResultsButton->isEnabled()) {
      f.ResultsButton->click();
      resultsOpen = f.Results->isVisible();
    }
    if (!f.Button5->isChecked() || f.Button6->isChecked() != f.Model.StartPosForceOn ||
        f.Button8->isChecked() != f.Model.DisForceOn)
      mismatches << QString::number(f.Model.SimTime);
  });
  watcher.start(5);
  f.Button7->click();
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
  QCOMPARE(f.Model.AttachedLoad, 0.12);  // the default Weight, attached before the sweep
  QCOMPARE(Lines(ReadBytes(QStringLiteral("1.txt"))).size(), 4);
  QVERIFY(looks > 10);
  QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(' ')));
  const QStringList table = Lines(ReadBytes(QStringLiteral("1.csv")));
  QCOMPARE(table.size(), 3);
  for (int row : {1, 2}) QCOMPARE(table[row].split(QLatin1Char(','))[5], QStringLiteral("0.12"));  // load_attached_kg
  const auto record = nlohmann::json::parse(ReadBytes(QStringLiteral("1.json")));
  QCOMPARE(record["toggles_at_start"]["load_attached_kg"].get<double>(), 0.12);
  // Said before the runs, in the dialog and in the record; each row says how its run ended.
  QVERIFY2(said.startsWith(QStringLiteral("A load of 0.12 kg hangs on the top node")), qPrintable(said));
  QCOMPARE(record["warnings"].size(), std::size_t{1});
  QVERIFY(record["warnings"][0].get<std::string>().find("0.12 kg") != std::string::npos);
  QVERIFY(resultsOpen);
  QCOMPARE(f.Results->Rows->rowCount(), 2);
  const int statusColumn = f.Results->Rows->columnCount() - 1;
  for (int row : {0, 1}) {
    const QString status = f.Results->Rows->item(row, statusColumn)->text();
    QVERIFY2(StatusOf(status.toStdString()).has_value(), qPrintable(status));
  }
  QVERIFY(f.Button5->isChecked());
  QVERIFY(!f.Button6->isChecked());
  QVERIFY(!f.Button8->isChecked());
}

// Cancel lets the runs under way (two at a time here) finish and starts no more.
// Every run of the measurement is a point of the sweep plot at the length,
// apex estimate, simulated apex and take-off speed of its row in 1.csv; the
// last run shows with its energies and frames; a new sweep starts a new plot.
void MeasurementTest::plotsShowTheSweepsRuns() {
  TForm1& f = Open(0.345, QLocale(QLocale::English, QLocale::UnitedStates));
  f.PlotsButton->click();
  f.Button7->click();
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

  const QStringList table = Lines(ReadBytes(QStringLiteral("1.csv")));
  const QStringList columns = table[0].split(',');
  QCustomPlot* sweep = f.Plots->SweepPlot;
  QCOMPARE(sweep->graphCount(), 3);
  const char* plotted[] = {"apex_estimate_m", "apex_sim_m", "liftoff_vel_m_s"};
  for (int g = 0; g < 3; ++g) {
    const auto data = sweep->graph(g)->data();
    QCOMPARE(data->size(), 2);
    for (int run = 0; run < 2; ++run) {
      const QStringList fields = table[1 + run].split(',');
      const auto point = data->at(1 - run);  // in length order, the sweep's reversed
      QCOMPARE(point->key, fields[columns.indexOf("length_m")].toDouble());
      QCOMPARE(point->value, fields[columns.indexOf(plotted[g])].toDouble());
    }
  }
  QCOMPARE(f.Plots->RunPlot->graphCount(), 7);              // five energies, their total and the height
  QVERIFY(f.Plots->RunPlot->graph(0)->dataCount() > 1000);  // press, release and flight
  QCOMPARE(f.Plots->FramePlot->plottableCount(), 8);

  f.SweepPlan.From = 0.32;
  const auto asked = AnswerOverwrite(f, QMessageBox::Yes, false);
  f.Button7->click();
  QVERIFY(*asked);
  QCOMPARE(sweep->graph(0)->dataCount(), 1);
}

void MeasurementTest::cancelEndsAfterTheCurrentRun() {
  TForm1& f = Open(0.395, QLocale(QLocale::English, QLocale::UnitedStates));  // four runs
  QTimer canceller;
  QObject::connect(&canceller, &QTimer::timeout, [&f] {
    if (f.SweepProgress) f.SweepProgress->cancel();
  });
  canceller.start(10);
  f.Button7->click();
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
  const QStringList lines = Lines(ReadBytes(QStringLiteral("1.txt")));
  QCOMPARE(lines.size(), 4);  // header, the two runs under way when Cancel came, closing line
  QVERIFY(lines[1].startsWith(QStringLiteral("0.00605\t0.14\t500\t0.395\t1\t500\t")));
  QVERIFY(lines[2].startsWith(QStringLiteral("0.00605\t0.14\t500\t0.37\t1\t500\t")));
  QCOMPARE(lines[3], QString());
  QCOMPARE(f.Edit1->text(), QStringLiteral("0.37"));
  QCOMPARE(f.statusBar()->currentMessage(), QStringLiteral("Cancelled after 2 runs; the rows so far are in 1.txt"));

  // Asked once with "don't ask again", the window asks no more until it closes.
  canceller.stop();
  f.SweepPlan.From = 0.32;
  const auto asked = AnswerOverwrite(f, QMessageBox::Yes, true);
  f.Button7->click();
  QVERIFY(*asked);
  bool askedAgain = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!f.OverwriteQuestion) return;
    askedAgain = true;
    f.OverwriteQuestion->button(QMessageBox::Yes)->click();
  });
  watcher.start(5);
  f.Button7->click();
  QVERIFY(!askedAgain);
  QCOMPARE(f.statusBar()->currentMessage(), QStringLiteral("Measurement finished: 1 run, wrote 1.txt, 1.csv, 1.json"));
}

// Closing the window during a sweep ends it like Cancel, after the runs
// under way, with the closing line; then the window closes.
void MeasurementTest::closingEndsTheSweepThenCloses() {
  TForm1& f = Open(0.395, QLocale(QLocale::English, QLocale::UnitedStates));  // four runs
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  QVERIFY(MeasureAndCloseMidway(f, QMessageBox::Close, [&f] {
    QVERIFY(f.isVisible());
    // The dialog stays, saying why the window is still there.
    QVERIFY(f.SweepProgress->isVisible());
    QCOMPARE(f.SweepProgress->labelText(), QStringLiteral("Closing once the runs under way have finished..."));
  }));
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
  const QStringList lines = Lines(ReadBytes(QStringLiteral("1.txt")));
  QCOMPARE(lines.size(), 4);
  QVERIFY(lines[1].startsWith(QStringLiteral("0.00605\t0.14\t500\t0.395\t1\t500\t")));
  QCOMPARE(lines[3], QString());
  QVERIFY(!f.isVisible());
}

// Closing during a measurement and thinking better of it: the measurement
// goes on to its end, and the window stays.
void MeasurementTest::closingCanBeCalledOff() {
  TForm1& f = Open(0.345, QLocale(QLocale::English, QLocale::UnitedStates));  // two runs
  f.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f));
  QVERIFY(MeasureAndCloseMidway(f, QMessageBox::Cancel, {}));
  QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
  QCOMPARE(Lines(ReadBytes(QStringLiteral("1.txt"))).size(), 4);  // both runs and the closing line
  QVERIFY(f.isVisible());
}

void MeasurementTest::fileErrorsAreReported_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("message");
  QTest::newRow("folder in the way") << "folder"
                                     << "Is a directory";
  if (std::filesystem::exists("/dev/full"))
    QTest::newRow("full disk") << "full"
                               << "No space left on device";
}

void MeasurementTest::fileErrorsAreReported() {
  QFETCH(QString, kind);
  QFETCH(QString, message);
  if (kind == QLatin1String("folder"))
    std::filesystem::create_directory("1.txt");
  else
    std::filesystem::create_symlink("/dev/full", "1.txt");
  TForm1& f = Open(0.32, QLocale(QLocale::English, QLocale::UnitedStates));
  const QString entryBefore = f.Edit1->text();
  f.Button7->click();
  QCOMPARE(errors.size(), 1);
  QVERIFY2(errors[0].contains(message), qPrintable(errors[0]));
  // The working folder is nowhere on screen: the message names it.
  QVERIFY2(errors[0].contains(QDir::current().absoluteFilePath("1.txt")), qPrintable(errors[0]));
  QCOMPARE(f.Edit1->text(), entryBefore);  // the sweep ended before its first run
  QVERIFY(f.SweepProgress == nullptr);
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  MeasurementTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "measurement_test.moc"
