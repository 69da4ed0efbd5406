// "plots": the plots window, fed by the window's own signals.
#include "form1.h"
#include "plots_window.h"

namespace ringjump {

// The live trace follows every step, batch and tick, and starts anew at a
// reset and at a measurement (which replaces the ring); the sweep and the
// last run follow the measurement's runs as they are shown.
void TForm1::WirePlots() {
  connect(this, &TForm1::modelAdvanced, Plots,
          [this] { Plots->AddLivePoint(Model.SimTime, Model.Height, Model.CenterVel, Model.ApexEstimate); });
  connect(this, &TForm1::modelReset, Plots, &TPlotsWindow::ClearLive);
  connect(this, &TForm1::sweepStarted, Plots, [this] {
    Plots->ClearLive();
    Plots->ClearSweep();
  });
  connect(this, &TForm1::sweepRunShown, Plots, [this](const TJumpRow& row, const TRunSeries& series) {
    Plots->AddSweepPoint(row);
    Plots->ShowRun(series, row.Metrics, row.Params.RingLength);
  });
}

// Opens the plots window, or brings it to the front.
void TForm1::ShowPlots() { ShowWindow(Plots); }

}  // namespace ringjump
