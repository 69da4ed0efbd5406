#pragma once
// A sensitivity analysis drawn: for each output a panel of bars, the
// first-order and the total index of each parameter side by side, each with
// its 95 % interval; the samples left out and an unreliable status in the
// panel's title.

#include <vector>

#include "formats/sensitivity_table.h"

class QCustomPlot;

namespace ringjump {

// Draws the indices table's rows on a plot set up by SetUpPlot and not
// drawn on yet.
void PlotSensitivity(QCustomPlot& plot, const std::vector<TIndexRow>& rows);

}  // namespace ringjump
