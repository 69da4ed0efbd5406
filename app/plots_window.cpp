#include "plots_window.h"

#include <qcustomplot.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include "error_report.h"
#include "export_dialog.h"
#include "formats/delimited.h"
#include "formats/plot_data.h"
#include "formats/plot_input.h"
#include "view/plots/fit_plot.h"
#include "view/plots/frame_strip.h"
#include "view/plots/live_plot.h"
#include "view/plots/plot_export.h"
#include "view/plots/plot_style.h"
#include "view/plots/series_plot.h"
#include "view/plots/sweep_plot.h"

namespace ringjump {

namespace {

constexpr int kStripFrames = 8;  // frames from just before the release to the apex

QCustomPlot* NewPlot(QWidget* parent, const QString& title) {
  auto* plot = new QCustomPlot(parent);
  SetUpPlot(*plot);
  KeepTextsFitted(*plot);
  SetPlotTitle(*plot, title);
  // Large enough for the last run's title and legend to leave its axes
  // room; smaller screens scroll the window.
  plot->setMinimumSize(320, 280);
  plot->setContextMenuPolicy(Qt::CustomContextMenu);
  return plot;
}

// A grey note in the middle of an empty plot; it goes with the plot's items.
QCPItemText* AddNote(QCustomPlot* plot, const QString& text) {
  auto* note = new QCPItemText(plot);
  note->position->setType(QCPItemPosition::ptAxisRectRatio);
  note->position->setCoords(0.5, 0.5);
  note->setText(text);
  note->setColor(QColor(110, 110, 110));
  return note;
}

const QString kLiveNote =
    QStringLiteral("Start, MoreSteps + Picture and 1 Step + Picture\nadd the running ring's points here.");

// The last run's title: what it reached.
QString RunTitle(const TJumpMetrics& x, double ringLength) {
  const QLocale locale;
  // Which ring it was: a sweep shows one run after another here.
  const QString ring = QStringLiteral("Last run, %1 m ring: ").arg(locale.toString(ringLength, 'g', 6));
  if (std::isnan(x.LiftoffVel)) return ring + QStringLiteral("no lift-off");
  return ring + QStringLiteral("take-off at %1 m/s, apex %2 m (estimate %3 m)")
                    .arg(locale.toString(x.LiftoffVel, 'g', 4), locale.toString(x.ApexSim, 'g', 4),
                         locale.toString(x.ApexEstimate, 'g', 4));
}

}  // namespace

TPlotsWindow::TPlotsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Plots"));
  LivePlot = NewPlot(this, QStringLiteral("Live trace"));
  SweepPlot = NewPlot(this, QStringLiteral("Sweep"));
  RunPlot = NewPlot(this, QStringLiteral("Last run"));
  FramePlot = NewPlot(this, QStringLiteral("Frame strip of the last run"));
  live_ = std::make_unique<TLivePlot>(*LivePlot);
  sweep_ = std::make_unique<TSweepPlot>(*SweepPlot);
  sweepInput_ = sweep_->AddInput(QString());
  PlotFrameStrip(*FramePlot, {});
  liveNote_ = AddNote(LivePlot, kLiveNote);
  sweepNote_ = AddNote(SweepPlot, QStringLiteral("The measurement adds a point for every run."));
  AddNote(RunPlot, QStringLiteral("The measurement shows each run here as it finishes."));
  // No legend of curves that are not there yet.
  SweepPlot->legend->setVisible(false);
  RunPlot->legend->setVisible(false);
  AddNote(FramePlot, QStringLiteral("The measurement shows each run's shape here."));

  auto* hint =
      new QLabel(QStringLiteral("Drag to move a plot, turn the wheel to zoom, double-click to see it all again. "
                                "Right-click to save it as PNG, PDF or SVG, or its data as CSV."),
                 this);
  hint->setWordWrap(true);
  // The plots keep a readable size; on a small screen the window scrolls.
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->addWidget(LivePlot, 0, 0);
  grid->addWidget(SweepPlot, 0, 1);
  grid->addWidget(RunPlot, 1, 0);
  grid->addWidget(FramePlot, 1, 1);
  grid->addWidget(hint, 2, 0, 1, 2);
  SavedNote = new QLabel(this);
  SavedNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(SavedNote, 3, 0, 1, 2);
  grid->setRowStretch(0, 1);
  grid->setRowStretch(1, 1);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  resize(1200, 800);

