#pragma once
// The sweep plot: apex estimate and simulated apex against ring length in
// the upper panel, take-off speed in the lower one, one set of curves per
// input.

#include <QString>
#include <vector>

#include "formats/plot_data.h"

class QCustomPlot;
class QCPAxisRect;
class QCPGraph;

namespace ringjump {

class TSweepPlot {
 public:
  // Adds the speed panel below plot's axes and names the axes; once per plot.
  explicit TSweepPlot(QCustomPlot& plot);

  // A new set of curves, labelled `label` in the legend; returns its index.
  // Labelled inputs get one colour each; an unlabelled one a colour per
  // quantity.
  int AddInput(const QString& label);

  // One run of input `input`. Missing values leave a gap in their curve.
  void AddPoint(int input, const TSweepPoint& point);

  // Fits the axes to the points.
  void Fit();

  // Removes every input.
  void Clear();

 private:
  struct TCurves {
    QCPGraph* Estimate;
    QCPGraph* Simulated;
    QCPGraph* Speed;
  };
  QCustomPlot& plot_;
  QCPAxisRect* speed_;
  std::vector<TCurves> inputs_;
};

}  // namespace ringjump
