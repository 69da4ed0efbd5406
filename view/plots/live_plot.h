#pragma once
// The live trace: height, apex estimate and centre velocity of the running
// ring, a point at a time, over the last few simulated seconds; the heights
// in the upper panel, the velocity in the lower one, on one time axis.

#include <utility>

class QCustomPlot;
class QCPAxis;
class QCPGraph;

namespace ringjump {

class TLivePlot {
 public:
  // Shows the last `window` seconds of simulated time.
  explicit TLivePlot(QCustomPlot& plot, double window = 3.0);

  // Appends a point (s, m, m/s, m) and forgets points older than the
  // window; the time axis spans the points kept. Redraws at the next turn of
  // the event loop when the plot is on screen.
  void AddPoint(double time, double height, double vel, double est);

  // Removes every point and puts the axes back as they started.
  void Clear();

  // Fits the axes to the window and redraws at the next turn of the event loop.
  void Refresh();

 private:
  QCustomPlot& plot_;
  double window_;
  int sinceFit_ = 0;  // points since the value axes were fitted to all points
  QCPGraph* height_;
  QCPGraph* est_;
  QCPGraph* vel_;
  QCPAxis* speedAxis_;                                // the lower panel's value axis
  std::pair<double, double> heightRange_, velRange_;  // the value axes' ranges before any point
};

}  // namespace ringjump