  const std::pair<QCustomPlot*, const char*> names[] = {
      {LivePlot, "live-trace"}, {SweepPlot, "sweep"}, {RunPlot, "last-run"}, {FramePlot, "frame-strip"}};
  for (const auto& [plot, name] : names) {
    connect(plot, &QWidget::customContextMenuRequested, this,
            [this, plot = plot, name = QString::fromLatin1(name)](const QPoint& at) { AskAndSave(plot, name, at); });
    connect(plot, &QCustomPlot::mouseDoubleClick, this, [this, plot = plot] { ResetZoom(plot); });
  }
  SaveHome(RunPlot);
  SaveHome(FramePlot);
  RunPlot->installEventFilter(this);
}

TPlotsWindow::~TPlotsWindow() = default;

// The last run's title names three numbers; in a narrow plot it breaks into
// lines rather than lose its ends.
void TPlotsWindow::FitRunTitle() {
  if (runTitle_.isEmpty()) return;
  const auto* title = qobject_cast<QCPTextElement*>(RunPlot->plotLayout()->element(0, 0));
  if (!title) return;
  constexpr int kSideRoom = 12;  // px, kept free at the plot's edges
  const QString wrapped = WrapText(runTitle_, title->font(), RunPlot->width() - kSideRoom);
  if (wrapped == title->text()) return;
  SetPlotTitle(*RunPlot, wrapped);
  ReplotIfShown(RunPlot);
}

bool TPlotsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RunPlot && event->type() == QEvent::Resize) FitRunTitle();
  return QWidget::eventFilter(watched, event);
}

void TPlotsWindow::AddLivePoint(double time, double height, double vel, double est) {
  if (liveNote_) LivePlot->removeItem(liveNote_);
  live_->AddPoint(time, height, vel, est);
}

void TPlotsWindow::ClearLive() {
  if (!liveNote_) liveNote_ = AddNote(LivePlot, kLiveNote);
  live_->Clear();
}

void TPlotsWindow::AddSweepPoint(const TJumpRow& row) {
  if (sweepNote_) SweepPlot->removeItem(sweepNote_);
  SweepPlot->legend->setVisible(true);
  sweep_->AddPoint(sweepInput_, SweepPointOf(row));
  sweep_->Fit();
  ReplotIfShown(SweepPlot);
}

void TPlotsWindow::ClearSweep() {
  sweep_->Clear();
  sweepInput_ = sweep_->AddInput(QString());
  ReplotIfShown(SweepPlot);
}

void TPlotsWindow::AddMeasuredFile(const QString& file) {
  const std::filesystem::path path = file.toStdString();
  const std::vector<TMeasuredPoints> sets = ParseMeasuredPoints(path, ReadFileText(path), TParam::Length);
  const QString name = QString::fromStdString(path.filename().string());
  for (const TMeasuredPoints& m : sets) sweep_->AddMeasured(m, MeasuredLabel(name, m, sets.size()));
  if (sweepNote_) SweepPlot->removeItem(sweepNote_), sweepNote_ = nullptr;
  sweep_->Fit();
  ReplotIfShown(SweepPlot);
}

void TPlotsWindow::ShowRun(const TRunSeries& series, const TJumpMetrics& metrics, double ringLength) {
  PlotEnergies(*RunPlot, SeriesOf(series.Points));
  RunPlot->legend->setVisible(true);
  runTitle_ = RunTitle(metrics, ringLength);
  FitRunTitle();
  const std::vector<TRingFrame> frames = PickFrames(series.Frames, kStripFrames);
  PlotFrameStrip(*FramePlot, frames, FrameStripTextOf(metrics, frames.size()));
  SaveHome(RunPlot);
  SaveHome(FramePlot);
  ReplotIfShown(RunPlot);
  ReplotIfShown(FramePlot);
}

void TPlotsWindow::SavePlot(QCustomPlot* plot, const QString& file) {
  TPlotFormat format;
  // A PNG as sharp as the screen shows it; the vector formats need no scale.
  const double scale = PlotFormatOf(file, format) && format == TPlotFormat::Png ? plot->devicePixelRatioF() : 1.0;
  ExportPlot(*plot, file, plot->width(), plot->height(), scale);
}

