// The menu bar above the fixed layout, the status bar below it, the files
// of parameters (a study plan's [set]), the user guide and About.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

#include "entry_conversion.h"
#include "error_report.h"
#include "form1.h"
#include "formats/jump_table.h"
#include "formats/plan_file.h"
#include "platform/version.h"
#include "study/parameters.h"

namespace ringjump {

namespace {

// An action that presses a button, so that menu and button do one thing.
QAction* Presses(QMenu* menu, const QString& text, QPushButton* button, const QKeySequence& key = {}) {
  QAction* action = menu->addAction(text);
  if (!key.isEmpty()) action->setShortcut(key);
  QObject::connect(action, &QAction::triggered, button, &QPushButton::click);
  return action;
}

}  // namespace

void TForm1::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  menuActions_ << file->addAction(QStringLiteral("&Open parameters..."), QKeySequence::Open, this,
                                  [this] { RunHandler([this] { OpenParameters(); }); });
  menuActions_ << file->addAction(QStringLiteral("&Save parameters..."), QKeySequence::Save, this,
                                  [this] { RunHandler([this] { SaveParameters(); }); });
  file->addSeparator();
  file->addAction(QStringLiteral("Show the &measurement's files"), this,
                  [] { QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::currentPath())); });
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &QWidget::close);
  quit->setMenuRole(QAction::QuitRole);

  QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
  menuActions_ << Presses(run, QStringLiteral("&Reset + Picture"), ResetButton, QKeySequence(Qt::CTRL | Qt::Key_R));
  menuActions_ << Presses(run, QStringLiteral("1 &Step + Picture"), StepButton);
  menuActions_ << Presses(run, QStringLiteral("&MoreSteps + Picture"), MoreStepsButton);
  menuActions_ << Presses(run, QStringLiteral("S&tart / Stop"), StartButton, QKeySequence(Qt::Key_F5));
  run->addSeparator();
  menuActions_ << Presses(run, QStringLiteral("M&easurement"), MeasureButton, QKeySequence(Qt::CTRL | Qt::Key_M));
  RestoreAction = run->addAction(QStringLiteral("Restore &my values"), this, &TForm1::RestoreTypedValues);
  RestoreAction->setEnabled(false);

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  Presses(view, QStringLiteral("&Results table"), ResultsButton, QKeySequence(Qt::CTRL | Qt::Key_T));
  Presses(view, QStringLiteral("&Plots"), PlotsButton, QKeySequence(Qt::CTRL | Qt::Key_P));

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("User &guide"), QKeySequence::HelpContents, this, &TForm1::ShowGuide);
  QAction* about = help->addAction(QStringLiteral("&About ringjump"), this, &TForm1::ShowAbout);
  about->setMenuRole(QAction::AboutRole);

  RestoreButton = new QPushButton(QStringLiteral("Restore my values"), this);
  RestoreButton->setToolTip(QStringLiteral("Put back the values you had typed before the measurement"));
  RestoreButton->setVisible(false);
  connect(RestoreButton, &QPushButton::clicked, this, &TForm1::RestoreTypedValues);
  statusBar()->addPermanentWidget(RestoreButton);
}

void TForm1::Say(const QString& text) { statusBar()->showMessage(text); }

void TForm1::OfferRestore(bool offered) {
  RestoreAction->setEnabled(offered);
  RestoreButton->setVisible(offered);
}

void TForm1::RestoreTypedValues() {
  if (typedTexts_.isEmpty()) return;
  for (auto it = typedTexts_.cbegin(); it != typedTexts_.cend(); ++it) it.key()->setText(it.value());
  OfferRestore(false);
  Say(QStringLiteral("Your values are back in the entries: Reset + Picture applies them"));
}

// The four entries as a study plan's [set], so that the same file starts a
// study of this ring (ringjump-cli study FILE --vary ...) and opens here.
void TForm1::SaveParameters() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save parameters"), QStringLiteral("ring.toml"),
                                   QStringLiteral("Parameters (*.toml);;All files (*)"));
  if (!path.isEmpty()) WriteParameters(path);
}

void TForm1::WriteParameters(const QString& path) {
  std::string text =
      "# The window's entries, as a study plan's [set]: ringjump-cli study THIS.toml --vary ... --table T.csv\n"
      "[set]\n";
  const std::pair<QLineEdit*, TParam> entries[] = {{LengthEntry, TParam::Length},
                                                   {WeightEntry, TParam::Weight},
                                                   {BendEntry, TParam::Bend},
                                                   {DissipEntry, TParam::Dissip}};
  const QLabel* captions[] = {Label3, Label4, Label5, Label6};
  for (std::size_t i = 0; i < 4; ++i) {
    const double v = EntryValue(entries[i].first, captions[i]);
    CheckValue(entries[i].second, v);
    text.append(InfoOf(entries[i].second).Name).append(" = ").append(RoundTripText(v)).append("\n");
  }
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) < 0 || !out.commit())
    throw std::runtime_error("Cannot write '" + QDir::toNativeSeparators(path).toStdString() +
                             "': " + out.errorString().toStdString());
  Say(QStringLiteral("Saved the parameters to %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

void TForm1::OpenParameters() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open parameters"), QString(),
                                                    QStringLiteral("Parameters (*.toml);;All files (*)"));
  if (!path.isEmpty()) ReadParameters(path);
}

