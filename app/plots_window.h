#pragma once
// The plots window: the live trace of the running ring, the sweep as its
// runs finish, the last run's height and energies, and its frame strip.
// Each plot saves as PNG, PDF or SVG, or its data as CSV, from its context
// menu; a double-click shows it all again after a zoom.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "formats/jump_table.h"
#include "study/experiment.h"
#include "study/run_series.h"
#include "view/plots/plot_export.h"

class QCustomPlot;
class QLabel;
class QCPItemText;

namespace ringjump {

class TLivePlot;
class TSweepPlot;

class TPlotsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TPlotsWindow(QWidget* parent = nullptr);
  ~TPlotsWindow() override;

  // The live trace: a point of the running ring (s, m, m/s, m); cleared at
  // every reset.
  void AddLivePoint(double time, double height, double vel, double est);
  void ClearLive();

  // The sweep: a point for each finished run; cleared when a sweep starts.
  void AddSweepPoint(const TJumpRow& row);
  void ClearSweep();
  // Measurements beside the sweep (a file as `fit` reads it, with a length
  // column and columns named as results): kept until the window closes.
  // Throws InputError for a file that does not read, std::invalid_argument
  // for a column the sweep plot does not draw.
  void AddMeasuredFile(const QString& file);

  // The last run: its height and energies through its phases, and its frame strip.
  void ShowRun(const TRunSeries& series, const TJumpMetrics& metrics, double ringLength);  // ringLength in m

  // Saves plot into file, the format by its extension (.png, .pdf, .svg,
  // .csv), at the size it has on screen. Throws PlotExportError.
  void SavePlot(QCustomPlot* plot, const QString& file);
  // The same at a chosen size (a picture) or layout (the data); SavedNote
  // then says where it went.
  void SavePlot(QCustomPlot* plot, const QString& file, const TExportSize& size, bool wide);

  // The four plots, public so that tests read them as a user sees them.
  QCustomPlot* LivePlot = nullptr;
  QCustomPlot* SweepPlot = nullptr;
  QCustomPlot* RunPlot = nullptr;
  QCustomPlot* FramePlot = nullptr;
  // Where the last plot saved went ("Saved /home/me/plot.pdf").
  QLabel* SavedNote = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AskAndSave(QCustomPlot* plot, const QString& name, const QPoint& at);
  void ReplotIfShown(QCustomPlot* plot);
  void FitRunTitle();
  QString runTitle_;  // the last run's title, unbroken
  // A plot's axes as last drawn, which a double-click after a zoom or a
  // drag brings back.
  void SaveHome(QCustomPlot* plot);
  void ResetZoom(QCustomPlot* plot);
  std::map<QCustomPlot*, std::vector<std::pair<double, double>>> home_;

  std::unique_ptr<TLivePlot> live_;
  QPointer<QCPItemText> liveNote_, sweepNote_;  // what an empty plot will show
  std::unique_ptr<TSweepPlot> sweep_;
  int sweepInput_ = 0;
};

}  // namespace ringjump
