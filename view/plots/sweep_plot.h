#pragma once
// The table plot: columns of results tables against ring length, a panel
// per unit (by default the apex estimate and the simulated apex above, the
// take-off speed below), one set of curves per input. Runs that made no
// jump, or no apex, are marked on the length axis and named under the plot.

#include <QString>
#include <string>
#include <vector>

#include "formats/plot_data.h"

class QCustomPlot;
class QCPAxisRect;
class QCPGraph;
class QCPTextElement;
class QCPAbstractItem;

namespace ringjump {

// A column's curve name: "apex estimate (m)" for a column the plot knows,
// else the column's name with its unit.
QString SweepColumnTitle(const std::string& column);

class TSweepPlot {
 public:
  // Lays out the panels for `columns` (names of the jump table's columns,
  // in the order of the points' values) and names the axes; once per plot.
  explicit TSweepPlot(QCustomPlot& plot, std::vector<std::string> columns = DefaultSweepColumns());

  // A new set of curves, labelled `label` in the legend; returns its index.
  // Every curve has a colour of its own, and the columns differ by dash and
  // marker too.
  int AddInput(const QString& label);

  // One run of input `input`. Missing values leave a gap in their curve; a
  // run without a jump or an apex is marked at its length and named in the
  // note under the plot.
  void AddPoint(int input, const TSweepPoint& point);

  // Measurements of one of the plot's columns beside its curves, named
  // `label` in the legend (MeasuredLabel). Throws std::invalid_argument for a column the
  // plot does not draw.
  void AddMeasured(const TMeasuredPoints& points, const QString& label);

  // Fits the axes to the points, never below zero for quantities that are not.
  void Fit();

  // Removes every input.
  void Clear();

  // The value axes' rects, top first; the last carries the length axis.
  const std::vector<QCPAxisRect*>& Panels() const { return panels_; }

 private:
  struct TMissed {
    int Input;
    double Length;
    TJumpOutcome Outcome;
  };
  void UpdateNote();

  QCustomPlot& plot_;
  std::vector<std::string> columns_;
  std::vector<QCPAxisRect*> panels_;
  std::vector<std::size_t> panelOf_;  // per column
  std::vector<std::vector<QCPGraph*>> inputs_;
  std::vector<QString> labels_;
  std::vector<TMissed> missed_;
  std::vector<QCPAbstractItem*> marks_;
  QCPTextElement* note_ = nullptr;
};

}  // namespace ringjump