// A plan file's [set] into the entries, checked as a study checks it; the
// window has an entry for four parameters, so a file that sets or varies
// any other is refused rather than half taken.
void TForm1::ReadParameters(const QString& path) {
  const TPlanFile file = ReadPlanFile(path.toStdString());
  const TStudyPlan& plan = file.Plan;
  if (!plan.Axes.empty() || plan.HasPoints())
    throw PlanError(path.toStdString() + ": the window takes one set of values, and this plan varies parameters");
  const std::pair<QLineEdit*, TParam> entries[] = {{LengthEntry, TParam::Length},
                                                   {WeightEntry, TParam::Weight},
                                                   {BendEntry, TParam::Bend},
                                                   {DissipEntry, TParam::Dissip}};
  for (const TParamInfo& info : Parameters()) {
    const bool entry =
        std::any_of(std::begin(entries), std::end(entries), [&info](const auto& e) { return e.second == info.Id; });
    if (plan.Given[IndexOf(info.Id)] && !entry)
      throw PlanError(path.toStdString() + ": " + info.Name +
                      " has no entry in the window, which takes length, weight, bend and dissip");
  }
  for (const auto& [edit, p] : entries)
    if (plan.Given[IndexOf(p)]) edit->setText(DoubleToEntry(plan.Fixed[IndexOf(p)]));
  Say(QStringLiteral("Opened %1: Reset + Picture applies its values")
          .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

// 1.txt of an earlier measurement is overwritten only when the user says so
// (once for the rest of the session, if asked).
bool TForm1::MayOverwriteMeasurement() {
  // Only a file with rows in it has anything to lose (a folder or a device
  // in the way is the measurement's own error to report).
  const QFileInfo earlier(QStringLiteral("1.txt"));
  if (!earlier.isFile() || earlier.size() == 0 || !askBeforeOverwrite_) return true;
  QMessageBox box(QMessageBox::Question, QStringLiteral("measurement"),
                  QStringLiteral("%1 holds an earlier measurement. Overwrite it (with 1.csv and 1.json)?")
                      .arg(QDir::toNativeSeparators(QFileInfo(QStringLiteral("1.txt")).absoluteFilePath())),
                  QMessageBox::Yes | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Cancel);
  auto* again = new QCheckBox(QStringLiteral("Don't ask again until ringjump closes"), &box);
  box.setCheckBox(again);
  OverwriteQuestion = &box;
  const int answer = box.exec();
  OverwriteQuestion = nullptr;
  if (answer != QMessageBox::Yes) return false;
  if (again->isChecked()) askBeforeOverwrite_ = false;
  return true;
}

// Closing during a measurement ends it once the runs under way have
// finished; the user says so first, knowing what is kept.
bool TForm1::MayCloseDuringMeasurement() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("measurement"),
                  QStringLiteral("A measurement is running. Close once the runs under way have finished?\n\n"
                                 "1.txt, 1.csv and 1.json keep the rows of every run finished by then, with "
                                 "1.txt's closing line; the lengths not yet started are not run."),
                  QMessageBox::Close | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Cancel);
  CloseQuestion = &box;
  const int answer = box.exec();
  CloseQuestion = nullptr;
  return answer == QMessageBox::Close;
}

// The guide installed beside the program, or in the build tree.
void TForm1::ShowGuide() {
  const QDir bin(QCoreApplication::applicationDirPath());
  for (const QString& candidate :
       {QStringLiteral("../share/doc/ringjump/html/index.html"), QStringLiteral("../docs/html/index.html")}) {
    const QFileInfo page(bin.filePath(candidate));
    if (page.exists()) {
      QDesktopServices::openUrl(QUrl::fromLocalFile(page.absoluteFilePath()));
      return;
    }
  }
  QMessageBox::information(this, QStringLiteral("User guide"),
                           QStringLiteral("The user guide is not installed beside this program (%1). It is built "
                                          "with the program, into build/docs/html, and installed with it into "
                                          "share/doc/ringjump/html.")
                               .arg(QDir::toNativeSeparators(bin.absolutePath())));
}

void TForm1::ShowAbout() { QMessageBox::about(this, QStringLiteral("About ringjump"), AboutText()); }

QString AboutText() {
  return QStringLiteral(
             "<p><b>ringjump %1</b> (revision %2)</p>"
             "<p>A thin elastic ring pressed on a floor, released, jumping.</p>"
             "<p>Free software under the GNU General Public License, version 3 or later "
             "(GPL-3.0-or-later), with no warranty.</p>")
      .arg(QString::fromStdString(ProgramVersion()), QString::fromStdString(SourceRevision()));
}

}  // namespace ringjump