void TPlotsWindow::SavePlot(QCustomPlot* plot, const QString& file, const TExportSize& size, bool wide) {
  TPlotFormat format;
  if (wide && PlotFormatOf(file, format) && format == TPlotFormat::Csv) {
    ExportPlotWide(*plot, file);
  } else {
    ExportPlot(*plot, file, size.Width, size.Height, size.Scale);
    // Saving at another size lays the plot out for it; the screen gets its own back.
    plot->replot(QCustomPlot::rpQueuedReplot);
  }
  SavedNote->setText(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
}

// The context menu of a plot: a format, then a file name for it.
void TPlotsWindow::AskAndSave(QCustomPlot* plot, const QString& name, const QPoint& at) {
  QMenu menu(this);
  struct TChoice {
    const char* text;
    const char* ext;
    const char* filter;
  };
  const TChoice choices[] = {{"Save as PNG...", "png", "PNG image (*.png)"},
                             {"Save as PDF...", "pdf", "PDF document (*.pdf)"},
                             {"Save as SVG...", "svg", "SVG image (*.svg)"},
                             {"Save data as CSV...", "csv", "CSV table (*.csv)"}};
  for (const TChoice& c : choices) menu.addAction(QString::fromLatin1(c.text))->setData(QString::fromLatin1(c.ext));
  QAction* measured = nullptr;
  if (plot == SweepPlot) {
    menu.addSeparator();
    measured = menu.addAction(QStringLiteral("Add measured file..."));
  }
  QAction* chosen = menu.exec(plot->mapToGlobal(at));
  if (!chosen) return;
  if (chosen == measured) {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Add measured file"), QString(),
                                     QStringLiteral("Measurements (*.csv *.txt *.tsv);;All files (*)"));
    if (!file.isEmpty()) RunHandler([&] { AddMeasuredFile(file); });
    return;
  }
  const QString ext = chosen->data().toString();
  const TChoice* choice = nullptr;
  for (const TChoice& c : choices)
    if (ext == QLatin1String(c.ext)) choice = &c;
  TPlotFormat format = TPlotFormat::Png;
  PlotFormatOf(QStringLiteral("x.") + ext, format);
  TExportDialog how(format, plot->size(), this);
  if (how.exec() != QDialog::Accepted) return;
  TExportSize size;
  bool sized = false;
  RunHandler([&] {
    size = how.Size();
    sized = true;
  });
  if (!sized) return;
  QString file = QFileDialog::getSaveFileName(this, chosen->text().chopped(3), name + QLatin1Char('.') + ext,
                                              QString::fromLatin1(choice->filter));
  if (file.isEmpty()) return;
  if (!file.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive)) file += QLatin1Char('.') + ext;
  RunHandler([&] { SavePlot(plot, file, size, how.Wide()); });
}

void TPlotsWindow::SaveHome(QCustomPlot* plot) {
  std::vector<std::pair<double, double>>& ranges = home_[plot];
  ranges.clear();
  for (const QCPAxis* axis : plot->axisRect()->axes()) ranges.emplace_back(axis->range().lower, axis->range().upper);
}

void TPlotsWindow::ResetZoom(QCustomPlot* plot) {
  if (plot == LivePlot) {
    live_->Refresh();
    return;
  }
  if (plot == SweepPlot) {
    sweep_->Fit();
  } else if (const auto home = home_.find(plot); home != home_.end()) {
    const QList<QCPAxis*> axes = plot->axisRect()->axes();
    for (qsizetype i = 0; i < axes.size() && i < static_cast<qsizetype>(home->second.size()); ++i)
      axes[i]->setRange(home->second[static_cast<std::size_t>(i)].first,
                        home->second[static_cast<std::size_t>(i)].second);
  }
  plot->replot(QCustomPlot::rpQueuedReplot);
}

void TPlotsWindow::ReplotIfShown(QCustomPlot* plot) {
  if (isVisible()) plot->replot(QCustomPlot::rpQueuedReplot);
}

// Plots are fed while hidden without drawing; they draw when shown.
void TPlotsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  live_->Refresh();
  for (QCustomPlot* plot : {SweepPlot, RunPlot, FramePlot}) plot->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace ringjump
